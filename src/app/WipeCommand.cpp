// tarnwick wipe: the administrator resets profiles at a store, signed in as
// the game would be. The game manager refuses anyone but the configured
// administrator; the store refuses anyone but its own.
#include <cstdio>
#include <string>

#include "app/ClientSettings.h"
#include "app/Commands.h"
#include "cli/Flags.h"
#include "app/SignedInSession.h"
#include "platform/DataError.h"
#include "platform/Scene.h"

namespace Tarnwick::App {

namespace {

// Printed to stdout for --help, and to stderr after the message when the options are wrong.
const char* kHelp =
    "usage: tarnwick wipe --store URL --login ADMIN [--password P] (--user INDEX | --all) [--admin-account ID]\n"
    "  --store URL          the store server, e.g. http://127.0.0.1:8080/\n"
    "  --login ADMIN        the administrator's login\n"
    "  --password P         its password; without the flag it is read from TARNWICK_PASSWORD\n"
    "  --user INDEX         wipe the profile with this index\n"
    "  --all                wipe every profile\n"
    "  --admin-account ID   the administrator's account id (default: settings adminName,\n"
    "                       or TARNWICK_ADMIN_ACCOUNT)\n"
    "A wipe resets levels, statistics, battles, daily supply, quests and battle pass;\n"
    "nickname, account, premium days, reserve supply and settings stay.\n"
    "Exit codes: 0 done, 1 refused or failed, 2 bad options.\n";

// Returns the exit code so that a caller can report and leave in one statement.
int Fail(const std::string& what) {
    std::fprintf(stderr, "tarnwick wipe: %s\n", what.c_str());
    return kExitFailure;
}

}  // namespace

// Reads the options, builds just enough of a scene to hold a game manager, signs in, wipes and
// waits for the store. Every exit after a successful sign-in logs out first.
int WipeCommand(const Args& args) {
    ClientSettings settings;
    SignInFlags account;
    // Stays -1 when --user is absent; valid indices start at 0, so the sign alone tells whether
    // one was given.
    long long userIndex = -1;
    bool all = false;
    try {
        Flags flags(args, {"--store", "--login", "--password", "--user", "--admin-account"}, {"--all", "--help"});
        if (flags.Has("--help")) {
            std::fputs(kHelp, stdout);
            return kExitOk;
        }
        settings = ClientSettings::Load();
        // The flag replaces the loaded value before the session is built from these settings.
        if (flags.Has("--admin-account")) settings.adminName = flags.String("--admin-account", "");
        account = SignInFlags::Read(flags, settings);
        all = flags.Has("--all");
        if (flags.Has("--user")) userIndex = flags.Integer("--user", -1, 0, 10000000);
        // The two sides are equal when both options are given and when neither is, so this one
        // test rejects both cases.
        if (all == (userIndex >= 0)) throw UsageError("give exactly one of --user INDEX and --all");
        if (settings.adminName.empty()) throw UsageError("the administrator's account id is not configured (--admin-account)");
    } catch (const Platform::DataError& e) {
        std::fprintf(stderr, "tarnwick wipe: %s\n", e.what());
        return kExitFailure;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tarnwick wipe: %s\n%s", e.what(), kHelp);
        return kExitUsage;
    }

    SignedInSession session(settings);
    Platform::Scene scene("Main");
    Platform::GameObject* object = scene.CreateGameObject("GameManager");
    // The object is inactive while its component is added and configured, so the game manager
    // wakes with its fields already set.
    object->SetActive(false);
    auto* gm = object->AddComponent<GameManager>();
    session.Configure(*gm);
    object->SetActive(true);
    session.Attach(scene, *gm);

    std::string error;
    if (!session.SignIn(account.login, account.password, error)) {
        // Sign-in can fail after the account service has already accepted the login, and that
        // half-open session has to be closed too.
        if (session.service()->signedIn()) session.LogOut();
        return Fail(error);
    }
    if (!gm->UserAdmin()) {
        session.LogOut();
        return Fail("the signed-in account is not the administrator");
    }
    // The store's counter is cumulative, so only a rise above this value counts as a refusal of
    // the wipe.
    const int refusedBefore = session.store().writesRefused;
    int wiped = 0;
    if (all) {
        gm->OnWipe();
        wiped = static_cast<int>(gm->users.size());
    } else {
        // The index is matched against the loaded profiles; without a match nothing is written and
        // the command fails.
        for (const auto& user : gm->users)
            if (user->intIndex == userIndex) {
                user->Wipe(session.store(), gm->URL_DB);
                wiped = 1;
            }
        if (wiped == 0) {
            session.LogOut();
            return Fail("no profile with index " + std::to_string(userIndex));
        }
    }
    // The writes finish in the background. Logging out waits until none is in flight or 30 seconds
    // have passed, and the refusal count is read only after that.
    session.RunUntil([&] { return session.store().writesInFlight == 0; }, std::chrono::seconds(30));
    const bool refused = session.store().writesRefused > refusedBefore;
    session.LogOut();
    if (refused) return Fail("the store refused the wipe");
    std::printf("wiped %d profile%s\n", wiped, wiped == 1 ? "" : "s");
    return kExitOk;
}

}  // namespace Tarnwick::App
