#pragma once
// The game as a player meets it: the loader scene (build index 0) with its
// progress bar, then the main scene (build index 1), built a stage per frame
// while the bar fills: the designer data, the navigation mesh, the battle
// assembly with the battle cameras under the player's control, the account
// service with its screens, the game's canvas with the menu frame, the main
// menu with its quests panel, the quests window and the showcase. The account service's refusals open the frame's
// message window.
// A first start shows registration, a kept sign-in goes straight on, and the
// window's close saves the profile before the game ends.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "account/Scriptables_Text_Message.h"
#include "app/BattleAdapter.h"
#include "battle/BattleScene.h"
#include "app/ClientSettings.h"
#include "app/SignedInSession.h"
#include "app/UserFiles.h"
#include "platform/Cursor.h"
#include "platform/InputSystem.h"
#include "menu/MenuLayout.h"
#include "progression/ProgressionAssets.h"
#include "progression/Scriptables_Questions.h"
#include "platform/SceneLoader.h"

namespace Tarnwick::App {

class MainGame {
public:
    struct Options {
        ClientSettings settings;  // with the store's address (the embedded one or a remote one)
        // Which store the kept sign-in belongs to: "embedded" or the address.
        std::string storeKey;
        std::string keptSignInPath;
        std::uint32_t seed = 1;
    };
    // Throws Platform::DataError when designer data is broken (the loader
    // scene's own data is read here; the rest while loading).
    explicit MainGame(Options options);
    ~MainGame();
    MainGame(const MainGame&) = delete;
    MainGame& operator=(const MainGame&) = delete;

    Platform::InputSystem& input() { return input_; }
    Platform::Cursor& cursor() { return cursor_; }
    // One frame of the world; the scene to draw (the loader's, then the main one).
    Platform::Scene* Step(float frameTime);
    // The window's view of the current scene; null in the loader.
    Render::SceneAdapter* adapter();
    const Platform::Battlefield* battlefield() const;

    // The window's close: saves and ends the session, then the game quits.
    void RequestClose();
    // The game has asked to end and its store writes are done (or waited for long enough).
    bool Finished() const;
    // A reason to stop at once (the main scene could not be built).
    const std::string& fatalError() const { return fatal_; }

    // What a script may ask of the game: "menuState", "typeMenuState",
    // "userReady", "signedIn", "battle", "gold", "quality", "volume", "timeScale", "camera", "showcase".
    std::optional<std::string> Probe(const std::string& name);

    // The engine settings a profile applies, for the window.
    std::function<void(int)> onQualityLevel;
    std::function<void(float)> onMasterVolume;

    BattleScene* battle() const { return battle_.get(); }
    SignedInSession& session() { return *session_; }

private:
    void BuildLoaderScene(Platform::Scene& scene);
    void LoadData(Platform::Scene& scene);
    void LoadNavigation(Platform::Scene& scene);
    void BuildBattle(Platform::Scene& scene);
    void BuildInterface(Platform::Scene& scene);
    void AttachBattleCameras(Platform::Scene& scene);
    void BuildMenus(Platform::Scene& scene);
    void ShowMessage(const LanguageTexts& title, const LanguageTexts& text);
    bool OpenFirstScreen();
    void KeepSignIn(const Platform::AccountService::KeptSession& kept);

    Options options_;
    std::optional<KeptSignIn> kept_;
    // Order matters for destruction: the scenes (in the loader) go before the
    // assembly whose templates their objects use, the session outlives both.
    std::unique_ptr<SignedInSession> session_;
    Platform::InputSystem input_;
    Platform::Cursor cursor_;
    std::unique_ptr<BattleAssets> assets_;
    std::shared_ptr<const Menu::MenuLayout> layout_;
    std::unique_ptr<ProgressionAssets> progression_;
    // The scene's quest catalogue: it keeps the current player's progress.
    std::unique_ptr<Scriptables_Questions> quests_;
    Scriptables_Text_Message messages_;
    std::unique_ptr<BattleScene> battle_;
    std::unique_ptr<BattleAdapter> adapter_;
    std::unique_ptr<Platform::SceneLoader> loader_;
    Platform::Subscription statusSubscription_;
    bool firstScreenOpened_ = false;
    bool saveWarned_ = false, readWarned_ = false;
    bool closing_ = false;
    double closingSince_ = 0;
    std::string fatal_;
};

}  // namespace Tarnwick::App
