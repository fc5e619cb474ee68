// tarnwick (no command), tarnwick play: the whole game in the window, on the
// store embedded in the process unless a store address is given.
#include "app/GameCommand.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/EmbeddedStore.h"
#include "cli/Flags.h"
#include "app/MainGame.h"
#include "app/UserFiles.h"
#include "app/WindowScript.h"
#include "platform/DataError.h"
#include "platform/Widgets.h"
#include "platform/account/AccountStoreClient.h"
#include "render/Window.h"

namespace Tarnwick::App {

namespace {

const char* kHelp =
    "usage: tarnwick [play] [options]\n"
    "  The game: the loader, the sign-in or registration screen, the menus and battles.\n"
    "  Without --store the store runs inside the game with its data under\n"
    "  $XDG_DATA_HOME/tarnwick/store (default ~/.local/share/tarnwick/store).\n"
    "  --store URL           play at this store instead (also \"storeUrl\" in\n"
    "                        $XDG_CONFIG_HOME/tarnwick/settings.json)\n"
    "  --width W --height H  window size (default 1280 x 720)\n"
    "  --fullscreen          start full screen (F11 toggles)\n"
    "  --no-vsync            do not wait for the display\n"
    "  --seed N              random seed of the scenes (default: the clock)\n"
    "  --script FILE         run the steps of FILE (see docs/render.md) and end;\n"
    "                        exit code 1 when a step fails\n"
    "  --screenshots DIR     where the script's screenshots go\n"
    "  --state FILE          what every screen held after each step, as JSON\n"
    "  --frames N            end after N frames\n";

// "storeUrl" of the player's own settings file, when it names one.
std::string UserStoreUrl(const std::string& path) {
    // An empty result means no preference and lets the caller try its next source; a missing file,
    // a missing key and a null value all give it. A file that exists but is empty is an error,
    // because empty text does not parse as JSON.
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, a syntax error comes back as a discarded value, so it shares the
    // DataError below with a document that is not an object.
    auto doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        throw Platform::DataError(path + ": not a JSON object");
    auto it = doc.find("storeUrl");
    if (it == doc.end() || it->is_null()) return {};
    if (!it->is_string()) throw Platform::DataError(path + ": storeUrl: not a string");
    return it->get<std::string>();
}

}  // namespace

int GameCommand(const Args& args) {
    // Taken before the flags are read, so that the script's launch time covers the whole start-up.
    const auto launched = std::chrono::steady_clock::now();
    Render::WindowOptions wo;
    std::string storeUrl, scriptPath, screenshotDir, statePath;
    long long frames = -1;
    std::uint32_t seed = 0;
    bool hasSeed = false;
    ClientSettings settings;
    try {
        Flags flags(args, {"--store", "--width", "--height", "--seed", "--script", "--screenshots", "--state", "--frames"},
                    {"--help", "--fullscreen", "--no-vsync"});
        if (flags.Has("--help")) {
            std::fputs(kHelp, stdout);
            return kExitOk;
        }
        wo.width = static_cast<int>(flags.Integer("--width", 1280, 64, 8192));
        wo.height = static_cast<int>(flags.Integer("--height", 720, 64, 8192));
        wo.fullscreen = flags.Has("--fullscreen");
        wo.vsync = !flags.Has("--no-vsync");
        // Presence is kept apart from the value: without the flag, seed holds 1 but the clock is
        // used instead.
        hasSeed = flags.Has("--seed");
        seed = static_cast<std::uint32_t>(flags.Integer("--seed", 1, 0, 4294967295LL));
        scriptPath = flags.String("--script", "");
        screenshotDir = flags.String("--screenshots", "");
        statePath = flags.String("--state", "");
        // The default of -1 lies outside the accepted range of 1 to 100000000, so it can stand for
        // no limit.
        frames = flags.Integer("--frames", -1, 1, 100000000);
        storeUrl = flags.String("--store", "");
        // Tests for the flag and not for a non-empty value, so an explicit empty address goes
        // through the check as well. The client object is temporary and is asked only whether the
        // address is valid.
        if (flags.Has("--store") && !Platform::AccountStoreClient(ClientSettings::NormalisedUrl(storeUrl)).valid())
            throw UsageError("--store needs an http:// or https:// URL");
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tarnwick: %s\n%s", e.what(), kHelp);
        return kExitUsage;
    }

    std::optional<WindowScript> script;
    try {
        settings = ClientSettings::Load();
        // The first address that is not empty wins: the flag, then the player's own file, then the
        // loaded settings. TARNWICK_STORE is already part of the loaded settings, so it ranks
        // below the player's file.
        if (storeUrl.empty()) storeUrl = UserStoreUrl(UserConfigDir() + "/settings.json");
        if (storeUrl.empty()) storeUrl = settings.storeUrl;
        // Loaded before the store and the window exist, so a script that cannot be loaded ends the
        // command without starting either.
        if (!scriptPath.empty()) {
            script = WindowScript::Load(scriptPath);
            script->SetLaunchTime(launched);
            script->screenshotDir = screenshotDir;
            script->statePath = statePath;
        }
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tarnwick: %s\n", e.what());
        return kExitUsage;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarnwick: %s\n", e.what());
        return kExitFailure;
    }

    // The store first: the game manager asks it for the records as soon as it exists.
    std::unique_ptr<EmbeddedStore> store;
    MainGame::Options options;
    if (storeUrl.empty()) {
        // Reached when no source named an address. The store is declared before the game, so it is
        // destroyed after it and still serves while the game shuts down.
        const std::string dataDir = UserDataDir();
        if (dataDir.empty()) {
            std::fprintf(stderr, "tarnwick: neither XDG_DATA_HOME nor HOME is set: no place for the store's data\n");
            return kExitFailure;
        }
        std::string error;
        store = EmbeddedStore::Start({dataDir + "/store", settings.versionGame, settings.adminName}, &error);
        if (!store) {
            std::fprintf(stderr, "tarnwick: %s\n", error.c_str());
            return kExitFailure;
        }
        // The address is known only now, because the embedded store picks its port at start. That
        // port can differ from run to run, so the key is a fixed word instead of the address.
        settings.storeUrl = store->url();
        options.storeKey = "embedded";
        std::printf("store: embedded, data in %s\n", store->dataDir().c_str());
    } else {
        settings.storeUrl = ClientSettings::NormalisedUrl(storeUrl);
        options.storeKey = settings.storeUrl;
        std::printf("store: %s\n", settings.storeUrl.c_str());
    }
    // Copied after the branch above has written the final store address; an earlier copy would
    // miss it.
    options.settings = settings;
    options.keptSignInPath = KeptSignIn::DefaultPath();
    options.seed = hasSeed ? seed
                           : static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());

    std::unique_ptr<MainGame> game;
    try {
        game = std::make_unique<MainGame>(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarnwick: %s\n", e.what());
        return kExitFailure;
    }

    // A scripted run draws as fast as it can with a fixed step, so that it repeats.
    if (script) wo.vsync = false;
    // Declared after the game, so it closes first: its stepper holds the game by reference.
    Render::Window window;
    std::string error;
    if (!window.Open(wo, &error)) {
        std::fprintf(stderr, "tarnwick: %s\n", error.c_str());
        return kExitFailure;
    }
    // The scene returned by the latest step, shared by the stepper and the script calls. It is
    // null until the first step has run, so the script's first Before call receives null.
    Platform::Scene* current = nullptr;
    window.Attach(nullptr, &game->input(), &game->cursor(), nullptr, nullptr);
    window.SetStepper([&](float dt) {
        current = game->Step(dt);
        // Handed over after each step, so the window works with the adapter and battlefield the
        // game holds after that step.
        window.SetAdapter(game->adapter(), game->battlefield());
        return current;
    });
    game->onQualityLevel = [&window](int level) { window.SetQualityLevel(level); };
    game->onMasterVolume = [&window](float volume) { window.SetMasterVolume(volume); };
    if (script)
        script->probe = [&game, &window](const std::string& name) -> std::optional<std::string> {
            // What the window applied, beside what the game holds.
            if (name == "renderQuality") return std::to_string(window.qualityLevel());
            if (name == "masterVolume") return Platform::FormatFloat(window.masterVolume());
            return game->Probe(name);
        };
    std::printf("renderer: %s\n", window.rendererString().c_str());
    // Output to a pipe or file is usually held in a buffer; the flush lets a reader see the start
    // lines while the game runs.
    std::fflush(stdout);

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    long long frame = 0;
    bool scriptDone = false;
    // A close request does not leave the loop by itself: frames go on until the game reports that
    // it has finished. Reaching the frame limit does leave it at once.
    while (!game->Finished()) {
        if (frames > 0 && frame >= frames) break;
        // Before returns false once the script is over. The flag then keeps it from being called
        // again, so the close is requested once for the script.
        if (script && !scriptDone && !script->Before(window, current)) {
            scriptDone = true;
            // The script is over: the game closes as the window's close would.
            game->RequestClose();
        }
        const auto now = Clock::now();
        // Caps the step after a stall: a pause of 2 s advances the game by 0.1 s, not by 2. The
        // lower bound of 0.0001 s in the Frame call keeps a measured step from being zero.
        const float real = std::min(0.1f, std::chrono::duration<float>(now - last).count());
        last = now;
        // A script that is measuring gets real elapsed time; otherwise it gets its own frame
        // length, whatever the machine's speed.
        const bool fixed = script && !script->measuring();
        if (!window.Frame(fixed ? script->frameSeconds() : std::max(real, 1e-4f))) game->RequestClose();
        // Runs after the frame, so it sees the scene this frame's step returned, while Before saw
        // the one from the frame before.
        if (script) script->After(window, current);
        ++frame;
    }
    // Checked ahead of the script's result, so when both failed the game's own error is the one
    // printed.
    if (!game->fatalError().empty()) {
        std::fprintf(stderr, "tarnwick: %s\n", game->fatalError().c_str());
        return kExitFailure;
    }
    std::printf("frames: %lld\n", frame);
    if (script && script->failed()) {
        std::fprintf(stderr, "tarnwick: script %s\n", script->failure().c_str());
        return kExitFailure;
    }
    return kExitOk;
}

}  // namespace Tarnwick::App
