#include "Battlefield.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "DataDir.h"
#include "DataError.h"

namespace Tarnwick::Platform {

using nlohmann::json;

void BattlefieldBox::FootprintCorners(float out[8]) const {
    const float hx = size.x * 0.5f, hz = size.z * 0.5f;
    const float c = std::cos(yaw * Mathf::Deg2Rad), s = std::sin(yaw * Mathf::Deg2Rad);
    // Counter-clockwise in x/z seen from above (y up, left-handed).
    const float local[4][2] = {{-hx, -hz}, {-hx, hz}, {hx, hz}, {hx, -hz}};
    for (int i = 0; i < 4; ++i) {
        const float lx = local[i][0], lz = local[i][1];
        out[i * 2] = center.x + lx * c + lz * s;
        out[i * 2 + 1] = center.z - lx * s + lz * c;
    }
}

Bounds Battlefield::groundBounds() const {
    return {{groundCenter.x - groundSize.x * 0.5f, groundCenter.y, groundCenter.z - groundSize.y * 0.5f},
            {groundCenter.x + groundSize.x * 0.5f, groundCenter.y, groundCenter.z + groundSize.y * 0.5f}};
}

const char* AvoidanceQualityName(AvoidanceQuality q) {
    switch (q) {
        case AvoidanceQuality::None: return "none";
        case AvoidanceQuality::Low: return "low";
        case AvoidanceQuality::Medium: return "medium";
        case AvoidanceQuality::High: return "high";
    }
    return "?";
}

namespace {

std::string Index(const std::string& path, std::size_t i) { return path + "[" + std::to_string(i) + "]"; }
std::string Member(const std::string& path, const char* name) {
    return path.empty() ? std::string(name) : path + "." + name;
}

// Reads fields and records every problem; returns defaults where a field is wrong.
class Reader {
public:
    explicit Reader(DataErrors& errors) : errors_(errors) {}

    const json* Object(const json& parent, const std::string& parentPath, const char* name, bool required) {
        std::string path = Member(parentPath, name);
        auto it = parent.find(name);
        if (it == parent.end()) {
            if (required) errors_.Add(path, "missing");
            return nullptr;
        }
        if (!it->is_object()) {
            errors_.Add(path, "must be an object");
            return nullptr;
        }
        return &*it;
    }

    const json* Array(const json& parent, const std::string& parentPath, const char* name, bool required) {
        std::string path = Member(parentPath, name);
        auto it = parent.find(name);
        if (it == parent.end()) {
            if (required) errors_.Add(path, "missing");
            return nullptr;
        }
        if (!it->is_array()) {
            errors_.Add(path, "must be an array");
            return nullptr;
        }
        return &*it;
    }

    // A list of n numbers; positive requires every entry > 0.
    bool Numbers(const json& parent, const std::string& parentPath, const char* name, std::size_t n, float* out,
                 bool positive) {
        std::string path = Member(parentPath, name);
        auto it = parent.find(name);
        if (it == parent.end()) {
            errors_.Add(path, "missing");
            return false;
        }
        if (!it->is_array() || it->size() != n) {
            errors_.Add(path, "must be a list of " + std::to_string(n) + " numbers");
            return false;
        }
        bool ok = true;
        for (std::size_t i = 0; i < n; ++i) {
            const json& v = (*it)[i];
            if (!v.is_number() || !std::isfinite(v.get<double>())) {
                errors_.Add(Index(path, i), "must be a number");
                ok = false;
                continue;
            }
            out[i] = v.get<float>();
            if (positive && out[i] <= 0) {
                errors_.Add(Index(path, i), "must be positive");
                ok = false;
            }
        }
        return ok;
    }

    enum class Range { Any, Positive, NonNegative };
    void Number(const json& parent, const std::string& parentPath, const char* name, float& out, Range range) {
        auto it = parent.find(name);
        if (it == parent.end()) return;  // optional: keeps the default
        std::string path = Member(parentPath, name);
        if (!it->is_number() || !std::isfinite(it->get<double>())) {
            errors_.Add(path, "must be a number");
            return;
        }
        float v = it->get<float>();
        if (range == Range::Positive && v <= 0) {
            errors_.Add(path, "must be positive");
            return;
        }
        if (range == Range::NonNegative && v < 0) {
            errors_.Add(path, "must not be negative");
            return;
        }
        out = v;
    }

    void String(const json& parent, const std::string& parentPath, const char* name, std::string& out,
                bool required) {
        std::string path = Member(parentPath, name);
        auto it = parent.find(name);
        if (it == parent.end()) {
            if (required) errors_.Add(path, "missing");
            return;
        }
        if (!it->is_string()) {
            errors_.Add(path, "must be a string");
            return;
        }
        out = it->get<std::string>();
    }

    DataErrors& errors() { return errors_; }

private:
    DataErrors& errors_;
};

BattlefieldBox ReadBox(Reader& r, const json& j, const std::string& path) {
    BattlefieldBox box;
    if (!j.is_object()) {
        r.errors().Add(path, "must be an object");
        return box;
    }
    r.String(j, path, "name", box.name, false);
    float c[3] = {0, 0, 0}, s[3] = {1, 1, 1};
    if (r.Numbers(j, path, "center", 3, c, false)) box.center = {c[0], c[1], c[2]};
    if (r.Numbers(j, path, "size", 3, s, true)) box.size = {s[0], s[1], s[2]};
    r.Number(j, path, "yaw", box.yaw, Reader::Range::Any);
    return box;
}

}  // namespace

Battlefield ParseBattlefield(const json& doc, const std::string& file) {
    DataErrors errors(file);
    Reader r(errors);
    Battlefield bf;
    if (!doc.is_object()) {
        errors.Add("", "must be an object");
        errors.ThrowIfAny();
    }

    if (const json* g = r.Object(doc, "", "ground", true)) {
        float c[3] = {0, 0, 0}, s[2] = {1, 1};
        if (r.Numbers(*g, "ground", "center", 3, c, false)) bf.groundCenter = {c[0], c[1], c[2]};
        if (r.Numbers(*g, "ground", "size", 2, s, true)) bf.groundSize = {s[0], s[1]};
    }

    if (const json* bases = r.Array(doc, "", "bases", true)) {
        if (bases->size() != 2) errors.Add("bases", "must list exactly two base footprints");
        for (std::size_t i = 0; i < bases->size(); ++i) bf.bases.push_back(ReadBox(r, (*bases)[i], Index("bases", i)));
    }
    if (const json* obs = r.Array(doc, "", "obstacles", false)) {
        for (std::size_t i = 0; i < obs->size(); ++i)
            bf.obstacles.push_back(ReadBox(r, (*obs)[i], Index("obstacles", i)));
    }

    if (const json* n = r.Object(doc, "", "navMesh", false)) {
        using R = Reader::Range;
        auto& m = bf.navMesh;
        r.Number(*n, "navMesh", "cellSize", m.cellSize, R::Positive);
        r.Number(*n, "navMesh", "cellHeight", m.cellHeight, R::Positive);
        r.Number(*n, "navMesh", "agentRadius", m.agentRadius, R::NonNegative);
        r.Number(*n, "navMesh", "agentHeight", m.agentHeight, R::Positive);
        r.Number(*n, "navMesh", "agentMaxClimb", m.agentMaxClimb, R::NonNegative);
        r.Number(*n, "navMesh", "agentMaxSlope", m.agentMaxSlope, R::NonNegative);
        r.Number(*n, "navMesh", "maxEdgeLength", m.maxEdgeLength, R::NonNegative);
        r.Number(*n, "navMesh", "maxSimplificationError", m.maxSimplificationError, R::NonNegative);
        r.Number(*n, "navMesh", "minRegionSize", m.minRegionSize, R::NonNegative);
        r.Number(*n, "navMesh", "mergeRegionSize", m.mergeRegionSize, R::NonNegative);
        r.Number(*n, "navMesh", "detailSampleDistance", m.detailSampleDistance, R::NonNegative);
        r.Number(*n, "navMesh", "detailSampleMaxError", m.detailSampleMaxError, R::NonNegative);
        if (m.agentMaxSlope >= 90) errors.Add("navMesh.agentMaxSlope", "must be below 90 degrees");
    }

    if (const json* c = r.Object(doc, "", "crowd", false)) {
        auto mt = c->find("maxAgents");
        if (mt != c->end()) {
            if (!mt->is_number_integer() || mt->get<long long>() < 1 || mt->get<long long>() > 65535)
                errors.Add("crowd.maxAgents", "must be an integer from 1 to 65535");
            else
                bf.crowd.maxAgents = mt->get<int>();
        }
        r.Number(*c, "crowd", "maxAgentRadius", bf.crowd.maxAgentRadius, Reader::Range::Positive);
        std::string q;
        r.String(*c, "crowd", "avoidanceQuality", q, false);
        if (!q.empty()) {
            bool found = false;
            for (auto v : {AvoidanceQuality::None, AvoidanceQuality::Low, AvoidanceQuality::Medium,
                           AvoidanceQuality::High})
                if (q == AvoidanceQualityName(v)) {
                    bf.crowd.avoidanceQuality = v;
                    found = true;
                }
            if (!found) errors.Add("crowd.avoidanceQuality", "must be one of none, low, medium, high");
        }
    }

    errors.ThrowIfAny();
    return bf;
}

Battlefield ParseBattlefieldText(const std::string& text, const std::string& file) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        throw DataError(FormatDataError(file, "", std::string("invalid JSON: ") + e.what()));
    }
    return ParseBattlefield(doc, file);
}

Battlefield LoadBattlefield(const std::string& path) {
    std::string file = std::filesystem::path(path).filename().string();
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DataError(FormatDataError(file, "", "cannot open " + path));
    std::ostringstream text;
    text << in.rdbuf();
    return ParseBattlefieldText(text.str(), file);
}

std::string DefaultBattlefieldPath() { return DataDir() + "/battlefield.json"; }

}  // namespace Tarnwick::Platform
