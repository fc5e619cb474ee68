// The signed-in profile as the game sees it: sign in, let the quests be drawn,
// optionally press the quests window's reward buttons, print, and log out
// (which saves the profile).
#include "app/ProfileCommand.h"

#include <cstdio>
#include <memory>
#include <string>

#include "app/ClientSettings.h"
#include "cli/Flags.h"
#include "app/ProgressionReport.h"
#include "app/SignedInSession.h"
#include "platform/DataError.h"
#include "platform/Scene.h"
#include "progression/ProgressionAssets.h"

namespace Tarnwick::App {

namespace {

const char* kHelp =
    "usage: tarnwick profile --store URL --login L [--password P] [--collect] [--claim] [--json]\n"
    "  --store URL     the store server, e.g. http://127.0.0.1:8080/\n"
    "  --login L       the account to sign in with\n"
    "  --password P    its password; without the flag it is read from TARNWICK_PASSWORD\n"
    "  --collect       collect the battle-pass points of every completed quest\n"
    "  --claim         claim the reward of every reached battle-pass level\n"
    "  --json          print the profile as one JSON object\n"
    "Prints the levels, the quests with their progress, the battle pass (points, levels\n"
    "reached, claimed and claimable), premium days and supply; logging out saves the profile.\n"
    "Exit codes: 0 done, 1 refused or failed, 2 bad options.\n";

// Returns the exit code, so that a caller can report and leave in one statement.
int Fail(const std::string& what) {
    std::fprintf(stderr, "tarnwick profile: %s\n", what.c_str());
    return kExitFailure;
}

}  // namespace

int ProfileCommand(const Args& args) {
    ClientSettings settings;
    SignInFlags account;
    bool collect = false, claim = false, json = false;
    try {
        // The first list names the flags that take a value, the second those that stand alone.
        Flags flags(args, {"--store", "--login", "--password"}, {"--collect", "--claim", "--json", "--help"});
        // Answered before the settings are loaded, so the help prints even when they are broken.
        if (flags.Has("--help")) {
            std::fputs(kHelp, stdout);
            return kExitOk;
        }
        settings = ClientSettings::Load();
        account = SignInFlags::Read(flags, settings);
        collect = flags.Has("--collect");
        claim = flags.Has("--claim");
        json = flags.Has("--json");
    } catch (const Platform::DataError& e) {
        // Broken data ends with the failure code. Wrong options, caught below, end with the usage
        // code and print the help as well.
        return Fail(e.what());
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tarnwick profile: %s\n%s", e.what(), kHelp);
        return kExitUsage;
    }

    std::unique_ptr<Catalogue> catalogue;
    std::unique_ptr<ProgressionAssets> progression;
    try {
        catalogue = Catalogue::LoadFile(Catalogue::DefaultPath());
        progression = ProgressionAssets::Load(*catalogue);
    } catch (const Platform::DataError& e) {
        return Fail(e.what());
    }
    const QuestsData& data = progression->quests;
    const Scriptables_User_Items& items = progression->items;
    // Made from data, which belongs to progression, so progression is declared earlier and is
    // destroyed later.
    Scriptables_Questions quests(data);

    // The session outlives the scene: the hooks and the queue must.
    SignedInSession session(settings);
    Platform::Scene scene("Main");
    Platform::GameObject* object = scene.CreateGameObject("GameManager");
    // The object stays inactive until the session and the quests are set on the manager, so that
    // it does not wake without them.
    object->SetActive(false);
    auto* gm = object->AddComponent<GameManager>();
    session.Configure(*gm);
    progression->Attach(*gm, quests);
    object->SetActive(true);
    session.Attach(scene, *gm);

    std::string error;
    if (!session.SignIn(account.login, account.password, error)) {
        // SignIn can fail with the service already signed in. The session is then logged out
        // before the error is reported.
        if (session.service()->signedIn()) session.LogOut();
        return Fail(error);
    }
    // The quests have to be drawn before the window driver below can collect from them.
    SettleQuests(scene, quests);

    // The counter covers the whole session, so the check after log-out compares with this value: 2
    // before and 3 after means the save was refused.
    const int refusedBefore = session.store().writesRefused;
    QuestsWindowDriver window(scene, quests, items, data);
    nlohmann::ordered_json collected = nlohmann::ordered_json::array();
    nlohmann::ordered_json claimed = nlohmann::ordered_json::array();
    // Collecting comes first because its points may reach further battle-pass levels, which
    // --claim can then take in the same run.
    if (collect) collected = window.CollectQuests();
    if (claim) claimed = window.ClaimRewards();

    // Taken while the user is still signed in, but printed only after the log-out has been
    // checked, so a profile whose save failed is never shown as done.
    nlohmann::ordered_json report = ProfileJson(*gm->thisUser, *catalogue, quests, data.battlepass);
    // The key is there whenever the flag was given, even with an empty list, so a reader of the
    // JSON can tell "nothing to collect" from "not asked".
    if (collect) report["collected"] = collected;
    if (claim) report["claimed"] = claimed;

    // The account service's log-out saves the profile, then revokes the token.
    if (!session.LogOut()) return Fail("the store did not confirm the save");
    // The log-out's own answer does not cover a refused write, so the counter is checked as well.
    if (session.store().writesRefused > refusedBefore) return Fail("the store refused the save");

    if (json) {
        std::printf("%s\n", report.dump().c_str());
        return kExitOk;
    }
    PrintProfile(report);
    // Without the flags both lists are empty and these loops print nothing.
    for (const auto& c : collected)
        std::printf("collected: %s (+%d points)\n", c["indexQuestion"].get<std::string>().c_str(),
                    c["score"].get<int>());
    for (const auto& level : claimed)
        std::printf("claimed: battle-pass level %d (%s)\n", level.get<int>(),
                    Scriptables_User_Items::kBattlepassRewardItem);
    std::printf("saved; logged out\n");
    return kExitOk;
}

}  // namespace Tarnwick::App
