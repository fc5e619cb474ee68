#pragma once
// One way to read designer data and other outside JSON. Every value is read
// under its path ("races[2].unitTypes[0].health"); an absent member and a null
// one are the same thing; numbers must be finite and inside their range; names
// come from fixed lists; and every problem of one load is collected and thrown
// at the end as one DataError of "file: path: problem" lines, one wording for
// each kind of problem:
//
//   missing                               a required member is absent or null
//   must be a number, not a string        wrong type (number, whole number, string,
//                                         true or false, object, list)
//   must be from 0 to 100                 outside the range (also "at least",
//                                         "above", "at most")
//   must be a finite number               too large for its type
//   must have 3 entries                   a list of the wrong length
//   must be one of a, b, c, not "d"       an unknown name
//   must not be empty                     an empty text where one is needed
//   no state named "Idle"                 a reference to nothing
//   parameter "Run" appears twice         a name that must be unique
//
// Members that a reader does not ask for are ignored.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "DataError.h"
#include "Math.h"

namespace Tarnwick::Platform {

// Whether a member must be there.
enum class Need { Optional, Required };

// The numbers a value may take.
struct Range {
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();
    bool aboveMin = false;  // min itself excluded

    static constexpr Range Any() { return {}; }
    static constexpr Range AtLeast(double v) { return {v, std::numeric_limits<double>::infinity(), false}; }
    static constexpr Range Above(double v) { return {v, std::numeric_limits<double>::infinity(), true}; }
    static constexpr Range AtMost(double v) { return {-std::numeric_limits<double>::infinity(), v, false}; }
    static constexpr Range Between(double lo, double hi) { return {lo, hi, false}; }
    static constexpr Range AboveAndAtMost(double lo, double hi) { return {lo, hi, true}; }

    bool Contains(double v) const { return (aboveMin ? v > min : v >= min) && v <= max; }
    double Clamp(double v) const;
    // "must be from 0 to 1", "must be above 0", ...
    std::string Problem() const;
};

// How many entries a list may have.
struct Count {
    std::size_t min = 0;
    std::size_t max = std::numeric_limits<std::size_t>::max();

    static constexpr Count Any() { return {}; }
    static constexpr Count Exactly(std::size_t n) { return {n, n}; }
    static constexpr Count AtLeast(std::size_t n) { return {n, std::numeric_limits<std::size_t>::max()}; }
    static constexpr Count Between(std::size_t lo, std::size_t hi) { return {lo, hi}; }

    bool Contains(std::size_t n) const { return n >= min && n <= max; }
    // "must have 3 entries", "must have at least 1 entry", ...
    std::string Problem() const;
};

// Whether a text may be empty.
enum class Empty { Allowed, Refused };

// Shortest decimal form of a number, as the problem texts show it.
std::string FormatNumber(double v);
// "must be a number, not a string".
std::string TypeProblem(std::string_view wanted, const nlohmann::json& found);
// "must be one of a, b, c, not \"d\"".
std::string NameProblem(const std::vector<std::string_view>& names, std::string_view found);
// A reference to nothing: "no state named \"Idle\"".
std::string NoSuchProblem(std::string_view kind, std::string_view name);
// A name used twice where it must be unique: "parameter \"Run\" appears twice".
std::string TwiceProblem(std::string_view kind, std::string_view name);

class DataReader;

// One value of a document and its path. Typed reads leave `out` as it is when
// the member is absent or wrong, and return whether they stored a value.
class DataNode {
public:
    DataNode(DataReader& reader, const nlohmann::json& value, std::string path)
        : reader_(&reader), value_(&value), path_(std::move(path)) {}

    const nlohmann::json& value() const { return *value_; }
    const std::string& path() const { return path_; }
    DataReader& reader() const { return *reader_; }
    std::string At(std::string_view member) const;
    std::string At(std::size_t index) const;

    // A problem of this value, or of one of its members.
    void Error(const std::string& problem) const;
    void Error(std::string_view member, const std::string& problem) const;

    // Present and not null.
    bool Has(std::string_view member) const;
    // Any value; reports "missing" when required.
    std::optional<DataNode> Get(std::string_view member, Need need) const;
    std::optional<DataNode> Object(std::string_view member, Need need) const;
    // The entries of a list member; empty when it is absent or wrong.
    std::vector<DataNode> List(std::string_view member, Need need, Count count = {}) const;

    bool Read(std::string_view member, float& out, Need need, Range range = {}) const;
    bool Read(std::string_view member, double& out, Need need, Range range = {}) const;
    bool Read(std::string_view member, std::int32_t& out, Need need, Range range = {}) const;
    bool Read(std::string_view member, std::int64_t& out, Need need, Range range = {}) const;
    bool Read(std::string_view member, bool& out, Need need) const;
    bool Read(std::string_view member, std::string& out, Need need, Empty empty = Empty::Allowed) const;
    // Lists of two or three numbers.
    bool Read(std::string_view member, Vec2& out, Need need, Range range = {}) const;
    bool Read(std::string_view member, Vec3& out, Need need, Range range = {}) const;
    // Three numbers from 0 to 1; alpha stays 1.
    bool Read(std::string_view member, Color& out, Need need) const;
    // A list of exactly N texts.
    template <std::size_t N>
    bool Read(std::string_view member, std::array<std::string, N>& out, Need need) const {
        auto n = Get(member, need);
        if (!n || !n->IsList(Count::Exactly(N))) return false;
        const auto items = n->Items();
        std::array<std::string, N> texts;
        bool ok = true;
        for (std::size_t i = 0; i < N; ++i) ok = items[i].As(texts[i]) && ok;
        if (ok) out = std::move(texts);
        return ok;
    }
    // A name from `names`; the enumerator is its position.
    template <typename E, std::size_t N>
    bool ReadName(std::string_view member, E& out, const std::array<const char*, N>& names, Need need) const {
        std::size_t index = 0;
        if (!ReadNameIndex(member, index, std::vector<std::string_view>(names.begin(), names.end()), need))
            return false;
        out = static_cast<E>(index);
        return true;
    }

    template <typename E>
    bool ReadName(std::string_view member, E& out, const std::vector<std::string_view>& names, Need need) const {
        std::size_t index = 0;
        if (!ReadNameIndex(member, index, names, need)) return false;
        out = static_cast<E>(index);
        return true;
    }

    // The value itself: "must be an object", "must be a list".
    bool IsObject() const;
    bool IsList(Count count = {}) const;
    std::vector<DataNode> Items() const;
    // Members of an object, in document order.
    std::vector<std::pair<std::string, DataNode>> Members() const;

    bool As(float& out, Range range = {}) const;
    bool As(double& out, Range range = {}) const;
    bool As(std::int32_t& out, Range range = {}) const;
    bool As(std::int64_t& out, Range range = {}) const;
    bool As(bool& out) const;
    bool As(std::string& out, Empty empty = Empty::Allowed) const;
    bool As(Vec2& out, Range range = {}) const;
    bool As(Vec3& out, Range range = {}) const;
    bool As(Color& out) const;
    bool AsNameIndex(std::size_t& out, const std::vector<std::string_view>& names) const;

private:
    bool ReadNameIndex(std::string_view member, std::size_t& out, const std::vector<std::string_view>& names,
                       Need need) const;
    bool Numbers(float* out, std::size_t n, Range range) const;

    DataReader* reader_;
    const nlohmann::json* value_;
    std::string path_;
};

// Collects the problems of one load of one file.
class DataReader {
public:
    // Designer files are small; anything larger is a wrong path (or /dev/zero).
    static constexpr std::size_t kMaxFileBytes = 16u << 20;
    static constexpr int kMaxDepth = 32;

    explicit DataReader(std::string file) : errors_(std::move(file)) {}

    const std::string& file() const { return errors_.file(); }

    // The whole file; throws DataError naming `path` when it cannot be read or
    // is larger than `maxBytes`.
    static std::string ReadFile(const std::string& path, std::size_t maxBytes = kMaxFileBytes);
    // Throws DataError for text that is not JSON or nests deeper than `maxDepth`.
    nlohmann::json Parse(std::string_view text, int maxDepth = kMaxDepth) const;

    DataNode Root(const nlohmann::json& doc) { return DataNode(*this, doc, ""); }

    void Add(const std::string& path, const std::string& problem) { errors_.Add(path, problem); }
    bool empty() const { return errors_.empty(); }
    const std::vector<std::string>& lines() const { return errors_.lines(); }
    void ThrowIfAny() const { errors_.ThrowIfAny(); }

private:
    DataErrors errors_;
};

}  // namespace Tarnwick::Platform
