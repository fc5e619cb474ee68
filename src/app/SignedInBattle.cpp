// A solo battle as a signed-in player: the account service signs in, the game
// manager finds or registers the profile and makes it ready, play starts a
// solo battle (one user online), a policy plays it through the HUD, and the
// account service's log-out saves the profile.
#include "app/SignedInBattle.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include <nlohmann/json.hpp>

#include "account/Constants.h"
#include "app/BattlePolicy.h"
#include "app/Commands.h"
#include "app/ProgressionReport.h"
#include "app/SignedInSession.h"
#include "battle/BattleScene.h"
#include "catalogue/BattleTypes.h"
#include "progression/ProgressionAssets.h"

namespace Tarnwick::App {

namespace {

// Simulated seconds per step, independent of wall time.
constexpr float kFrame = 0.02f;

// Hands back the exit code, so a caller can report and leave in one return statement.
int Fail(const std::string& what) {
    std::fprintf(stderr, "tarnwick battle: %s\n", what.c_str());
    return kExitFailure;
}

}  // namespace

int SignedInBattle(const SignedInBattleOptions& options) {
    std::unique_ptr<BattleAssets> assets;
    std::unique_ptr<ProgressionAssets> progression;
    // Both loads report failure by throwing. The pointers are declared outside the block because
    // the scene and the hooks use the assets until the function returns.
    try {
        assets = BattleAssets::Load();
        progression = ProgressionAssets::Load(*assets->catalogue);
    } catch (const std::exception& e) {
        return Fail(e.what());
    }

    // The session and the quests outlive the scene: the hooks, the queue and the listeners must.
    SignedInSession session(options.settings);
    Scriptables_Questions quests(progression->quests);
    BattleScene::Options sceneOptions;
    sceneOptions.seed = options.seed;
    // Captures by reference, so the session, the progression assets and the quests must stay alive
    // for as long as the scene may use them.
    sceneOptions.configureGameManager = [&](GameManager& gm) {
        session.Configure(gm);
        progression->Attach(gm, quests);
    };
    BattleScene battle(*assets, sceneOptions);
    GameManager& gm = battle.gameManager();
    SceneManager& sm = battle.sceneManager();
    // Has to come after the scene exists and before SignIn, which uses the service this call
    // creates.
    session.Attach(battle.scene(), gm);
    // No person is there to answer the surrender question, so it is confirmed as soon as it is
    // asked. The HUD is looked up at that moment because it may not exist.
    Platform::Subscription confirm = gm.OnFindeTextMessage_Event.Subscribe([&battle](TypeTextMessage m) {
        if (m == TypeTextMessage::surrender)
            if (UI::UI_Manager* hud = battle.hud()) hud->ConfirmSurrender();
    });

    std::string error;
    if (!session.SignIn(options.login, options.password, error)) {
        // SignIn can fail after the account was accepted, for example when the profile never
        // became ready. The service is then still signed in and has to be logged out.
        if (session.service()->signedIn()) session.LogOut();
        return Fail(error);
    }
    // This shared pointer keeps the profile readable after the log-out, when the closing lines
    // print it.
    std::shared_ptr<DB::DB_User> profile = gm.thisUser;
    if (options.race >= 0) gm.SetupSelectRace(options.race);
    // Checked before the search starts, so a profile without supply leaves with no battle begun.
    if (profile->GetSupply() <= 0) {
        session.LogOut();
        return Fail("no supply left for a battle");
    }

    // The draw comes before the snapshot so that quests filled in here already have a "before"
    // value of their own.
    SettleQuests(battle.scene(), quests);
    const std::map<std::string, int> questsBefore = QuestProgress(*profile);

    // Play: with one user online this starts a solo battle at once.
    gm.StartSearchGame();
    std::unique_ptr<BattlePolicy> player = BattlePolicy::Make(options.policy);
    Platform::Scene& scene = battle.scene();
    bool running = false, ended = false;
    // Rounded up, so a fraction of a frame still gets a step. As 0.02f lies slightly below 0.02,
    // 900 seconds give 45001 frames rather than 45000.
    const long long maxFrames = static_cast<long long>(std::ceil(options.maxSeconds / kFrame));
    const double startTime = scene.time.fixedTime;
    // The policy acts before the step, so its input is part of that frame; start and end are
    // judged after the step.
    for (long long frame = 0; frame < maxFrames; ++frame) {
        UI::UI_Manager* hud = battle.hud();
        if (running && player && hud && hud->playerBase)
            player->Act(*hud, *hud->playerBase, scene.time.fixedTime - startTime);
        scene.Step(kFrame);
        // The start flag alone is not enough: play counts as running once both bases stand. Only
        // then can a cleared flag mean the end, not a battle that has yet to begin.
        if (!running && sm.startGame && sm.baseCount() == 2) running = true;
        if (running && !sm.startGame) {
            ended = true;
            break;
        }
    }
    UI::UI_Manager* hud = battle.hud();
    // Victory is read from the HUD's victory object, and only for a battle that ended; any other
    // ending counts for the computer.
    const bool victory = ended && hud && hud->victory && hud->victory->activeSelf();
    const double seconds = scene.time.fixedTime - startTime;

    nlohmann::ordered_json s;
    s["account"] = profile->userIdXsolla;
    s["userIndex"] = profile->userIndex;
    s["policy"] = options.policy;
    // Null when the time ran out, which the text output shows as "no winner".
    s["winner"] = ended ? nlohmann::ordered_json(victory ? "player" : "computer") : nlohmann::ordered_json();
    const bool surrendered = player && player->surrendered;
    // The order decides: running out of time comes first, then victory, and a surrender is named
    // only for a lost battle.
    s["endReason"] = !ended ? "max-seconds" : victory ? "victory" : surrendered ? "surrender" : "defeat";
    // Kept to hundredths: 12.3456 becomes 1234.56, rounds to 1235 and is stored as 12.35.
    s["simulatedSeconds"] = std::round(seconds * 100.0) / 100.0;
    s["profile"] = {{"battleCount", profile->battleCount},
                    {"battleCountWin", profile->battleCountWin},
                    {"battleCountDef", profile->battleCountDef},
                    {"supply", profile->GetSupply()}};
    // The progress the battle made; it is saved with the profile below.
    s["quests"] = QuestsJson(*profile, quests, &questsBefore);
    int questProgress = 0;
    // "before" is present in every entry because a snapshot was passed above. A quest drawn during
    // the battle counts with its whole progress, as its "before" is 0.
    for (const auto& q : s["quests"]) questProgress += q["progress"].get<int>() - q["before"].get<int>();
    s["questProgress"] = questProgress;

    // The account service's log-out saves the profile, then revokes the token.
    const int refusedBefore = session.store().writesRefused;
    if (!session.LogOut()) return Fail("the store did not confirm the save");
    if (session.store().writesRefused > refusedBefore) return Fail("the store refused the save");
    s["saved"] = true;

    if (options.json) {
        std::printf("%s\n", s.dump().c_str());
    } else {
        std::printf("signed in: profile %s\n", profile->userIndex.c_str());
        // The temporary string behind c_str() lives until the end of the full printf statement, so
        // the pointer is valid while it prints.
        std::printf("result: %s (%s) after %.2f simulated seconds\n",
                    s["winner"].is_null() ? "no winner" : (s["winner"].get<std::string>() + " wins").c_str(),
                    s["endReason"].get<std::string>().c_str(), seconds);
        std::printf("quests: %d steps of progress\n", questProgress);
        nlohmann::ordered_json advanced = nlohmann::ordered_json::array();
        for (const auto& q : s["quests"])
            if (q["progress"] != q["before"]) advanced.push_back(q);
        PrintQuests(advanced);
        std::printf("saved: %d battles, %d wins, %d defeats, supply %d; logged out\n", profile->battleCount,
                    profile->battleCountWin, profile->battleCountDef, profile->GetSupply());
    }
    return kExitOk;
}

}  // namespace Tarnwick::App
