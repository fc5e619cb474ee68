// The window front-end over a scene: the solo quick battle, or the catalogue
// showcase, drawn until closed, for a number of frames, or timed as a benchmark.
#include "app/WindowCommand.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <sstream>

#include "account/Constants.h"
#include "app/BattleAdapter.h"
#include "app/BattleRun.h"
#include "cli/Flags.h"
#include "app/WindowScene.h"
#include "battle/BattleScene.h"
#include "battle/SceneLighting.h"
#include "battle/System_Base.h"
#include "battle/UI_Manager.h"
#include "catalogue/BattleTypes.h"
#include "input/Input_Transmitting.h"
#include "platform/DataError.h"
#include "platform/Widgets.h"
#include "render/Png.h"
#include "render/Window.h"
#include "units/System_Unit.h"

namespace Tarnwick::App {

namespace {

const char* kHelp =
    "usage: tarnwick window [options]   (also: tarnwick --quick-battle ..., tarnwick --screenshot FILE ...)\n"
    "  --quick-battle        a solo battle against the computer (the default scene)\n"
    "  --catalogue           the catalogue showcase instead of a battle (implied by the\n"
    "                        showcase options --enemy-race, --sky, --language, --units)\n"
    "  --race NAME           your race: elfs, kingdoms, goblins, undeads (default elfs)\n"
    "  --enemy-race NAME     the other side's race in the showcase (default goblins)\n"
    "  --seed N              random seed (default 1)\n"
    "  --screenshot FILE     write the last frame as PNG\n"
    "  --frames N            stop after N frames (default: until closed; 30 with --screenshot)\n"
    "  --press KEY@F,...     press keys at given frames, e.g. 1@40 (scripted runs)\n"
    "  --click X:Y@F,...     left-click window pixels at given frames\n"
    "  --width W --height H  window size (default 1280 x 720)\n"
    "  --fullscreen          start full screen (F11 toggles)\n"
    "  --no-vsync            do not wait for the display\n"
    "  --volume V            master volume 0..1 (default 0.8)\n"
    "  --sky N               showcase sky: 0 day, 1 dusk\n"
    "  --language N          showcase texts: 0 English, 1 Russian\n"
    "  --units N             showcase units per side (default 10)\n"
    "  --bench-seconds S     draw for S seconds and print frames per second\n";

struct Press {
    long long frame;
    std::string key;
};

struct Click {
    long long frame;
    int x, y;
};

std::vector<Click> ParseClicks(const std::string& list) {
    std::vector<Click> out;
    std::stringstream ss(list);
    for (std::string item; std::getline(ss, item, ',');) {
        Click c{};
        char at = 0, sep = 0;
        std::stringstream one(item);
        if (!(one >> c.x >> sep >> c.y >> at >> c.frame) || sep != ':' || at != '@' || !one.eof())
            throw UsageError("--click wants X:Y@FRAME, got '" + item + "'");
        out.push_back(c);
    }
    return out;
}

std::vector<Press> ParsePresses(const std::string& list) {
    std::vector<Press> out;
    std::stringstream ss(list);
    for (std::string item; std::getline(ss, item, ',');) {
        auto at = item.find('@');
        if (at == std::string::npos || at == 0) throw UsageError("--press wants KEY@FRAME, got '" + item + "'");
        try {
            out.push_back({std::stoll(item.substr(at + 1)), item.substr(0, at)});
        } catch (const std::exception&) {
            throw UsageError("--press wants KEY@FRAME, got '" + item + "'");
        }
    }
    return out;
}

// The window's solo battle: assets, scene, the player's profile and input.
struct QuickBattle {
    std::unique_ptr<BattleAssets> assets;
    std::unique_ptr<BattleScene> battle;
    std::unique_ptr<BattleAdapter> adapter;
    Platform::InputSystem input;
    Platform::Cursor cursor;
    Platform::Subscription confirm;

    ~QuickBattle() {
        Input::Input_Transmitting::Uninstall();
        confirm.Reset();
        battle.reset();
    }

    void Start(std::uint32_t seed, int race) {
        assets = BattleAssets::Load();
        std::shared_ptr<DB::DB_User> profile = RegistrationProfile();
        profile->lastSelectRace = race;
        Oskan::Constants::isActiveCompanents = true;
        Oskan::Constants::language = profile->language == 1 ? 1 : 0;
        BattleScene::Options o;
        o.seed = seed;
        battle = std::make_unique<BattleScene>(*assets, o);
        battle->SetReadyPlayer(profile);
        GameManager& gm = battle->gameManager();
        // No message window in the front-end yet: a surrender press is final.
        BattleScene* b = battle.get();
        confirm = gm.OnFindeTextMessage_Event.Subscribe([b](TypeTextMessage m) {
            if (m == TypeTextMessage::surrender)
                if (UI::UI_Manager* hud = b->hud()) hud->ConfirmSurrender();
        });
        Input::Input_Transmitting::Install(input, cursor);
        Input::Input_Transmitting::Enable();
        adapter = std::make_unique<BattleAdapter>(*battle, *assets->catalogue);
        battle->StartSoloBattle();
    }
};

int RaceNumber(const Flags& flags, const std::string& flag, const std::string& fallback) {
    std::string name = flags.String(flag, fallback);
    auto r = ParseTypeRace(name);
    if (!r) throw UsageError("unknown race '" + name + "' (elfs, kingdoms, goblins, undeads)");
    return static_cast<int>(*r);
}

}  // namespace

int WindowCommand(const Args& args) {
    Render::WindowOptions wo;
    std::string screenshot;
    long long frames = -1;
    double benchSeconds = 0;
    std::vector<Press> presses;
    std::vector<Click> clicks;
    CatalogueScene::Options co;
    bool useShowcase = false;
    try {
        Flags flags(args,
                    {"--race", "--enemy-race", "--seed", "--screenshot", "--frames", "--press", "--click", "--width", "--height",
                     "--volume", "--sky", "--language", "--units", "--bench-seconds"},
                    {"--help", "--quick-battle", "--catalogue", "--fullscreen", "--no-vsync"});
        if (flags.Has("--help")) {
            std::fputs(kHelp, stdout);
            return kExitOk;
        }
        screenshot = flags.String("--screenshot", "");
        frames = flags.Integer("--frames", screenshot.empty() ? -1 : 30, 1, 100000000);
        benchSeconds = flags.Number("--bench-seconds", 0, 0, 3600);
        presses = ParsePresses(flags.String("--press", ""));
        clicks = ParseClicks(flags.String("--click", ""));
        wo.width = static_cast<int>(flags.Integer("--width", 1280, 64, 8192));
        wo.height = static_cast<int>(flags.Integer("--height", 720, 64, 8192));
        wo.fullscreen = flags.Has("--fullscreen");
        wo.vsync = !flags.Has("--no-vsync") && benchSeconds == 0;
        wo.masterVolume = static_cast<float>(flags.Number("--volume", 0.8, 0, 1));
        co.races = {RaceNumber(flags, "--race", "elfs"), RaceNumber(flags, "--enemy-race", "goblins")};
        co.seed = static_cast<std::uint32_t>(flags.Integer("--seed", 1, 0, 4294967295LL));
        co.skyVariant = static_cast<int>(flags.Integer("--sky", 0, 0, 1));
        co.language = static_cast<int>(flags.Integer("--language", 0, 0, 1));
        co.unitsPerSide = static_cast<int>(flags.Integer("--units", 10, 0, 100000));
        useShowcase = flags.Has("--catalogue") || flags.Has("--units") || flags.Has("--enemy-race") ||
                      flags.Has("--sky") || flags.Has("--language");
        if (useShowcase && flags.Has("--quick-battle"))
            throw UsageError("--quick-battle does not take the showcase options");
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tarnwick window: %s\n%s", e.what(), kHelp);
        return kExitUsage;
    }

    std::unique_ptr<CatalogueScene> showcase;
    std::unique_ptr<QuickBattle> quick;
    try {
        if (useShowcase) {
            showcase = std::make_unique<CatalogueScene>(co);
        } else {
            quick = std::make_unique<QuickBattle>();
            quick->Start(co.seed, co.races[0]);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return kExitFailure;
    }
    auto gold = [&] { return quick ? quick->adapter->PlayerGold() : showcase->gold(); };

    Render::Window window;
    std::string error;
    if (!window.Open(wo, &error)) {
        std::fprintf(stderr, "tarnwick window: %s\n", error.c_str());
        return kExitFailure;
    }
    if (quick)
        window.Attach(&quick->battle->scene(), &quick->input, &quick->cursor, quick->adapter.get(),
                      &quick->assets->battlefield);
    else
        window.Attach(&showcase->scene(), nullptr, nullptr, showcase.get(), &showcase->battlefield());
    std::printf("scene: %s\n", quick ? "quick battle" : "catalogue showcase");
    std::printf("renderer: %s\n", window.rendererString().c_str());
    std::printf("audio: %s\n", window.audioOpen() ? "on" : "silent (no device)");
    std::fflush(stdout);

    using Clock = std::chrono::steady_clock;
    const bool scripted = frames > 0 && benchSeconds == 0;
    const auto start = Clock::now();
    auto last = start;
    long long frame = 0;
    double stepSum = 0, buildSum = 0, drawSum = 0;
    while (true) {
        if (frames > 0 && frame >= frames) break;
        if (benchSeconds > 0 && std::chrono::duration<double>(Clock::now() - start).count() >= benchSeconds) break;
        for (const Press& p : presses) {
            if (p.frame == frame) {
                std::printf("press %s at frame %lld: gold %s\n", p.key.c_str(), frame, Platform::FormatFloat(gold()).c_str());
                if (!window.InjectKey(p.key, true)) std::fprintf(stderr, "tarnwick window: unknown key '%s'\n", p.key.c_str());
            }
            if (p.frame + 2 == frame) window.InjectKey(p.key, false);
        }
        for (const Click& c : clicks) {
            if (c.frame == frame) {
                std::printf("click %d:%d at frame %lld: gold %s\n", c.x, c.y, frame, Platform::FormatFloat(gold()).c_str());
                window.InjectClick(c.x, c.y, true);
            }
            if (c.frame + 2 == frame) window.InjectClick(c.x, c.y, false);
        }
        if (!screenshot.empty() && frames > 0 && frame == frames - 1) window.CaptureNextFrame();
        auto now = Clock::now();
        // Scripted runs use a fixed step so that they repeat; a player gets real time.
        float dt = scripted ? 1.0f / 30.0f : std::min(0.1f, std::chrono::duration<float>(now - last).count());
        last = now;
        if (!window.Frame(std::max(dt, 1e-4f))) break;
        stepSum += window.stats().stepMs;
        buildSum += window.stats().buildMs;
        drawSum += window.stats().drawMs;
        ++frame;
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (benchSeconds > 0)
        std::printf("bench: %lld frames in %.2f s = %.1f fps; %d instances, %d draw calls, %dx%d; "
                    "mean ms per frame: step %.1f, build %.1f, draw+present %.1f\n",
                    frame, seconds, static_cast<double>(frame) / seconds, window.stats().instances,
                    window.stats().drawCalls, window.width(), window.height(), stepSum / std::max(1LL, frame),
                    buildSum / std::max(1LL, frame), drawSum / std::max(1LL, frame));
    std::printf("gold: %s\n", Platform::FormatFloat(gold()).c_str());
    std::printf("frames: %lld; instances %d; draw calls %d; widgets %d; sounds %d\n", frame, window.stats().instances,
                window.stats().drawCalls, window.stats().widgets, window.stats().soundsStarted);
    if (!screenshot.empty()) {
        if (window.captured().width == 0) {
            std::fprintf(stderr, "tarnwick window: the window closed before the last frame\n");
            return kExitFailure;
        }
        if (!Render::WritePng(screenshot, window.captured(), &error)) {
            std::fprintf(stderr, "tarnwick window: %s: %s\n", screenshot.c_str(), error.c_str());
            return kExitFailure;
        }
        std::printf("screenshot: %s (%dx%d)\n", screenshot.c_str(), window.captured().width, window.captured().height);
    }
    return kExitOk;
}

int WindowQuickBattle(const Args& args) {
    Args all{"--quick-battle"};
    all.insert(all.end(), args.begin(), args.end());
    return WindowCommand(all);
}

int WindowScreenshot(const Args& args) {
    Args all{"--screenshot"};
    all.insert(all.end(), args.begin(), args.end());
    return WindowCommand(all);
}

}  // namespace Tarnwick::App
