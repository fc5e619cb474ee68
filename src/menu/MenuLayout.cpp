/*
 * Turns the menu's JSON text into a MenuLayout, checking types, counts and ranges on the way. Load
 * reads the file, LoadText parses its text, and Parse walks the sections through the local Reader,
 * whose small functions build controls, windows and button rows from the same few shapes. Problems
 * gather in one DataReader shared by all nodes, and reading goes on past a bad value so that a
 * single run can report many of them. Only the check at the end of Parse lets a layout out, so
 * callers do not see a half-read one.
 */
#include "menu/MenuLayout.h"

#include <nlohmann/json.hpp>

#include "platform/DataDir.h"
#include "platform/DataReader.h"

namespace Tarnwick::Menu {

using namespace Platform;
using nlohmann::json;

namespace {

// Positions may lie anywhere on the canvas, edges included. Each is checked alone, so position
// plus size may still reach past the edge.
constexpr Range kCanvasX = Range::Between(0, 1920);
constexpr Range kCanvasY = Range::Between(0, 1080);
// The order is the index into improvementNames, so it must follow the TypeImprovement numbers;
// moving an entry would put texts on the wrong improvement.
constexpr const char* kImprovementNames[9] = {"attack", "armor",       "health",      "dodgeMelee", "dodgeRange",
                                              "price",  "preparation", "speedAttack", "speedMove"};
// The order is that of the lines in the statistics window. The keys differ from the improvement
// keys in places, such as attackSpeed against speedAttack, so the two lists cannot be swapped.
constexpr const char* kLineNames[9] = {"health",    "attack",      "armor",       "dodgeMelee", "dodgeRange",
                                       "priceGold", "preparation", "attackSpeed", "speedMove"};

// Reads the layout's recurring shapes. Each function starts from a struct with its default values
// and overwrites what the file supplies, so an optional member left out keeps its default.
class Reader {
public:
    explicit Reader(DataReader& r) : r_(r) {}

    // Members absent from the file read as an empty object, so that each of
    // their required members is reported by name.
    DataNode Object(const DataNode& parent, std::string_view member, Need need) {
        if (auto n = parent.Object(member, need)) return *n;
        return DataNode(r_, empty_, parent.At(member));
    }

    void Texts(const DataNode& node, std::string_view member, LanguageTexts& out, Need need) {
        auto items = node.List(member, need, Count::Exactly(2));
        for (std::size_t i = 0; i < items.size(); ++i) items[i].As(out[i]);
    }

    void Place(const DataNode& node, Vec2& position, Vec2& size) {
        // The size test guards the indexing: a list that is not two long leaves the defaults in
        // place, and parsing carries on to find further problems.
        if (auto p = node.List("position", Need::Required, Count::Exactly(2)); p.size() == 2) {
            p[0].As(position.x, kCanvasX);
            p[1].As(position.y, kCanvasY);
        }
        if (auto s = node.List("size", Need::Required, Count::Exactly(2)); s.size() == 2) {
            // Zero is excluded here, unlike for positions, so a control cannot have an empty area.
            s[0].As(size.x, Range::AboveAndAtMost(0, 1920));
            s[1].As(size.y, Range::AboveAndAtMost(0, 1080));
        }
    }

    ControlLayout Control(const DataNode& node) {
        ControlLayout c;
        Place(node, c.position, c.size);
        Texts(node, "text", c.text, Need::Optional);
        node.Read("fontSize", c.fontSize, Need::Optional, Range::Between(6, 200));
        return c;
    }

    // Only the panel's place and size are read; its own label and font size keep their defaults,
    // since a window's texts have fields of their own.
    WindowLayout Window(const DataNode& node) {
        WindowLayout w;
        Place(node, w.panel.position, w.panel.size);
        Texts(node, "title", w.title, Need::Optional);
        Texts(node, "message", w.message, Need::Optional);
        Texts(node, "apply", w.apply, Need::Optional);
        Texts(node, "cancel", w.cancel, Need::Optional);
        node.Read("icon", w.icon, Need::Optional);
        return w;
    }

    ButtonRowLayout Row(const DataNode& node) {
        ButtonRowLayout row;
        Place(node, row.origin, row.size);
        // A step may be negative, so a row can run backwards: with origin x 1000 and step x -160,
        // button 2 sits at 680.
        if (auto s = node.List("step", Need::Required, Count::Exactly(2)); s.size() == 2) {
            s[0].As(row.step.x, Range::Between(-1920, 1920));
            s[1].As(row.step.y, Range::Between(-1080, 1080));
        }
        return row;
    }

    // Named members of an object, every name required.
    template <typename T, typename Fn>
    void Named(const DataNode& parent, std::string_view member, const std::vector<std::string>& names,
               std::map<std::string, T>& out, Fn read) {
        // The loop runs over the required names, not over the file's members. Each name therefore
        // gets an entry, which the throwing lookups in Frame rely on, and a member with an
        // unlisted name is not copied.
        DataNode group = Object(parent, member, Need::Required);
        for (const std::string& name : names) out[name] = read(Object(group, name, Need::Required));
    }

private:
    DataReader& r_;
    // A member rather than a temporary, so it lives as long as the Reader and can stand in for
    // absent objects during the whole parse.
    const json empty_ = json::object();
};

}  // namespace

// Adding a name here makes that control mandatory in the menu file. The strings are also the keys
// for Frame::Control, so renaming one means changing the file and the lookups together.
const std::vector<std::string>& MenuLayout::FrameControlNames() {
    static const std::vector<std::string> names = {"debugText",          "username",
                                                   "tmpPremiumDays",     "ping",
                                                   "supplyPanel",        "supply",
                                                   "questionsButton",    "settingsButton",
                                                   "versionText",        "wipeButton",
                                                   "pausedButton",       "languageAuthMenu",
                                                   "languageEnglish",    "languageRussian",
                                                   "closeWindowButton",  "exitGameButton",
                                                   "logoutWindowButton", "inventoryButton",
                                                   "statisticButton",    "demoUserButton",
                                                   "playActiveButton",   "playDisactiveButton",
                                                   "adsButton",          "searchPlayers",
                                                   "timerSearchPlayers", "usersOnlineCount",
                                                   "createRoomCount"};
    return names;
}

const std::vector<std::string>& MenuLayout::FrameWindowNames() {
    static const std::vector<std::string> names = {"pausedWindow",     "logoutWindow",         "exitGameWindow",
                                                   "settingsWindowPC", "settingsWindowMobile", "messageWindow"};
    return names;
}

// The order of the sections matters only for the order in which problems are found; no section
// depends on another.
MenuLayout MenuLayout::Parse(const json& doc, const std::string& file) {
    DataReader reader(file);
    DataNode root = reader.Root(doc);
    MenuLayout m;
    // Problems with the root are thrown at once, before every section below would be reported as
    // absent too.
    if (!root.IsObject()) reader.ThrowIfAny();
    Reader r(reader);

    DataNode frame = r.Object(root, "frame", Need::Required);
    // The two colors are replaced as a pair; without a list of two, white and gold remain.
    if (auto colors = frame.List("userNameColors", Need::Optional, Count::Exactly(2)); colors.size() == 2)
        for (std::size_t i = 0; i < 2; ++i) colors[i].As(m.frame.userNameColors[i]);
    r.Named(frame, "controls", FrameControlNames(), m.frame.controls, [&](const DataNode& n) { return r.Control(n); });
    r.Named(frame, "windows", FrameWindowNames(), m.frame.windows, [&](const DataNode& n) { return r.Window(n); });

    DataNode main = r.Object(root, "mainMenu", Need::Required);
    main.Read("sortingOrder", m.mainMenu.sortingOrder, Need::Optional, Range::Between(-1000, 1000));
    m.mainMenu.raceButtons = r.Row(r.Object(main, "raceButtons", Need::Required));
    m.mainMenu.unitButtons = r.Row(r.Object(main, "unitButtons", Need::Required));
    m.mainMenu.showcasePicture = r.Control(r.Object(main, "showcasePicture", Need::Required));
    m.mainMenu.abilityPanel = r.Control(r.Object(main, "abilityPanel", Need::Required));
    m.mainMenu.abilityButtons = r.Row(r.Object(main, "abilityButtons", Need::Required));
    m.mainMenu.nicknameWindow = r.Window(r.Object(main, "nicknameWindow", Need::Required));
    main.Read("nicknameCharacterLimit", m.mainMenu.nicknameCharacterLimit, Need::Optional, Range::Between(1, 64));
    main.Read("testAccountNickname", m.mainMenu.testAccountNickname, Need::Optional);
    main.Read("demoAccountNickname", m.mainMenu.demoAccountNickname, Need::Optional);

    DataNode stats = r.Object(root, "statsWindow", Need::Required);
    // The panel's place comes from the statsWindow object itself, not from a nested member as with
    // the improvements area.
    m.stats.panel = r.Control(stats);
    r.Texts(stats, "close", m.stats.close, Need::Required);
    DataNode lines = r.Object(stats, "lineNames", Need::Required);
    // The index ties a key to its slot, so the key table must have at least as many entries as the
    // array.
    for (std::size_t i = 0; i < m.stats.lineNames.size(); ++i)
        r.Texts(lines, kLineNames[i], m.stats.lineNames[i], Need::Required);
    m.stats.improvements = r.Control(r.Object(stats, "improvements", Need::Required));
    DataNode names = r.Object(stats, "improvementNames", Need::Required);
    for (std::size_t i = 0; i < m.stats.improvementNames.size(); ++i)
        r.Texts(names, kImprovementNames[i], m.stats.improvementNames[i], Need::Required);

    DataNode showcase = r.Object(root, "showcase", Need::Required);
    showcase.Read("position", m.showcase.position, Need::Optional, Range::Between(-1e5, 1e5));
    showcase.Read("freeSpeedRotation", m.showcase.freeSpeedRotation, Need::Optional, Range::Between(-3600, 3600));
    showcase.Read("cameraOffset", m.showcase.cameraOffset, Need::Optional, Range::Between(-1000, 1000));
    showcase.Read("cameraFieldOfView", m.showcase.cameraFieldOfView, Need::Optional, Range::Between(1, 179));
    for (DataNode t : showcase.List("renderTextures", Need::Required, Count::AtLeast(1))) {
        RenderTexture texture;
        // The name uses the count before the push, so the first texture is showcase_0 and the
        // number equals its index, the graphics level.
        texture.name = "showcase_" + std::to_string(m.showcase.renderTextures.size());
        if (auto wh = t.Items(); t.IsList(Count::Exactly(2)) && wh.size() == 2) {
            wh[0].As(texture.width, Range::Between(16, 4096));
            wh[1].As(texture.height, Range::Between(16, 4096));
        }
        // Added even when its size could not be read, so later entries keep the index they have in
        // the file.
        m.showcase.renderTextures.push_back(texture);
    }

    // Throws if anything was recorded above, so it must stay after the last read.
    reader.ThrowIfAny();
    return m;
}

// The same name goes to the text parser and to Parse, so syntax errors and bad values point to the
// same file.
MenuLayout MenuLayout::LoadText(const std::string& text, const std::string& file) {
    return Parse(DataReader(file).Parse(text), file);
}

MenuLayout MenuLayout::Load(const std::string& path) { return LoadText(DataReader::ReadFile(path), path); }

std::string MenuLayout::DefaultPath() { return Platform::DataDir() + "/menu.json"; }

}  // namespace Tarnwick::Menu
