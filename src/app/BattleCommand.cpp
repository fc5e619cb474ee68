// tarnwick battle: one solo battle against the computer, headless. The local
// player is a named policy that presses the HUD's own controls.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "account/Constants.h"
#include "app/BattleRun.h"
#include "app/Commands.h"
#include "app/OutputFile.h"
#include "app/SignedInBattle.h"
#include "cli/Flags.h"
#include "platform/DataReader.h"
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

// Formats with a fixed number of decimals: Fixed(2.5, 2) gives "2.50". Text longer than the buffer
// would be cut, not overrun it.
std::string Fixed(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

// Prints the same summary object that --json dumps. The keys read here must match those RunBattle
// writes, types included, because get throws when a value has another type.
void PrintText(const nlohmann::ordered_json& s) {
    std::printf("battle: seed %s, player %s vs computer %s (%s, bonus %s)\n", s["seed"].dump().c_str(),
                s["races"]["player"].get<std::string>().c_str(), s["races"]["computer"].get<std::string>().c_str(),
                s["difficulty"].get<std::string>().c_str(), Fixed(s["bonusAI"]["start"].get<double>(), 2).c_str());
    // The joined winner string is a temporary; it lives until the end of the whole printf
    // statement, so its c_str may be passed here. The winner is null when the battle was stopped
    // by the time limit.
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

// The profile of --profile: a bounded read, a record that is a JSON object,
// and a warning for each value refused or clamped on the way in.
std::shared_ptr<DB::DB_User> ReadProfile(const std::string& path, std::string& error) {
    try {
        Platform::DataReader reader(path);
        const nlohmann::json doc = reader.Parse(Platform::DataReader::ReadFile(path, DB::kMaxRecordBytes), 16);
        DB::Json::RecordNotes notes;
        auto profile = DB::DB_User::FromJson(doc, &notes);
        if (!profile) {
            // FromJson throws nothing here for a wrong kind of document but returns null, so the
            // message is put together by hand in the same form as the reader's errors.
            error = Platform::FormatDataError(path, "", "must be a profile record (a JSON object)");
            return nullptr;
        }
        for (const auto& note : notes) std::fprintf(stderr, "tarnwick battle: %s: %s\n", path.c_str(), note.c_str());
        return profile;
    } catch (const Platform::DataError& e) {
        error = e.what();
        return nullptr;
    }
}

}  // namespace

// Goes through options, input files, output files, assets and battle in that order, so the cheap
// checks fail before the long work starts. Bad options, an unusable profile or an output that
// cannot be opened give the usage code; failures in settings, assets or writing give the failure
// code.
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
        // The range covers a full 32-bit unsigned value, so the cast keeps the seed as typed.
        options.seed = static_cast<std::uint32_t>(flags.Integer("--seed", 1, 0, 4294967295LL));
        // Without the flag options.race keeps its default, and RunBattle changes the profile's
        // race only for a value of zero or more.
        if (flags.Has("--race")) {
            auto r = ParseTypeRace(flags.String("--race", ""));
            if (!r) throw UsageError("unknown race '" + flags.String("--race", "") + "' (elfs, kingdoms, goblins, undeads)");
            options.race = static_cast<int>(*r);
        }
        options.policy = flags.String("--policy", "greedy");
        // Checked here because RunBattle uses the policy it makes from this name without testing
        // it for null.
        if (!IsPolicy(options.policy)) throw UsageError("unknown policy '" + options.policy + "' (greedy, idle, surrender)");
        // The smallest limit is 0.02 s, the length of one battle frame; the largest is one day.
        options.maxSeconds = flags.Number("--max-seconds", 900, 0.02, 24 * 3600);
        profilePath = flags.String("--profile", "");
        savePath = flags.String("--save", "");
        logPath = flags.String("--log", "");
        // An empty name is refused here, since further down an empty path means that the flag was
        // not given.
        if (flags.Has("--profile") && profilePath.empty()) throw UsageError("--profile needs a file name");
        if (flags.Has("--save") && savePath.empty()) throw UsageError("--save needs a file name");
        if (flags.Has("--log") && logPath.empty()) throw UsageError("--log needs a file name");
        asJson = flags.Has("--json");
        // Any one of the three flags selects play at a store, so --login alone is answered with a
        // request for --store instead of silently starting an offline battle. The environment
        // password alone does not select it.
        useStore = flags.Has("--store") || flags.Has("--login") || flags.Has("--password");
        if (useStore) {
            // The local file options belong to the offline path, so they are refused rather than
            // ignored.
            if (flags.Has("--profile") || flags.Has("--save") || flags.Has("--log"))
                throw UsageError("--profile, --save and --log are for battles without a store");
            signedIn.settings = ClientSettings::Load();
            // The settings file is loaded first and the flag then replaces its store URL, so the
            // command line decides where to sign in.
            signedIn.settings.storeUrl = ClientSettings::NormalisedUrl(flags.String("--store", ""));
            signedIn.login = flags.String("--login", "");
            // The variable is read only when the flag is absent, as in the account command.
            if (flags.Has("--password")) signedIn.password = flags.String("--password", "");
            else if (const char* env = std::getenv("TARNWICK_PASSWORD")) signedIn.password = env;
            if (signedIn.settings.storeUrl.empty()) throw UsageError("--store is required with --login");
            if (!Platform::AccountStoreClient(signedIn.settings.storeUrl).valid())
                throw UsageError("--store needs an http:// or https:// URL");
            if (signedIn.login.empty()) throw UsageError("--login is required with --store");
            if (signedIn.password.empty()) throw UsageError("a password is required (--password or TARNWICK_PASSWORD)");
            // The options shared by both kinds of battle are parsed once and copied over, so their
            // checks and defaults stay the same.
            signedIn.policy = options.policy;
            signedIn.seed = options.seed;
            signedIn.race = options.race;
            signedIn.maxSeconds = options.maxSeconds;
            signedIn.json = asJson;
        }
    } catch (const Platform::DataError& e) {
        // A faulty settings file is no mistake on the command line, so the help text is left out
        // and the failure code returned.
        std::fprintf(stderr, "tarnwick battle: %s\n", e.what());
        return kExitFailure;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tarnwick battle: %s\n%s", e.what(), kHelp);
        return kExitUsage;
    }
    // The signed-in battle branches off before profile, outputs or assets are touched here.
    if (useStore) return SignedInBattle(signedIn);

    if (!profilePath.empty()) {
        std::string error;
        options.profile = ReadProfile(profilePath, error);
        if (!options.profile) {
            std::fprintf(stderr, "tarnwick battle: %s\n", error.c_str());
            return kExitUsage;
        }
    }
    // Outputs are checked before the battle and put in place only after it,
    // so a broken run leaves what was there.
    std::unique_ptr<OutputFile> log, save;
    // Both outputs go through the same steps, and a path that was not given leaves its pointer
    // null. Opening them now reports an unusable path before minutes of simulation are spent.
    for (auto [path, file] : {std::pair{&logPath, &log}, std::pair{&savePath, &save}}) {
        if (path->empty()) continue;
        *file = std::make_unique<OutputFile>(*path);
        std::string error;
        if (!(*file)->Open(error)) {
            std::fprintf(stderr, "tarnwick battle: %s\n", error.c_str());
            return kExitUsage;
        }
    }
    // The options hold only a plain pointer to the stream, so log must stay alive until RunBattle
    // has returned.
    if (log) options.log = &log->stream();

    std::unique_ptr<BattleAssets> assets;
    try {
        assets = BattleAssets::Load();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return kExitFailure;
    }
    BattleResult result = RunBattle(*assets, options);

    // The result's profile is the one played with, so the file holds the battle's changes.
    if (save) save->stream() << result.profile->Dump() << "\n";
    // The log is committed before the profile; if the log fails, the command ends and the profile
    // is not committed.
    for (OutputFile* file : {log.get(), save.get()}) {
        std::string error;
        if (file && !file->Commit(error)) {
            std::fprintf(stderr, "tarnwick battle: %s\n", error.c_str());
            return kExitFailure;
        }
    }
    if (asJson)
        std::printf("%s\n", result.summary.dump().c_str());
    else
        PrintText(result.summary);
    // Printed text may still sit in the buffer, so a full disk or a closed pipe can show up only
    // at the flush. Without this check a cut-off summary would still end with code 0.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "tarnwick battle: cannot write the summary: %s\n", std::strerror(errno));
        return kExitFailure;
    }
    return kExitOk;
}

}  // namespace Tarnwick::App
