// The whole game in its window, as a player meets it, under Xvfb: scripted
// runs (tarnwick --script) press the controls through the window's own event
// queue and record what every screen held; the tests judge those records,
// the screenshots and what the store kept. Skipped only without xvfb-run.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Process.h"
#include "StoreProcess.h"
#include "render/Png.h"

#ifndef TARNWICK_RENDER_TEST_DIR
#define TARNWICK_RENDER_TEST_DIR "."
#endif
#ifndef TARNWICK_GAME_BINARY
#define TARNWICK_GAME_BINARY ""
#endif
#ifndef TARNWICK_SOURCE_DATA_DIR
#define TARNWICK_SOURCE_DATA_DIR ""
#endif

namespace Tarnwick::Render {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// --- script steps ------------------------------------------------------------------------

json Click(const std::string& path) { return {{"click", path}}; }
json Type(const std::string& text) { return {{"type", text}}; }
json Key(const std::string& key) { return {{"key", key}}; }
json Wait(int frames) { return {{"wait", frames}}; }
json Shot(const std::string& name) { return {{"screenshot", name}}; }
json Record(const std::string& probe) { return {{"record", probe}}; }
json WaitFor(json condition, double seconds = 30) { return {{"waitFor", std::move(condition)}, {"seconds", seconds}}; }
json Shown(const std::string& path) { return {{"active", path}}; }
json Probe(const std::string& name, const std::string& value) { return {{"probe", name}, {"equals", value}}; }
json All(std::vector<json> conditions) { return {{"all", std::move(conditions)}}; }

const std::string kRegistration = "AccountInterface/pref_Registration(Clone)/";
const std::string kSignIn = "AccountInterface/pref_Authorization(Clone)/";
const std::string kFrame = "Canvas/MenuFrame(Clone)/";
const std::string kMainMenu = "Canvas/MainMenu(Clone)/";
const std::string kHud = "Canvas/GameMenu(Clone)/";
const std::string kMessage = kFrame + "MessageWindow/";

// The main menu is up once the profile is ready and the play button shows.
json MenuReady() { return All({Probe("userReady", "true"), Shown(kFrame + "Play")}); }

// Fills the registration screen and sends it.
void Register(json& steps, const std::string& login, const std::string& password, const std::string& nickname,
              bool remember) {
    for (const json& s : {WaitFor(Shown(kRegistration + "Login")), Click(kRegistration + "Login"), Type(login),
                          Click(kRegistration + "Password"), Type(password), Click(kRegistration + "Nickname"),
                          Type(nickname)})
        steps.push_back(s);
    if (remember) steps.push_back(Click(kRegistration + "Remember"));
    steps.push_back(Click(kRegistration + "Register"));
}

// Types the password on the sign-in screen (the login is filled in) and presses Enter.
void SignIn(json& steps, const std::string& password) {
    for (const json& s : {WaitFor(Shown(kSignIn + "Password")), Click(kSignIn + "Password"), Type(password), Key("enter")})
        steps.push_back(s);
}

// --- a run of the game ---------------------------------------------------------------------

bool HaveXvfb() { return access("/usr/bin/xvfb-run", X_OK) == 0; }

// The shipped designer data, except that a lost battle pays ten times the
// experience: one short battle then reaches the levels that grant abilities.
const std::string& FixtureData() {
    static const std::string dir = [] {
        const fs::path d = fs::temp_directory_path() / ("tarnwick-data-" + std::to_string(getpid()));
        fs::remove_all(d);
        fs::copy(TARNWICK_SOURCE_DATA_DIR, d, fs::copy_options::recursive);
        std::ifstream in(d / "battle.json");
        json battle = json::parse(in);
        battle["sceneManager"]["factorDef"] = 5.0;
        std::ofstream(d / "battle.json") << battle.dump(1);
        return d.string();
    }();
    return dir;
}

// A player's home: the store's data and the kept sign-in under data/, settings under config/.
struct Home {
    StoreTest::TempDir dir;
    std::string Data() const { return dir.Path() + "/data"; }
    std::string Config() const { return dir.Path() + "/config"; }
    std::string StoreDir() const { return Data() + "/tarnwick/store"; }
    std::string KeptSignIn() const { return Data() + "/tarnwick/session.json"; }
};

struct GameRun {
    TestSupport::ProcessResult process;
    json state = json::array();
    std::string shots;

    // The record of the first step whose action has this member and value.
    const json& Step(const std::string& kind, const json& value) const {
        static const json none = json::object();
        for (const json& r : state)
            if (r["do"].contains(kind) && r["do"][kind] == value) return r;
        ADD_FAILURE() << "no step " << kind << " " << value.dump();
        return none;
    }
    // Texts shown after that step: path → text.
    const json& Texts(const std::string& kind, const json& value) const {
        static const json none = json::object();
        const json& r = Step(kind, value);
        return r.contains("texts") ? r["texts"] : none;
    }
    static std::string Text(const json& texts, const std::string& path) {
        auto it = texts.find(path);
        return it == texts.end() ? std::string() : it->get<std::string>();
    }
    bool Shows(const json& texts, const std::string& fragment) const {
        for (auto& [path, text] : texts.items())
            if (text.get<std::string>().find(fragment) != std::string::npos) return true;
        return false;
    }
};

std::vector<std::string> GameEnvironment(const Home& home, const std::string& dataDir) {
    return {"SDL_AUDIODRIVER=dummy",
            "HOME=" + home.dir.Path(),
            "XDG_DATA_HOME=" + home.Data(),
            "XDG_CONFIG_HOME=" + home.Config(),
            "TARNWICK_DATA_DIR=" + dataDir,
            "TARNWICK_STORE=",
            "LSAN_OPTIONS=suppressions=" + std::string(TARNWICK_RENDER_TEST_DIR) + "/lsan.supp"};
}

std::vector<std::string> XvfbGame(const std::string& scriptPath, const std::string& statePath,
                                  const std::string& shotDir, const std::vector<std::string>& extra) {
    std::vector<std::string> argv{"/usr/bin/xvfb-run", "-a",        "-s",    "-screen 0 1280x720x24",
                                  TARNWICK_GAME_BINARY, "--seed",   "5",     "--script",
                                  scriptPath,           "--state",  statePath, "--screenshots",
                                  shotDir};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
}

json ReadState(const std::string& path) {
    std::ifstream in(path);
    if (!in) return json::array();
    return json::parse(in, nullptr, false);
}

// Runs the game in the home with the script; screenshots go to the home's
// folder named after the run (TARNWICK_KEEP_TEST_DIRS keeps them).
GameRun Play(const Home& home, const std::string& name, const json& steps, const std::vector<std::string>& extra = {},
             const std::string& dataDir = FixtureData()) {
    GameRun run;
    const std::string base = home.dir.Path() + "/" + name;
    run.shots = base + "-screens";
    fs::create_directories(run.shots);
    std::ofstream(base + ".json") << json{{"steps", steps}}.dump(1);
    TestSupport::ProcessOptions options;
    options.inheritEnvironment = true;
    options.mergeErrors = true;
    options.environment = GameEnvironment(home, dataDir);
    options.deadline = std::chrono::seconds(240);
    run.process = TestSupport::RunProcess(XvfbGame(base + ".json", base + "-state.json", run.shots, extra), options);
    run.state = ReadState(base + "-state.json");
    return run;
}

// The user record the store keeps, read by a store process on the home's data.
json StoredUser(const Home& home, int index) {
    StoreTest::StoreProcess store(home.StoreDir());
    auto client = store.Client();
    auto res = client->Get("/Users/" + std::to_string(index) + ".json");
    if (!res || res->status != 200) return nullptr;
    return json::parse(res->body, nullptr, false);
}

int StoredUserCount(const Home& home) {
    StoreTest::StoreProcess store(home.StoreDir());
    auto res = store.Client()->Get("/GameSettings/.json");
    if (!res || res->status != 200) return -1;
    json settings = json::parse(res->body, nullptr, false);
    return settings.is_object() ? settings.value("userCount", -1) : -1;
}

class GameWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
        ASSERT_STRNE(TARNWICK_GAME_BINARY, "");
    }
};

void ExpectFinished(const GameRun& run) {
    EXPECT_FALSE(run.process.timedOut) << run.process.out;
    EXPECT_EQ(run.process.exitCode, 0) << run.process.out;
}

// --- the first start and the next one -------------------------------------------------------

TEST_F(GameWindow, AFirstStartPlaysThroughABattleToItsRewardAndBackAndTheNextStartGoesStraightToTheMenu) {
    Home home;
    json steps = json::array();
    for (const json& s : {WaitFor(Shown("Canvas/ProgressText"), 10), Shot("loader")}) steps.push_back(s);
    steps.push_back(WaitFor(Shown(kRegistration + "Login")));
    steps.push_back(Shot("registration"));
    Register(steps, "alice", "a long password", "Alice", true);
    SignIn(steps, "a long password");
    for (const json& s : {
             WaitFor(MenuReady()),
             // Race choice: the kingdoms.
             Click(kMainMenu + "RaceBar/Race 2"),
             Wait(15),
             Shot("main-menu"),
             Click(kFrame + "Play"),
             WaitFor(Shown(kHud + "OrderPanel")),
             WaitFor(Probe("battle", "running")),
             Key("1"),
             Wait(60),
             Key("1"),
             Wait(60),
             Key("2"),
             Wait(30),
             // The camera: a drag over the field pans it, the wheel lowers it.
             Record("camera"),
             json{{"drag", {960, 500, 700, 420}}, {"frames", 20}},
             json{{"wheel", 3}, {"at", {960, 500}}},
             Wait(10),
             Record("camera"),
             // Escape opens the pause window and stops the clock; again, it goes on.
             Key("escape"),
             WaitFor(Probe("timeScale", "0"), 5),
             Shot("pause"),
             Key("escape"),
             WaitFor(Probe("timeScale", "1"), 5),
             // Two and a half simulated minutes of fighting, drawn ten times a second.
             json{{"wait", 1500}, {"frameSeconds", 0.1}},
             Shot("battle"),
             Click(kHud + "Surrender"),
             WaitFor(Shown(kMessage + "Apply"), 5),
             Shot("surrender"),
             Click(kMessage + "Apply"),
             WaitFor(Shown(kHud + "RewardPanel/Defeat"), 10),
             Shot("reward"),
             Click(kHud + "RewardPanel/Continue"),
             WaitFor(MenuReady(), 10),
             Wait(15),
             Shot("back"),
             // The footman reached a level in that battle: pick it and learn what it offers.
             Click(kMainMenu + "UnitBar/Unit 1"),
             WaitFor(Shown(kMainMenu + "AbilityPanel/Option 1"), 5),
             Shot("ability-offered"),
             Click(kMainMenu + "AbilityPanel/Option 1"),
             WaitFor(Shown(kMessage + "Apply"), 5),
             Click(kMessage + "Apply"),
             Wait(15),
             Shot("ability-learned"),
         })
        steps.push_back(s);
    GameRun first = Play(home, "first", steps);
    ExpectFinished(first);
    ASSERT_GT(first.state.size(), 40u) << first.process.out;

    // The loader: its title and a per-cent figure under the bar.
    const json& loader = first.Texts("screenshot", "loader");
    EXPECT_EQ(GameRun::Text(loader, "Canvas/Title"), "Tarnwick");
    const std::string percent = GameRun::Text(loader, "Canvas/ProgressText");
    ASSERT_FALSE(percent.empty());
    EXPECT_EQ(percent.back(), '%');
    // A first start shows registration, the password only as its mask.
    EXPECT_EQ(GameRun::Text(first.Texts("screenshot", "registration"), "XsollaManager/" + kRegistration + "Title"),
              "Create account");
    const json& filled = first.Texts("click", kRegistration + "Remember");
    EXPECT_EQ(GameRun::Text(filled, "XsollaManager/" + kRegistration + "Password"), std::string(15, '*'));
    EXPECT_EQ(GameRun::Text(filled, "XsollaManager/" + kRegistration + "Login"), "alice");

    // The main menu: the player's nickname, one player online, the race names.
    const json& menu = first.Texts("screenshot", "main-menu");
    EXPECT_EQ(GameRun::Text(menu, kFrame + "UserName"), "Alice");
    EXPECT_EQ(GameRun::Text(menu, kFrame + "UsersOnline"), "Online: 1");
    EXPECT_EQ(GameRun::Text(menu, kMainMenu + "RaceBar/Race 2/Name"), "Kingdoms");

    // The camera moved under the drag and the wheel.
    std::vector<std::string> cameras;
    for (const json& r : first.state)
        if (r["do"].contains("record")) cameras.push_back(r.value("value", std::string()));
    ASSERT_EQ(cameras.size(), 2u);
    EXPECT_NE(cameras[0], "none");
    EXPECT_NE(cameras[0], cameras[1]);

    // The pause window says so.
    EXPECT_TRUE(first.Shows(first.Texts("screenshot", "pause"), "paused")) << first.Texts("screenshot", "pause").dump(1);

    // The reward panel: a defeat of the chosen race with experience earned.
    const json& reward = first.Texts("screenshot", "reward");
    EXPECT_EQ(GameRun::Text(reward, kHud + "RewardPanel/Defeat/Headline"), "Defeat");
    EXPECT_EQ(GameRun::Text(reward, kHud + "RewardPanel/RewardBaseName"), "Kingdoms");
    const std::string baseExp = GameRun::Text(reward, kHud + "RewardPanel/RewardBaseExp");
    ASSERT_GE(baseExp.size(), 2u);
    EXPECT_EQ(baseExp[0], '+');
    const int earned = std::stoi(baseExp.substr(1));
    EXPECT_GT(earned, 0);

    // Back in the main menu, the race button shows what the battle earned.
    const json& back = first.Texts("screenshot", "back");
    EXPECT_EQ(GameRun::Text(back, kMainMenu + "RaceBar/Race 2/ExperienceText").rfind(std::to_string(earned) + "/", 0), 0u)
        << back.dump(1);
    EXPECT_FALSE(back.contains(kHud + "RewardPanel/RewardBaseExp"));

    // Every screen was photographed at the window's size.
    for (const char* shot : {"loader", "registration", "main-menu", "pause", "battle", "reward", "back",
                             "ability-learned"}) {
        const json& r = first.Step("screenshot", shot);
        Image img;
        std::string error;
        EXPECT_TRUE(ReadPng(r.value("file", std::string()), img, &error)) << shot << ": " << error;
        EXPECT_EQ(img.width, 1280) << shot;
    }

    // The store kept the profile: the race, the battle, the experience and the ability.
    const json user = StoredUser(home, 0);
    ASSERT_TRUE(user.is_object());
    EXPECT_EQ(user["userName"], "Alice");
    EXPECT_EQ(user["lastSelectRace"], 1);
    EXPECT_EQ(user["battleCount"], 1);
    EXPECT_EQ(user["battleCountDef"], 1);
    const json& kingdoms = user["levelRaces"][1];
    EXPECT_EQ(kingdoms["baseLevel"]["currentExperience"], earned);
    int learned = 0;
    for (const json& n : kingdoms["unitsLevel"][0]["numbersAbility"]) learned += n.get<int>() != 0;
    EXPECT_EQ(learned, 1) << kingdoms.dump();

    // "Remember me" kept the sign-in where only the player can read it.
    struct stat st {};
    ASSERT_EQ(stat(home.KeptSignIn().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream keptFile(home.KeptSignIn());
    const json kept = json::parse(keptFile);
    EXPECT_EQ(kept["store"], "embedded");
    EXPECT_EQ(kept["login"], "alice");
    EXPECT_EQ(kept["token"].get<std::string>().size(), 64u);
    // The secret is never logged.
    EXPECT_EQ(first.process.out.find(kept["token"].get<std::string>()), std::string::npos);
    EXPECT_EQ(first.process.out.find("a long password"), std::string::npos);

    // Between the starts the player's settings change at the store (as another
    // device would): the lowest but one graphics level, a quiet volume.
    {
        StoreTest::StoreProcess store(home.StoreDir());
        auto client = store.Client();
        auto login = client->Post("/accounts/login", json{{"login", "alice"}, {"password", "a long password"}}.dump(),
                                  "application/json");
        ASSERT_TRUE(login && login->status == 200);
        const std::string token = json::parse(login->body)["token"];
        json changed = user;
        changed["graphicsValue"] = 1;
        changed["volumeGameValue"] = 0.25;
        auto res = client->Put("/Users/0.json", StoreTest::Bearer(token), changed.dump(), "application/json");
        ASSERT_TRUE(res && res->status == 200) << (res ? res->body : "no answer");
    }

    // The next start: the loader, then straight to the main menu with the same
    // profile, whose settings reach the renderer, the showcase and the sound.
    json again = json::array({WaitFor(MenuReady(), 20), Wait(10), Shot("menu-again"),
                              json{{"expect", {{"absent", kSignIn + "Password"}}}}, Record("renderQuality"),
                              Record("masterVolume"), Record("showcase")});
    GameRun next = Play(home, "next", again);
    ExpectFinished(next);
    std::ifstream menuData(FixtureData() + "/menu.json");
    const json level1 = json::parse(menuData)["showcase"]["renderTextures"][1];
    EXPECT_EQ(next.Step("record", "renderQuality").value("value", std::string()), "1");
    EXPECT_EQ(next.Step("record", "masterVolume").value("value", std::string()), "0.25");
    EXPECT_EQ(next.Step("record", "showcase").value("value", std::string()),
              std::to_string(level1[0].get<int>()) + "x" + std::to_string(level1[1].get<int>()));
    const json& menuAgain = next.Texts("screenshot", "menu-again");
    EXPECT_EQ(GameRun::Text(menuAgain, kFrame + "UserName"), "Alice");
    EXPECT_EQ(GameRun::Text(menuAgain, kMainMenu + "RaceBar/Race 2/ExperienceText").rfind(std::to_string(earned) + "/", 0),
              0u);
    EXPECT_EQ(StoredUserCount(home), 1) << "the kept sign-in found its profile instead of registering another";
}

// --- what the player is told when something fails -------------------------------------------

struct BadInputCase {
    const char* name;
    // The script, given the home (some cases prepare the home first).
    std::function<json()> steps;
    std::function<std::vector<std::string>()> extraArgs;
    // Fragments the message window shows, in order of appearance.
    std::vector<std::string> messages;
    // What must hold at the end, to show that nothing was lost.
    std::function<void(const Home&, const GameRun&)> after;
};

void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.name; }

class BadInput : public GameWindow, public ::testing::WithParamInterface<BadInputCase> {};

// The message window's texts after every step, joined in order of first appearance.
std::vector<std::string> MessagesShown(const GameRun& run) {
    std::vector<std::string> seen;
    for (const json& r : run.state) {
        if (!r.contains("texts")) continue;
        const std::string m = GameRun::Text(r["texts"], kMessage + "Message");
        if (!m.empty() && (seen.empty() || seen.back() != m)) seen.push_back(m);
    }
    return seen;
}

// A loopback port that was free a moment ago: nothing listens there.
int ClosedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    int port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0) close(fd);
    return port;
}

TEST_P(BadInput, TheMessageWindowSaysWhatWentWrongAndNothingIsLost) {
    const BadInputCase& c = GetParam();
    Home home;
    GameRun run = Play(home, c.name, c.steps(), c.extraArgs ? c.extraArgs() : std::vector<std::string>{});
    ExpectFinished(run);
    const std::vector<std::string> shown = MessagesShown(run);
    std::size_t next = 0;
    for (const std::string& m : c.messages) {
        while (next < shown.size() && shown[next].find(m) == std::string::npos) ++next;
        EXPECT_LT(next, shown.size()) << "no message with \"" << m << "\" among:\n"
                                      << json(shown).dump(1) << "\n"
                                      << run.process.out;
    }
    if (c.after) c.after(home, run);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    ::testing::Values(
        BadInputCase{"UnreachableStore",
                     [] {
                         // At start the profiles cannot be loaded; then the registration is refused.
                         json s = json::array({WaitFor(Shown(kMessage + "Apply"), 60), Shot("no-answer"),
                                               Click(kMessage + "Apply")});
                         Register(s, "bob", "a long password", "Bob", false);
                         s.push_back(WaitFor(Shown(kMessage + "Apply"), 30));
                         s.push_back(Shot("unreachable"));
                         return s;
                     },
                     [] { return std::vector<std::string>{"--store", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/"}; },
                     {"does not answer", "cannot be reached"},
                     [](const Home&, const GameRun& run) {
                         // The refused registration is also named on the screen, and the game ended on time.
                         const json& last = run.state.back()["texts"];
                         EXPECT_NE(GameRun::Text(last, "XsollaManager/" + kRegistration + "Status").find("cannot be reached"),
                                   std::string::npos)
                             << last.dump(1);
                     }},
        BadInputCase{"RefusedSignIn",
                     [] {
                         json s = json::array();
                         Register(s, "carol", "a long password", "Carol", false);
                         SignIn(s, "not the password");
                         s.push_back(WaitFor(Shown(kMessage + "Apply"), 30));
                         s.push_back(Shot("refused"));
                         s.push_back(Click(kMessage + "Apply"));
                         // The account is as it was: the right password signs in.
                         s.push_back(Click(kSignIn + "Password"));
                         for (int i = 0; i < 16; ++i) s.push_back(Key("backspace"));
                         s.push_back(Type("a long password"));
                         s.push_back(Key("enter"));
                         s.push_back(WaitFor(MenuReady(), 30));
                         return s;
                     },
                     nullptr,
                     {"invalid login or password"},
                     [](const Home& home, const GameRun&) {
                         const json user = StoredUser(home, 0);
                         ASSERT_TRUE(user.is_object());
                         EXPECT_EQ(user["userName"], "Carol");
                     }},
        BadInputCase{"NicknameTheFilterEmpties",
                     [] {
                         json s = json::array();
                         Register(s, "dave", "a long password", "admin", false);
                         s.push_back(WaitFor(Shown(kMessage + "Apply"), 30));
                         s.push_back(Shot("nickname"));
                         s.push_back(Click(kMessage + "Apply"));
                         s.push_back(Click(kRegistration + "Nickname"));
                         s.push_back(Type("Dave"));
                         s.push_back(Click(kRegistration + "Register"));
                         s.push_back(WaitFor(Shown(kSignIn + "Password"), 30));
                         return s;
                     },
                     nullptr,
                     {"not available"},
                     [](const Home&, const GameRun& run) {
                         // Nothing was registered under the filtered name; the second try went through.
                         const json& registered = run.Texts("click", kRegistration + "Register");
                         EXPECT_EQ(GameRun::Text(registered, "XsollaManager/" + kRegistration + "Nickname"), "");
                     }}),
    [](const ::testing::TestParamInfo<BadInputCase>& info) { return std::string(info.param.name); });

// A full disk under the data directory: a small file system of its own in a
// private mount namespace (unshare), filled after the first start.
TEST_F(GameWindow, AFullDiskUnderTheDataFolderIsToldAndTheSavedProfileStays) {
    TestSupport::ProcessOptions probe;
    if (TestSupport::RunProcess({"/usr/bin/unshare", "-rm", "/bin/true"}, probe).exitCode != 0)
        GTEST_SKIP() << "no private mount namespaces here (unshare -rm)";
    Home home;
    json first = json::array();
    Register(first, "erin", "a long password", "Erin", true);
    SignIn(first, "a long password");
    first.push_back(WaitFor(MenuReady()));
    // The battle's start saves the profile, which the full disk refuses.
    json full = json::array({WaitFor(MenuReady(), 30), Wait(15), Click(kFrame + "Play"),
                             WaitFor(Probe("battle", "running"), 10), WaitFor(Shown(kMessage + "Apply"), 60),
                             Shot("not-saved"), Click(kMessage + "Apply"), WaitFor(Shown(kHud + "Surrender"), 10)});
    json freed = json::array({WaitFor(MenuReady(), 30), Shot("menu-after")});
    auto write = [&](const std::string& name, const json& steps) {
        const std::string path = home.dir.Path() + "/" + name + ".json";
        std::ofstream(path) << json{{"steps", steps}}.dump(1);
        fs::create_directories(home.dir.Path() + "/" + name + "-screens");
        return path;
    };
    auto game = [&](const std::string& name) {
        std::string line;
        for (const std::string& w : XvfbGame(write(name, name == "first" ? first : name == "full" ? full : freed),
                                             home.dir.Path() + "/" + name + "-state.json",
                                             home.dir.Path() + "/" + name + "-screens", {}))
            line += "'" + w + "' ";
        return line;
    };
    fs::create_directories(home.Data());
    // Three starts on a 3 MiB file system: a normal one, one after the disk is
    // filled to the last pages, one after the filler is gone.
    const std::string script = "set -e\n"
                               "mount -t tmpfs -o size=3m tmpfs '" + home.Data() + "'\n" +
                               game("first") + "\n" +
                               "head -c 40000 /dev/zero > '" + home.Data() + "/margin'\n"
                               "dd if=/dev/zero of='" + home.Data() + "/fill' bs=4k 2>/dev/null || true\n"
                               "rm '" + home.Data() + "/margin'\n" +
                               game("full") + "\n" +
                               "rm '" + home.Data() + "/fill'\n" +
                               game("freed") + "\n";
    TestSupport::ProcessOptions options;
    options.inheritEnvironment = true;
    options.mergeErrors = true;
    options.environment = GameEnvironment(home, FixtureData());
    options.deadline = std::chrono::seconds(240);
    const auto result = TestSupport::RunProcess({"/usr/bin/unshare", "-rm", "/bin/sh", "-c", script}, options);
    ASSERT_EQ(result.exitCode, 0) << result.out;

    GameRun fullRun;
    fullRun.state = ReadState(home.dir.Path() + "/full-state.json");
    const std::vector<std::string> shown = MessagesShown(fullRun);
    ASSERT_FALSE(shown.empty()) << result.out;
    EXPECT_NE(shown.front().find("could not save your profile"), std::string::npos) << json(shown).dump(1);

    // After the disk is free again the kept sign-in still works and the
    // profile is the one saved before the disk filled: one supply left unspent.
    GameRun freedRun;
    freedRun.state = ReadState(home.dir.Path() + "/freed-state.json");
    const json& menu = freedRun.Texts("screenshot", "menu-after");
    EXPECT_EQ(GameRun::Text(menu, kFrame + "UserName"), "Erin") << result.out;
    EXPECT_EQ(GameRun::Text(menu, kFrame + "SupplyPanel/Supply"), "5");
}

}  // namespace
}  // namespace Tarnwick::Render
