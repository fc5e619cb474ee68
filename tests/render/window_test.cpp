// The window as a process under Xvfb: what its screenshots show and what its
// keys do. Skipped only when xvfb-run is missing.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "Process.h"
#include "platform/DataDir.h"
#include "render/Png.h"

#ifndef TARNWICK_RENDER_TEST_DIR
// The fallback lets the file compile without the build's definition; the suppression path is then
// relative to the working directory.
#define TARNWICK_RENDER_TEST_DIR "."
#endif
#ifndef TARNWICK_GAME_BINARY
#define TARNWICK_GAME_BINARY ""
#endif

namespace Tarnwick::Render {
namespace {

// The exit code starts at -1, so a result that was never filled in cannot pass for success.
struct ProcessRun {
    int exitCode = -1;
    std::string output;
};

// The game (or xvfb-run around it) with standard error in the output.
ProcessRun Execute(std::vector<std::string> argv, std::vector<std::string> environment = {}) {
    TestSupport::ProcessOptions options;
    options.inheritEnvironment = true;
    // Tests search one string for both the game's reports and its error messages, so the two
    // streams must be joined.
    options.mergeErrors = true;
    options.environment = std::move(environment);
    const auto run = TestSupport::RunProcess(argv, options);
    return ProcessRun{run.exitCode, run.out};
}

std::vector<std::string> GameArgs(const std::string& args) {
    std::vector<std::string> argv{TARNWICK_GAME_BINARY};
    for (auto& word : TestSupport::SplitArgs(args)) argv.push_back(word);
    return argv;
}

// Tests for the same absolute path that Game launches, so a copy elsewhere on PATH does not count.
bool HaveXvfb() { return access("/usr/bin/xvfb-run", X_OK) == 0; }

// The process id keeps test processes running in parallel from overwriting each other's
// screenshots.
std::string TempPng(const std::string& name) {
    return ::testing::TempDir() + "/tarnwick_" + std::to_string(getpid()) + "_" + name + ".png";
}

// Runs the game under a private X server; SDL gets no sound card. Sanitizer
// builds skip only libdbus's process-lifetime allocation (tests/render/lsan.supp).
ProcessRun Game(const std::string& args, const std::string& screen = "1280x720") {
    // The -a option picks a free display number, so parallel runs do not collide. The text after
    // -s is one argument holding the server's own options, here a 24-bit screen of the given size.
    std::vector<std::string> argv{"/usr/bin/xvfb-run", "-a", "-s", "-screen 0 " + screen + "x24"};
    for (auto& word : GameArgs(args)) argv.push_back(word);
    return Execute(argv, {"SDL_AUDIODRIVER=dummy",
                          "LSAN_OPTIONS=suppressions=" + std::string(TARNWICK_RENDER_TEST_DIR) + "/lsan.supp"});
}

// Hue is in degrees from 0 up to 360; saturation and value run from 0 to 1.
struct Hsv {
    float h, s, v;
};
// Takes the hue from the largest channel and the gap between the other two. For 51, 115, 255 blue
// is largest and d is 0.8, so h = 60 * ((0.2 - 0.451) / 0.8 + 4), about 221, with s = 0.8 and v =
// 1.
Hsv ToHsv(const std::uint8_t* p) {
    float r = p[0] / 255.0f, g = p[1] / 255.0f, b = p[2] / 255.0f;
    float mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    float h = 0;
    // Greys have no hue and would divide by zero. They keep hue 0, the same as red, so callers
    // must also test saturation.
    if (d > 1e-5f) {
        if (mx == r) h = 60 * std::fmod((g - b) / d, 6.0f);
        else if (mx == g) h = 60 * ((b - r) / d + 2);
        else h = 60 * ((r - g) / d + 4);
    }
    // fmod keeps the sign, so reds that lean towards blue come out negative: 255, 0, 51 gives -12,
    // which becomes 348.
    if (h < 0) h += 360;
    return {h, mx > 0 ? d / mx : 0, mx};
}

// Counts matching pixels in a rectangle whose right and bottom edges are excluded. The rectangle
// is clipped to the image, so an empty image gives 0 rather than a bad read.
int CountPixels(const Image& img, int x0, int y0, int x1, int y1, const std::function<bool(const std::uint8_t*)>& pred) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(img.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(img.width, x1); ++x)
            if (pred(img.Pixel(x, y))) ++n;
    return n;
}
int CountPixels(const Image& img, const std::function<bool(const std::uint8_t*)>& pred) {
    return CountPixels(img, 0, 0, img.width, img.height, pred);
}

bool Near(const std::uint8_t* p, int r, int g, int b, int tol) {
    return std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - b) <= tol;
}
// Team colours as the units show them: shaded, so never the flat colour of a health bar.
bool TeamBlue(const std::uint8_t* p) {
    Hsv c = ToHsv(p);
    // The flat bar colour has hue 221, s 0.8 and v 1, so it would pass the hue test; only the Near
    // check keeps it out.
    return c.h >= 205 && c.h <= 235 && c.s > 0.6f && c.v > 0.3f && !Near(p, 51, 115, 255, 8);
}
bool TeamRed(const std::uint8_t* p) {
    Hsv c = ToHsv(p);
    // Red lies on both sides of the point where hue wraps, hence two ranges joined by "or".
    return (c.h <= 15 || c.h >= 345) && c.s > 0.6f && c.v > 0.3f && !Near(p, 255, 64, 51, 8);
}
bool Ground(const std::uint8_t* p) {
    Hsv c = ToHsv(p);
    // This hue band lies between the goblin yellow (60 to 78) and the elf green (110 to 135) used
    // below, so no pixel counts for two of them.
    return c.h >= 80 && c.h <= 100 && c.s > 0.25f && c.s < 0.6f;
}

class WindowProcess : public ::testing::Test {
protected:
    // A skip or a fatal failure here also keeps the test body from running.
    void SetUp() override {
        if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
        ASSERT_STRNE(TARNWICK_GAME_BINARY, "");
    }
    // Runs the game with a screenshot request, reads the picture back and deletes the file.
    // Failures are recorded with EXPECT, since ASSERT cannot be used in a function that returns a
    // value, so callers check the image size before relying on it.
    Image Shot(const std::string& args, const std::string& name, ProcessRun* run = nullptr,
               const std::string& screen = "1280x720") {
        std::string path = TempPng(name);
        // Without this, a file left by an earlier run could be read as the result of a game that
        // wrote none.
        std::remove(path.c_str());
        ProcessRun r = Game(args + " --screenshot " + path, screen);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        Image img;
        std::string error;
        EXPECT_TRUE(ReadPng(path, img, &error)) << error << "\n" << r.output;
        std::remove(path.c_str());
        if (run) *run = r;
        return img;
    }
};

TEST_F(WindowProcess, ShowcaseShowsGroundBothBasesUnitsOfBothTeamsAndHudText) {
    // Two seconds in: both sides march, nothing has bled yet.
    Image img = Shot("window --catalogue --race elfs --enemy-race goblins --frames 60 --language 1", "showcase");
    // The rectangles below are fixed pixel positions for 1280 x 720 and mean nothing at another
    // size.
    ASSERT_EQ(img.width, 1280);
    ASSERT_EQ(img.height, 720);
    const int total = img.width * img.height;
    EXPECT_GT(CountPixels(img, Ground), total / 10) << "the battlefield ground";
    // Sky above the horizon: light and blue.
    EXPECT_GT(CountPixels(img, 0, 120, img.width, 140, [](const std::uint8_t* p) { return p[2] > 200 && p[2] > p[0] + 20; }),
              img.width / 2);
    // The own (elven) base fills the lower middle; the goblin base lies far up the field.
    auto elfGreen = [](const std::uint8_t* p) {
        Hsv c = ToHsv(p);
        return c.h >= 110 && c.h <= 135 && c.s > 0.35f;
    };
    auto goblinYellow = [](const std::uint8_t* p) {
        Hsv c = ToHsv(p);
        return c.h >= 60 && c.h <= 78 && c.s > 0.5f;
    };
    EXPECT_GT(CountPixels(img, 300, 400, 980, 720, elfGreen), 20000);
    // The far base covers few pixels, so 80 out of a 480 x 120 area is enough, against 20000 for
    // the near one.
    EXPECT_GT(CountPixels(img, 400, 180, 880, 300, goblinYellow), 80);
    EXPECT_GT(CountPixels(img, TeamBlue), 60) << "units of the player's side";
    EXPECT_GT(CountPixels(img, TeamRed), 60) << "units of the other side";
    // Title text (yellow) in the top-left corner and button labels at the bottom.
    EXPECT_GT(CountPixels(img, 5, 5, 420, 40, [](const std::uint8_t* p) { return p[0] > 200 && p[1] > 170 && p[2] < 150; }), 100);
    EXPECT_GT(CountPixels(img, 300, 630, 980, 700, [](const std::uint8_t* p) { return p[0] > 220 && p[1] > 220 && p[2] > 220; }), 100);
}

TEST_F(WindowProcess, SkyVariantsDiffer) {
    Image day = Shot("window --catalogue --frames 3 --sky 0", "day");
    Image dusk = Shot("window --catalogue --frames 3 --sky 1", "dusk");
    ASSERT_GT(day.width, 0);
    ASSERT_GT(dusk.width, 0);
    // The two predicates exclude each other, so a sky that ignored the flag would fail one of the
    // checks.
    auto blueSky = [](const std::uint8_t* p) { return p[2] > p[0] + 30; };
    auto warmSky = [](const std::uint8_t* p) { return p[0] > p[2] + 30; };
    // The band just above the horizon.
    EXPECT_GT(CountPixels(day, 0, 130, 1280, 150, blueSky), 20000);
    // The band holds 1280 x 20 = 25600 pixels, so about 78 percent must match.
    EXPECT_GT(CountPixels(dusk, 0, 130, 1280, 150, warmSky), 20000);
}

TEST_F(WindowProcess, WindowSizeFollowsTheFlagsAndF11FillsTheScreen) {
    // The X screen is 1600 x 900, larger than any window asked for, so filling it is easy to tell
    // apart. One F11 switches mode and a second restores 800 x 600; leaving a fullscreen start
    // gives 1280 x 720.
    struct Case {
        const char* args;
        int width, height;
    } cases[] = {{"--width 800 --height 600", 800, 600},
                 {"--width 800 --height 600 --press f11@5", 1600, 900},
                 {"--fullscreen", 1600, 900},
                 {"--fullscreen --press f11@5", 1280, 720},
                 {"--width 800 --height 600 --press f11@5,f11@12", 800, 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Image img = Shot(std::string("window --catalogue --frames 20 ") + c.args, "size", nullptr, "1600x900");
        EXPECT_EQ(img.width, c.width);
        EXPECT_EQ(img.height, c.height);
    }
}

// Reads the price from the game's own data, so the expected cost follows the catalogue. The type
// must be a valid index into the race's unitTypes; an unknown race gives -1.
int Price(const std::string& race, int type) {
    std::ifstream f(Platform::DataDir() + "/catalogue.json");
    nlohmann::json doc = nlohmann::json::parse(f);
    for (const auto& r : doc["races"])
        if (r["typeRace"] == race) return r["unitTypes"][static_cast<std::size_t>(type)]["priceGold"].get<int>();
    return -1;
}

double StartGold() {
    std::ifstream f(Platform::DataDir() + "/battle.json");
    return nlohmann::json::parse(f)["sceneManager"]["startGold"].get<double>();
}

// The number after the first occurrence of prefix in the output; -1 if absent.
double Gold(const std::string& output, const std::string& prefix) {
    auto at = output.find(prefix);
    if (at == std::string::npos) return -1;
    // stod stops at the first character that is not part of the number, so the rest of the output
    // does no harm. It throws when no number follows.
    try {
        return std::stod(output.substr(at + prefix.size()));
    } catch (const std::exception&) {
        return -1;
    }
}

TEST_F(WindowProcess, KeyOneInTheQuickBattleOrdersTheFirstUnitType) {
    struct Case {
        const char* press;
        int expectedDrop;
    };
    const int price = Price("kingdoms", 0);
    ASSERT_GT(price, 0);
    // The run without a key press is the control: its gold must stay put for all 75 frames, so the
    // drop in the other run can only be the order.
    for (const Case& c : {Case{"", 0}, Case{"--press 1@45", price}}) {
        SCOPED_TRACE(c.press);
        ProcessRun run;
        Image img = Shot(std::string("--quick-battle --race kingdoms --frames 75 ") + c.press, "battle", &run);
        EXPECT_NE(run.output.find("scene: quick battle"), std::string::npos) << run.output;
        double start = StartGold(), end = Gold(run.output, "\ngold: ");
        // The press line must report the gold before the order is paid for, since the next check
        // compares it with the starting amount.
        if (*c.press) start = Gold(run.output, "press 1 at frame 45: gold ");
        EXPECT_EQ(start, StartGold()) << run.output;
        EXPECT_EQ(start - end, c.expectedDrop) << run.output;
        ASSERT_GT(img.width, 0);
        EXPECT_GT(CountPixels(img, Ground), img.width * img.height / 10);
        // The gold figure, white, in the top-left corner of the HUD.
        EXPECT_GT(CountPixels(img, 5, 5, 120, 40, [](const std::uint8_t* p) { return p[0] > 225 && p[1] > 225 && p[2] > 225; }), 10);
    }
}

TEST_F(WindowProcess, ClicksOnHudButtonsOrderUnits) {
    // Window pixels of a 1280 x 720 window: the first order button of each HUD, and open ground.
    struct Case {
        const char* args;
        // Window position as x:y; the frame number is added when the command is built.
        const char* click;
        std::string race;
        // False for the click on open ground, which must cost nothing.
        bool orders;
    } cases[] = {{"window --catalogue --race elfs", "360:660", "elfs", true},
                 {"window --catalogue --race elfs", "640:400", "elfs", false},
                 {"--quick-battle --race goblins", "420:670", "goblins", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.args) + " " + c.click);
        ProcessRun run = Game(std::string(c.args) + " --frames 75 --click " + c.click + "@45");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        double before = Gold(run.output, " at frame 45: gold ");
        double after = Gold(run.output, "\ngold: ");
        // Gold returns -1 for a missing line. If both lines were missing, the difference would be
        // 0 and the open-ground case would pass without this check.
        ASSERT_GT(before, 0) << run.output;
        EXPECT_EQ(before - after, c.orders ? Price(c.race, 0) : 0) << run.output;
    }
}

TEST(WindowErrors, WithoutADisplayTheWindowFailsWithAReason) {
    ASSERT_STRNE(TARNWICK_GAME_BINARY, "");
    // Execute inherits the caller's environment, so both display variables must be removed, or the
    // game could open a window on a developer's desktop. Forcing x11 stops SDL from choosing a
    // driver that needs no display.
    ProcessRun r = Execute({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=x11",
                            TARNWICK_GAME_BINARY, "window", "--catalogue", "--frames", "1"});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("display"), std::string::npos) << r.output;
}

TEST(WindowErrors, BadFlagsAreUsageErrors) {
    ASSERT_STRNE(TARNWICK_GAME_BINARY, "");
    // Covers a zero frame count, an unknown race, a key press and a click without a frame, a flag
    // that the quick battle does not take, and a comma where the click needs a colon.
    for (const char* args : {"window --frames 0", "window --race orcs", "window --press 1", "--quick-battle --sky 1",
                             "window --click 10,10@3", "window --click 10:10"}) {
        ProcessRun r = Execute(GameArgs(args));
        // Exit code 2 marks a usage error, distinct from the 1 expected when the display is
        // missing. These runs need no X server, so they do not use the fixture.
        EXPECT_EQ(r.exitCode, 2) << args << "\n" << r.output;
    }
}

}  // namespace
}  // namespace Tarnwick::Render
