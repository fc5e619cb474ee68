/*
 * Turns JSON text into typed values and records a worded problem, with the path to it, for values
 * that do not fit. ReadFile and Parse throw at once on failure; the tree is then walked through
 * DataNode, which Get, Object, List and Items narrow and the As overloads convert. As returns
 * false after recording an error and writes its output only on success, so callers can preset
 * defaults and carry on reading. The problems gather in the reader that nodes share, and nothing
 * is thrown for them until the caller asks.
 */
#include "DataReader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace Tarnwick::Platform {

using nlohmann::json;

namespace {

// What was found instead: numbers and truth values show themselves.
std::string Found(const json& v) {
    switch (v.type()) {
        case json::value_t::null: return "null";
        case json::value_t::object: return "an object";
        case json::value_t::array: return "a list";
        case json::value_t::string: return "a string";
        case json::value_t::boolean:
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float: return v.dump();
        default: return "something else";
    }
}

// Whole numbers as 64-bit values; false for fractions and for integers beyond the 64-bit signed range.
bool WholeValue(const json& v, std::int64_t& out) {
    // Tested first because the library's is_number_integer is also true for unsigned values, and
    // 2^63 read as signed would turn negative. A number written 3.0 is a float to the library and
    // falls through to false.
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
        out = static_cast<std::int64_t>(u);
        return true;
    }
    if (v.is_number_integer()) {
        out = v.get<std::int64_t>();
        return true;
    }
    return false;
}

// Leaves the parser from inside its callback; a type of its own lets Parse tell it from the
// library's exceptions.
struct TooDeep {};

}  // namespace

double Range::Clamp(double v) const {
    // std::clamp would hand a NaN back, as its comparisons are all false, so it is replaced here.
    if (std::isnan(v)) return std::isfinite(min) ? min : 0;
    return std::clamp(v, min, max);
}

std::string Range::Problem() const {
    const bool hasMin = std::isfinite(min), hasMax = std::isfinite(max);
    if (hasMin && hasMax)
        return aboveMin ? "must be above " + FormatNumber(min) + " and at most " + FormatNumber(max)
                        : "must be from " + FormatNumber(min) + " to " + FormatNumber(max);
    if (hasMin) return (aboveMin ? "must be above " : "must be at least ") + FormatNumber(min);
    if (hasMax) return "must be at most " + FormatNumber(max);
    return "must be a finite number";
}

std::string Count::Problem() const {
    auto entries = [](std::size_t n) { return std::to_string(n) + (n == 1 ? " entry" : " entries"); };
    if (min == max) return "must have " + entries(min);
    if (max == std::numeric_limits<std::size_t>::max()) return "must have at least " + entries(min);
    // Comes before the two-value case, so 0 to 1 reads as at most 1 entry, while 1 to 2 reads as 1
    // or 2 entries.
    if (min == 0) return "must have at most " + entries(max);
    if (max == min + 1) return "must have " + std::to_string(min) + " or " + entries(max);
    return "must have from " + std::to_string(min) + " to " + entries(max);
}

std::string FormatNumber(double v) {
    char buf[40];
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.0f", v);
        return buf;
    }
    // Values read as float show as the designer wrote them, not as their double widening.
    const auto f = static_cast<float>(v);
    // 0.1 read as a float widens to 0.10000000149011612; casting back gives the same value, so the
    // float's shortest form, 0.1, is printed.
    auto res =
        static_cast<double>(f) == v ? std::to_chars(buf, buf + sizeof buf, f) : std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

std::string TypeProblem(std::string_view wanted, const json& found) {
    return "must be " + std::string(wanted) + ", not " + Found(found);
}

std::string NameProblem(const std::vector<std::string_view>& names, std::string_view found) {
    std::string list;
    for (auto n : names) list += (list.empty() ? "" : ", ") + std::string(n);
    return "must be one of " + list + ", not \"" + std::string(found) + "\"";
}

std::string NoSuchProblem(std::string_view kind, std::string_view name) {
    return "no " + std::string(kind) + " named \"" + std::string(name) + "\"";
}

std::string TwiceProblem(std::string_view kind, std::string_view name) {
    return std::string(kind) + " \"" + std::string(name) + "\" appears twice";
}

// ---------------------------------------------------------------- DataNode

std::string DataNode::At(std::string_view member) const {
    // The root has an empty path, so its members get no leading dot: ground, then ground.size, and
    // bases[0].yaw with an index.
    return path_.empty() ? std::string(member) : path_ + "." + std::string(member);
}

std::string DataNode::At(std::size_t index) const { return path_ + "[" + std::to_string(index) + "]"; }

void DataNode::Error(const std::string& problem) const { reader_->Add(path_, problem); }

void DataNode::Error(std::string_view member, const std::string& problem) const { reader_->Add(At(member), problem); }

bool DataNode::Has(std::string_view member) const {
    if (!value_->is_object()) return false;
    auto it = value_->find(member);
    // A null member counts as absent: it keeps the default when optional and is reported as
    // missing when required.
    return it != value_->end() && !it->is_null();
}

std::optional<DataNode> DataNode::Get(std::string_view member, Need need) const {
    if (!Has(member)) {
        if (need == Need::Required) Error(member, "missing");
        return std::nullopt;
    }
    return DataNode(*reader_, *value_->find(member), At(member));
}

std::optional<DataNode> DataNode::Object(std::string_view member, Need need) const {
    auto n = Get(member, need);
    // An optional member of the wrong type is still an error, recorded by IsObject; only absence
    // passes silently.
    if (!n || !n->IsObject()) return std::nullopt;
    return n;
}

std::vector<DataNode> DataNode::List(std::string_view member, Need need, Count count) const {
    auto n = Get(member, need);
    if (!n || !n->IsList(count)) return {};
    return n->Items();
}

namespace {
// Need governs only absence. False means out is unchanged, whether the member was absent or
// refused; extra carries the range or the rule for empty strings to the As overload picked by T.
template <typename T, typename... Extra>
bool ReadMember(const DataNode& node, std::string_view member, T& out, Need need, Extra... extra) {
    auto n = node.Get(member, need);
    return n && n->As(out, extra...);
}
}  // namespace

bool DataNode::Read(std::string_view member, float& out, Need need, Range range) const {
    return ReadMember(*this, member, out, need, range);
}
bool DataNode::Read(std::string_view member, double& out, Need need, Range range) const {
    return ReadMember(*this, member, out, need, range);
}
bool DataNode::Read(std::string_view member, std::int32_t& out, Need need, Range range) const {
    return ReadMember(*this, member, out, need, range);
}
bool DataNode::Read(std::string_view member, std::int64_t& out, Need need, Range range) const {
    return ReadMember(*this, member, out, need, range);
}
bool DataNode::Read(std::string_view member, bool& out, Need need) const {
    return ReadMember(*this, member, out, need);
}
bool DataNode::Read(std::string_view member, std::string& out, Need need, Empty empty) const {
    return ReadMember(*this, member, out, need, empty);
}
bool DataNode::Read(std::string_view member, Vec2& out, Need need, Range range) const {
    return ReadMember(*this, member, out, need, range);
}
bool DataNode::Read(std::string_view member, Vec3& out, Need need, Range range) const {
    return ReadMember(*this, member, out, need, range);
}
bool DataNode::Read(std::string_view member, Color& out, Need need) const {
    return ReadMember(*this, member, out, need);
}

bool DataNode::ReadNameIndex(std::string_view member, std::size_t& out, const std::vector<std::string_view>& names,
                             Need need) const {
    auto n = Get(member, need);
    return n && n->AsNameIndex(out, names);
}

bool DataNode::IsObject() const {
    if (value_->is_object()) return true;
    Error(TypeProblem("an object", *value_));
    return false;
}

bool DataNode::IsList(Count count) const {
    if (!value_->is_array()) {
        Error(TypeProblem("a list", *value_));
        return false;
    }
    if (!count.Contains(value_->size())) {
        Error(count.Problem());
        return false;
    }
    return true;
}

std::vector<DataNode> DataNode::Items() const {
    std::vector<DataNode> out;
    if (!value_->is_array()) return out;
    out.reserve(value_->size());
    for (std::size_t i = 0; i < value_->size(); ++i) out.emplace_back(*reader_, (*value_)[i], At(i));
    return out;
}

std::vector<std::pair<std::string, DataNode>> DataNode::Members() const {
    std::vector<std::pair<std::string, DataNode>> out;
    if (!value_->is_object()) return out;
    // The library keeps object members sorted by key, so this is not the order of the text.
    for (auto it = value_->begin(); it != value_->end(); ++it)
        out.emplace_back(it.key(), DataNode(*reader_, *it, At(it.key())));
    return out;
}

bool DataNode::As(double& out, Range range) const {
    if (!value_->is_number()) {
        Error(TypeProblem("a number", *value_));
        return false;
    }
    const double v = value_->get<double>();
    if (!std::isfinite(v)) {
        Error("must be a finite number");
        return false;
    }
    if (!range.Contains(v)) {
        Error(range.Problem());
        return false;
    }
    out = v;
    return true;
}

bool DataNode::As(float& out, Range range) const {
    double v = 0;
    if (!As(v, range)) return false;
    // Ruled out before the cast, which has no defined result for a double beyond float's range.
    if (std::fabs(v) > std::numeric_limits<float>::max()) {
        Error("must be a finite number");
        return false;
    }
    // The range holds for the value used (5e-324 is above 0 only until it becomes a float),
    // its bounds rounded as the value is.
    const auto f = static_cast<float>(v);
    // A limit of 0.01 shows why bounds are rounded too: as a float, 0.01 is about 0.0099999998,
    // which is below the double 0.01 and would be refused. Bounds beyond float's range, such as
    // infinity, stay as they are.
    auto bound = [](double b) {
        return std::fabs(b) > std::numeric_limits<float>::max() ? b : static_cast<double>(static_cast<float>(b));
    };
    const Range asFloat{bound(range.min), bound(range.max), range.aboveMin};
    if (!asFloat.Contains(f)) {
        Error(range.Problem());
        return false;
    }
    out = f;
    return true;
}

bool DataNode::As(std::int64_t& out, Range range) const {
    std::int64_t v = 0;
    // An unsigned value refused by WholeValue is whole but above the signed maximum, so it gets a
    // range problem rather than a type problem. Bounds are pulled in to 9.2e18 so that an open
    // range still has numbers to name.
    if (!WholeValue(*value_, v)) {
        // Integers past the 64-bit range are out of any range a reader asks for.
        if (value_->is_number_unsigned())
            Error(Range{std::max(range.min, -9.2e18), std::min(range.max, 9.2e18), range.aboveMin}.Problem());
        else
            Error(TypeProblem("a whole number", *value_));
        return false;
    }
    if (!range.Contains(static_cast<double>(v))) {
        Error(range.Problem());
        return false;
    }
    out = v;
    return true;
}

bool DataNode::As(std::int32_t& out, Range range) const {
    // Narrowed to what 32 bits hold before reading, so the cast below cannot overflow and the
    // message names usable limits: 3000000000 with an open range gives from -2147483648 to
    // 2147483647.
    const Range limits = Range::Between(std::max(range.min, double(std::numeric_limits<std::int32_t>::min())),
                                        std::min(range.max, double(std::numeric_limits<std::int32_t>::max())));
    std::int64_t v = 0;
    if (!As(v, Range{limits.min, limits.max, range.aboveMin})) return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

bool DataNode::As(bool& out) const {
    if (!value_->is_boolean()) {
        Error(TypeProblem("true or false", *value_));
        return false;
    }
    out = value_->get<bool>();
    return true;
}

bool DataNode::As(std::string& out, Empty empty) const {
    if (!value_->is_string()) {
        Error(TypeProblem("a string", *value_));
        return false;
    }
    const auto& s = value_->get_ref<const std::string&>();
    if (empty == Empty::Refused && s.empty()) {
        Error("must not be empty");
        return false;
    }
    out = s;
    return true;
}

bool DataNode::Numbers(float* out, std::size_t n, Range range) const {
    if (!IsList(Count::Exactly(n))) return false;
    // Room for three numbers, so n must be at most 3.
    float v[3];
    bool ok = true;
    // As stands left of && so that it runs for each entry even after a failure: a list of "a", 2,
    // "b" reports entries 0 and 2. out is written only when all are good.
    for (std::size_t i = 0; i < n; ++i) ok = DataNode(*reader_, (*value_)[i], At(i)).As(v[i], range) && ok;
    if (ok) std::copy(v, v + n, out);
    return ok;
}

bool DataNode::As(Vec2& out, Range range) const {
    float v[2];
    if (!Numbers(v, 2, range)) return false;
    out = {v[0], v[1]};
    return true;
}

bool DataNode::As(Vec3& out, Range range) const {
    float v[3];
    if (!Numbers(v, 3, range)) return false;
    out = {v[0], v[1], v[2]};
    return true;
}

// Takes exactly three components from 0 to 1 and sets alpha to 1; a fourth is refused by the
// count.
bool DataNode::As(Color& out) const {
    float v[3];
    if (!Numbers(v, 3, Range::Between(0, 1))) return false;
    out = {v[0], v[1], v[2], 1};
    return true;
}

bool DataNode::AsNameIndex(std::size_t& out, const std::vector<std::string_view>& names) const {
    std::string s;
    if (!As(s)) return false;
    // The match is exact, so Low is refused where low is listed. The result is a position in
    // names, so callers that turn it into an enum need names in the enum's order.
    auto it = std::find(names.begin(), names.end(), s);
    if (it == names.end()) {
        Error(NameProblem(names, s));
        return false;
    }
    out = static_cast<std::size_t>(it - names.begin());
    return true;
}

// ---------------------------------------------------------------- DataReader

std::string DataReader::ReadFile(const std::string& path, std::size_t maxBytes) {
    // The file is closed on the throwing paths too; a failed open leaves null, for which
    // unique_ptr does not call fclose.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) throw DataError(FormatDataError(path, "", std::string("cannot be read: ") + std::strerror(errno)));
    std::string text;
    char buf[1 << 16];
    for (;;) {
        std::size_t n = std::fread(buf, 1, sizeof buf, f.get());
        if (n > 0) {
            // Checked before appending, so text never grows past maxBytes even if the file's size
            // changes while it is read.
            if (text.size() + n > maxBytes)
                throw DataError(FormatDataError(path, "", "larger than " + std::to_string(maxBytes) + " bytes"));
            text.append(buf, n);
        }
        // A short read means the end or an error, and ferror below tells which. A file of exactly
        // 65536 bytes takes one more read, which returns 0.
        if (n < sizeof buf) break;
    }
    if (std::ferror(f.get()))
        throw DataError(FormatDataError(path, "", std::string("cannot be read: ") + std::strerror(errno)));
    return text;
}

json DataReader::Parse(std::string_view text, int maxDepth) const {
    try {
        return json::parse(text.begin(), text.end(), [maxDepth](int depth, json::parse_event_t, json&) {
            // Returning true keeps each value; throwing stops the parse as soon as the depth is
            // passed, before the rest is built.
            if (depth > maxDepth) throw TooDeep{};
            return true;
        });
    } catch (const TooDeep&) {
        throw DataError(FormatDataError(file(), "", "nested deeper than " + std::to_string(maxDepth) + " levels"));
    } catch (const json::exception& e) {
        throw DataError(FormatDataError(file(), "", std::string("not valid JSON: ") + e.what()));
    }
}

}  // namespace Tarnwick::Platform
