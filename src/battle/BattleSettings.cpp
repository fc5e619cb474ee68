/*
 * Turns the battle's JSON document into a BattleSettings value, checking ranges, list lengths and
 * pair order on the way. Load reads and parses the file, then hands the document to Parse together
 * with the path as the name for problem messages. Parse starts from the struct's defaults and goes
 * through the sections with a single DataReader, whose collected problems are thrown together at
 * the end. A settings value therefore reaches the caller only after that last check.
 */
#include "battle/BattleSettings.h"

#include <nlohmann/json.hpp>

#include "platform/DataDir.h"
#include "platform/DataReader.h"

namespace Tarnwick {

using nlohmann::json;
using Platform::Count;
using Platform::DataNode;
using Platform::DataReader;
using Platform::Need;
using Platform::Range;

namespace {

// Positions on the battlefield and on the 1920 x 1080 canvas, generously.
constexpr Range kPosition = Range::Between(-1e5, 1e5);

// The position must be given while the rotation may be left out; angles may reach one full turn
// either way.
void ReadPose(const DataNode& n, BattlePose& pose) {
    n.Read("position", pose.position, Need::Required, kPosition);
    n.Read("euler", pose.euler, Need::Optional, Range::Between(-360, 360));
}

// A pair of numbers whose first is not above its second.
void ReadSpan(const DataNode& n, const char* member, Platform::Vec2& out, Range range) {
    // Read into a local first, so a missing or refused pair leaves both defaults in place and
    // never half of a new pair.
    Platform::Vec2 v;
    if (!n.Read(member, v, Need::Optional, range)) return;
    // Equal numbers pass, giving a fixed value instead of a span. A rateSpawn of 14 and 6 is
    // reported here, and the default 6 and 14 stays in the result.
    if (v.x > v.y) return n.Error(member, "the first number must not be above the second");
    out = v;
}

// A list of one entry per base.
std::vector<DataNode> PerBase(const DataNode& root, const char* member) {
    return root.List(member, Need::Required, Count::Exactly(2));
}

}  // namespace

BattleSettings BattleSettings::Parse(const json& doc, const std::string& file) {
    DataReader reader(file);
    DataNode root = reader.Root(doc);
    BattleSettings s;
    // With no object at the root there are no sections to read, so problems already recorded are
    // thrown here before the sections are tried.
    if (!root.IsObject()) reader.ThrowIfAny();
    if (auto sm = root.Object("sceneManager", Need::Required)) {
        sm->Read("startGold", s.startGold, Need::Optional, Range::Between(0, 1e9));
        sm->Read("factorWin", s.factorWin, Need::Optional, Range::Between(0, 1e6));
        sm->Read("factorDef", s.factorDef, Need::Optional, Range::Between(0, 1e6));
        sm->Read("factorRewAds", s.factorRewAds, Need::Optional, Range::Between(0, 1e6));
        sm->Read("playerNumber", s.playerNumber, Need::Optional, Range::Between(0, 1));
        sm->Read("adsGameId", s.adsGameId, Need::Optional);
        for (const DataNode& n : sm->List("skyboxMaterials", Need::Optional, Count::Exactly(2))) {
            std::string name;
            // Only an entry that converts is appended, and a bad one does not keep the next from
            // being checked.
            if (n.As(name)) s.skyboxMaterials.push_back(name);
        }
        for (const DataNode& n : sm->List("colorsLight", Need::Optional, Count::Exactly(2))) {
            Platform::Color c;
            if (n.As(c)) s.colorsLight.push_back(c);
        }
    }
    if (auto bt = root.Object("baseTemplate", Need::Required)) {
        bt->Read("name", s.baseName, Need::Optional);
        bt->Read("income", s.income, Need::Optional, Range::Between(0, 1e6));
        bt->Read("crowdMaxAgents", s.crowdMaxAgents, Need::Optional, Range::Between(0, 65536));
        bt->Read("physicsCellSize", s.physicsCellSize, Need::Optional, Range::Between(0.5, 1000));
        bt->Read("incomeStartTimer", s.incomeStartTimer, Need::Optional, Range::Between(0.02, 3600));
        // Zero itself is outside this range, unlike the Between ranges around it, because a
        // building needs some extent.
        bt->Read("buildingSize", s.buildingSize, Need::Optional, Range::AboveAndAtMost(0, 1000));
        bt->Read("spawnPoint", s.spawnPoint, Need::Optional, Range::Between(-1000, 1000));
    }
    for (const DataNode& b : PerBase(root, "bases")) {
        if (!b.IsObject()) continue;
        Placement p;
        b.Read("name", p.name, Need::Required, Platform::Empty::Refused);
        b.Read("position", p.position, Need::Required, kPosition);
        b.Read("yaw", p.yaw, Need::Optional, Range::Between(-360, 360));
        s.bases.push_back(p);
    }
    for (const DataNode& c : PerBase(root, "cameras")) {
        BattlePose pose;
        if (c.IsObject()) ReadPose(c, pose);
        // Added even when the entry is not an object, so a camera's index here stays its index in
        // the document.
        s.cameras.push_back(pose);
    }
    if (auto mc = root.Object("menuCamera", Need::Required)) ReadPose(*mc, s.menuCamera);
    if (auto c = root.Object("clouds", Need::Optional)) {
        c->Read("position", s.clouds.position, Need::Optional, kPosition);
        ReadSpan(*c, "limitSpeedClouds", s.clouds.limitSpeedClouds, Range::Between(0, 1000));
        // A pause of 0 would spawn a cloud every frame.
        ReadSpan(*c, "rateSpawn", s.clouds.rateSpawn, Range::Between(0.1, 3600));
        ReadSpan(*c, "limitStartPosition", s.clouds.limitStartPosition, kPosition);
        ReadSpan(*c, "limitHeight", s.clouds.limitHeight, kPosition);
        ReadSpan(*c, "spreadStartPosition", s.clouds.spreadStartPosition, kPosition);
        c->Read("endPosition", s.clouds.endPosition, Need::Optional, kPosition);
    }
    if (auto h = root.Object("hud", Need::Optional)) {
        constexpr Range kCanvas = Range::Between(-4000, 4000);
        h->Read("unitButtonOrigin", s.hud.unitButtonOrigin, Need::Optional, kCanvas);
        h->Read("unitButtonSize", s.hud.unitButtonSize, Need::Optional, Range::Between(0, 4000));
        h->Read("unitButtonSpacing", s.hud.unitButtonSpacing, Need::Optional, Range::Between(0, 4000));
        h->Read("upgradeButton", s.hud.upgradeButton, Need::Optional, kCanvas);
        h->Read("cancelButton", s.hud.cancelButton, Need::Optional, kCanvas);
        h->Read("surrenderButton", s.hud.surrenderButton, Need::Optional, kCanvas);
        // The upgrade button of the HUD template passes this number to OnUpdateBase on each click.
        h->Read("upgradeStep", s.hud.upgradeStep, Need::Optional, Range::Between(1, 2));
    }
    // Must stay after the last read: until here the settings may be incomplete, and a problem
    // recorded later would go unreported.
    reader.ThrowIfAny();
    return s;
}

BattleSettings BattleSettings::Load(const std::string& path) {
    // The path serves twice, as the name for syntax problems and then for problems with the
    // values.
    return Parse(DataReader(path).Parse(DataReader::ReadFile(path)), path);
}

// As Load's default argument this runs at each call without a path, so the data directory is asked
// for anew each time.
std::string BattleSettings::DefaultPath() { return Platform::DataDir() + "/battle.json"; }

}  // namespace Tarnwick
