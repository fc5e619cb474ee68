// tarnwick battle: one solo battle against the computer, headless. The local
// player is a named policy that presses the HUD's own controls.
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "account/Constants.h"
#include "app/BattleRun.h"
#include "app/Commands.h"
#include "cli/Flags.h"
#include "app/SignedInBattle.h"
#include "platform/DataError.h"
#include "platform/account/AccountStoreClient.h"

namespace Tarnwick::App {

namespace {

const char* kHelp =
    "usage: tarnwick battle [--seed N] [--race NAME] [--profile FILE.json] [--save FILE] [--policy NAME]\n"
    "                       [--max-seconds S] [--log FILE.jsonl] [--json]\n"
    "       tarnwick battle --store URL --login L [--password P] [--seed N] [--race NAME] [--policy NAME]\n"
    "                       [--max-seconds S] [--json]\n"
    "  --seed N          random seed (default 1)\n"
    "  --race NAME       the player's race: elfs, kingdoms, goblins, undeads (default: the profile's)\n"
    "  --profile FILE    the player's profile in the store's JSON form (default: a new registration)\n"
    "  --save FILE       write the profile after the battle to FILE\n"
    "  --policy NAME     how the player plays: greedy, idle, surrender (default greedy)\n"
    "  --max-seconds S   stop after S simulated seconds (default 900)\n"
    "  --log FILE        write one JSON line per battle event to FILE\n"
    "  --json            print the summary as one JSON object\n"
    "  --store URL       play signed in at this store: sign in, play, save, log out\n"
    "  --login L         the account to sign in with (with --store)\n"
    "  --password P      its password; without the flag it is read from TARNWICK_PASSWORD\n"
    "Other settings (client version, ...) come from data/settings.json or TARNWICK_SETTINGS.\n";

std::string Fixed(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

void PrintText(const nlohmann::ordered_json& s) {
    std::printf("battle: seed %s, player %s vs computer %s (%s, bonus %s)\n", s["seed"].dump().c_str(),
                s["races"]["player"].get<std::string>().c_str(), s["races"]["computer"].get<std::string>().c_str(),
                s["difficulty"].get<std::string>().c_str(), Fixed(s["bonusAI"]["start"].get<double>(), 2).c_str());
    std::printf("result: %s (%s) after %s simulated seconds, %s frames\n",
                s["winner"].is_null() ? "no winner" : (s["winner"].get<std::string>() + " wins").c_str(),
                s["endReason"].get<std::string>().c_str(), Fixed(s["simulatedSeconds"].get<double>(), 2).c_str(),
                s["frames"].dump().c_str());
    for (const char* side : {"player", "computer"}) {
        const auto& b = s["sides"][side];
        std::printf("  %-8s level %d, gold %s, ordered %d, spawned %d, killed %d, building health %s\n", side,
                    b["level"].get<int>(), Fixed(b["gold"].get<double>(), 1).c_str(), b["unitsOrdered"].get<int>(),
                    b["unitsSpawned"].get<int>(), b["unitsKilled"].get<int>(), Fixed(b["buildingHealth"].get<double>(), 1).c_str());
    }
    const auto& xp = s["experience"];
    std::printf("experience: base +%d, units", xp["base"].get<int>());
    for (const auto& u : xp["units"]) std::printf(" %s +%d", u["name"].get<std::string>().c_str(), u["experience"].get<int>());
    std::printf("\n");
    const auto& p = s["profile"];
    std::printf("profile: %d battles, %d wins, %d defeats, supply %d\n", p["battleCount"].get<int>(),
                p["battleCountWin"].get<int>(), p["battleCountDef"].get<int>(), p["supply"].get<int>());
}

}  // namespace

int Battle(const Args& args) {
    BattleOptions options;
    std::string profilePath, savePath, logPath;
    bool asJson = false;
    SignedInBattleOptions signedIn;
    bool useStore = false;
    try {
        Flags flags(args,
                    {"--seed", "--race", "--profile", "--save", "--policy", "--max-seconds", "--log", "--store",
                     "--login", "--password"},
                    {"--json", "--help"});
        if (flags.Has("--help")) {
            std::fputs(kHelp, stdout);
            return kExitOk;
        }
        options.seed = static_cast<std::uint32_t>(flags.Integer("--seed", 1, 0, 4294967295LL));
        if (flags.Has("--race")) {
            auto r = ParseTypeRace(flags.String("--race", ""));
            if (!r) throw UsageError("unknown race '" + flags.String("--race", "") + "' (elfs, kingdoms, goblins, undeads)");
            options.race = static_cast<int>(*r);
        }
        options.policy = flags.String("--policy", "greedy");
        if (!IsPolicy(options.policy)) throw UsageError("unknown policy '" + options.policy + "' (greedy, idle, surrender)");
        options.maxSeconds = flags.Number("--max-seconds", 900, 0.02, 24 * 3600);
        profilePath = flags.String("--profile", "");
        savePath = flags.String("--save", "");
        logPath = flags.String("--log", "");
        if (flags.Has("--profile") && profilePath.empty()) throw UsageError("--profile needs a file name");
        if (flags.Has("--save") && savePath.empty()) throw UsageError("--save needs a file name");
        if (flags.Has("--log") && logPath.empty()) throw UsageError("--log needs a file name");
        asJson = flags.Has("--json");
        useStore = flags.Has("--store") || flags.Has("--login") || flags.Has("--password");
        if (useStore) {
            if (flags.Has("--profile") || flags.Has("--save") || flags.Has("--log"))
                throw UsageError("--profile, --save and --log are for battles without a store");
            signedIn.settings = ClientSettings::Load();
            signedIn.settings.storeUrl = ClientSettings::NormalisedUrl(flags.String("--store", ""));
            signedIn.login = flags.String("--login", "");
            if (flags.Has("--password")) signedIn.password = flags.String("--password", "");
            else if (const char* env = std::getenv("TARNWICK_PASSWORD")) signedIn.password = env;
            if (signedIn.settings.storeUrl.empty()) throw UsageError("--store is required with --login");
            if (!Platform::AccountStoreClient(signedIn.settings.storeUrl).valid())
                throw UsageError("--store needs an http:// or https:// URL");
            if (signedIn.login.empty()) throw UsageError("--login is required with --store");
            if (signedIn.password.empty()) throw UsageError("a password is required (--password or TARNWICK_PASSWORD)");
            signedIn.policy = options.policy;
            signedIn.seed = options.seed;
            signedIn.race = options.race;
            signedIn.maxSeconds = options.maxSeconds;
            signedIn.json = asJson;
        }
    } catch (const Platform::DataError& e) {
        std::fprintf(stderr, "tarnwick battle: %s\n", e.what());
        return kExitFailure;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tarnwick battle: %s\n%s", e.what(), kHelp);
        return kExitUsage;
    }
    if (useStore) return SignedInBattle(signedIn);

    if (!profilePath.empty()) {
        std::ifstream in(profilePath, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "tarnwick battle: cannot read profile '%s'\n", profilePath.c_str());
            return kExitUsage;
        }
        std::stringstream text;
        text << in.rdbuf();
        options.profile = DB::DB_User::Parse(text.str());
        if (!options.profile) {
            std::fprintf(stderr, "tarnwick battle: '%s' is not a profile record (a JSON object)\n", profilePath.c_str());
            return kExitUsage;
        }
    }
    std::ofstream log;
    if (!logPath.empty()) {
        log.open(logPath, std::ios::binary | std::ios::trunc);
        if (!log) {
            std::fprintf(stderr, "tarnwick battle: cannot write log '%s'\n", logPath.c_str());
            return kExitUsage;
        }
        options.log = &log;
    }

    std::ofstream save;
    if (!savePath.empty()) {
        save.open(savePath, std::ios::binary | std::ios::trunc);
        if (!save) {
            std::fprintf(stderr, "tarnwick battle: cannot write profile '%s'\n", savePath.c_str());
            return kExitUsage;
        }
    }

    std::unique_ptr<BattleAssets> assets;
    try {
        assets = BattleAssets::Load();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return kExitFailure;
    }
    BattleResult result = RunBattle(*assets, options);

    if (save.is_open()) {
        save << result.profile->Dump() << "\n";
        save.flush();
        if (!save) {
            std::fprintf(stderr, "tarnwick battle: cannot write profile '%s'\n", savePath.c_str());
            return kExitFailure;
        }
    }
    if (asJson)
        std::printf("%s\n", result.summary.dump().c_str());
    else
        PrintText(result.summary);
    return kExitOk;
}

}  // namespace Tarnwick::App
