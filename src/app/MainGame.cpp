/*
 * Builds the playable game and steps it once per frame. The constructor creates the session and
 * registers two scenes; the main scene's four stages then run in order, each using members the one
 * before it filled: data, navigation mesh, battle, interface. An exception caught in the first two
 * stages becomes text in fatal_, which makes the later stages return at once and Finished answer
 * true. Once the interface is up, a per-frame hook waits for the sign-in screen and opens the
 * first screen. RequestClose starts the ending, and the window polls Finished to learn when to
 * stop.
 */
#include "app/MainGame.h"

#include <chrono>

#include "account/Constants.h"
#include "account/LoadScene.h"
#include "battle/System_Base.h"
#include "catalogue/BattleTypes.h"
#include "input/Input_Transmitting.h"
#include "input/System_Camera_Controller.h"
#include "menu/MenuPrefabs.h"
#include "menu/QuestsScreenPrefab.h"
#include "menu/Menu_Buttons.h"
#include "menu/UI_Button_Main.h"
#include "menu/UI_Enter.h"
#include "platform/Camera.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Widgets.h"
#include "platform/account/AccountService.h"
#include "units/UnitTypes.h"

namespace Tarnwick::App {

using namespace Platform;
using Oskan::Constants;
using Oskan::MenuState;

namespace {

constexpr int kLoaderScene = 0;
constexpr int kMainScene = LoadScene::kMainSceneIndex;
// A close that waits on a store that does not answer ends anyway.
constexpr double kCloseWaitSeconds = 8;

// A per-frame step of the assembly's own, run while it answers true.
class FrameHook : public Component {
public:
    // Empty means idle. It is set after AddComponent, so Update has to cope with frames in which
    // there is no step yet.
    std::function<bool()> step;

protected:
    void Update() override {
        // The first false drops the function and whatever it captured. The component stays on its
        // object, but later frames do nothing.
        if (step && !step()) step = nullptr;
    }
};

// Listeners bound by the assembly, kept as long as their object lives.
class Bindings : public Component {
public:
    // Whoever adds a subscription here need not end it: destroying the object does.
    Subscriptions subscriptions;

protected:
    void OnDestroy() override { subscriptions.Clear(); }
};

// Gives the text of the "menuState" probe. States without a case share "other", so a script cannot
// tell them apart until they get a line here.
const char* MenuStateName(MenuState s) {
    switch (s) {
        case MenuState::Authorization: return "Authorization";
        case MenuState::AuthorizationFailed: return "AuthorizationFailed";
        case MenuState::Registration: return "Registration";
        case MenuState::RegistrationFailed: return "RegistrationFailed";
        case MenuState::RegistrationSuccess: return "RegistrationSuccess";
        case MenuState::Main: return "Main";
        case MenuState::Battlepass: return "Battlepass";
        case MenuState::Inventory: return "Inventory";
        case MenuState::Profile: return "Profile";
        case MenuState::GameMenu: return "GameMenu";
        case MenuState::UpdateGame: return "UpdateGame";
        case MenuState::Statistic: return "Statistic";
        case MenuState::None: return "None";
        default: return "other";
    }
}

}  // namespace

// The session comes first because the loader is given a pointer to its queue. The hooks and
// handlers capture this object, which is why it can be neither copied nor assigned.
MainGame::MainGame(Options options) : options_(std::move(options)) {
    session_ = std::make_unique<SignedInSession>(options_.settings);
    kept_ = KeptSignIn::Load(options_.keptSignInPath);
    // A sign-in counts only for the store it was made with. If the file was kept for a remote
    // address and this run uses "embedded", kept_ becomes empty and the start goes on as if nobody
    // had signed in.
    if (kept_ && kept_->store != options_.storeKey) kept_.reset();
    auto& services = session_->services();
    // The hook reads onQualityLevel at each call, not now, so the window may set it after
    // construction. Until then a level change is ignored here. The volume hook below works the
    // same way.
    services.qualityLevelHook = [this](int level) {
        if (onQualityLevel) onQualityLevel(level);
    };
    services.masterVolumeHook = [this](float volume) {
        if (onMasterVolume) onMasterVolume(volume);
    };
    // The store's failures reach the player once each, until it works again.
    auto& store = session_->store();
    // One warning for each run of failures: for the results fail, fail, ok, fail, the first and
    // the last open a window. The success between them clears saveWarned_.
    store.onWriteDone = [this](bool ok) {
        if (ok) saveWarned_ = false;
        if (ok || saveWarned_) return;
        saveWarned_ = true;
        ShowMessage({"Not saved", "Не сохранено"},
                    {"The store could not save your profile. The game keeps it and saves it again at the next "
                     "battle, save or sign-out.",
                     "Хранилище не смогло сохранить профиль. Игра сохранит его снова при следующем бое, "
                     "сохранении или выходе."});
    };
    store.onReadFailed = [this] {
        if (readWarned_) return;
        readWarned_ = true;
        ShowMessage({"No answer", "Нет ответа"},
                    {"The store at " + options_.settings.storeUrl + " does not answer, so profiles cannot be loaded.",
                     "Хранилище " + options_.settings.storeUrl + " не отвечает: профили не загружаются."});
    };
    loader_ = std::make_unique<SceneLoader>(&session_->queue(), options_.seed);
    loader_->Register(kLoaderScene, "Loader", {[this](Scene& s) { BuildLoaderScene(s); }});
    // The order is a dependency chain: the mesh needs the loaded battlefield, the battle needs the
    // assets with the mesh, and the interface needs the battle's game manager.
    loader_->Register(kMainScene, "Main",
                      {[this](Scene& s) { LoadData(s); }, [this](Scene& s) { LoadNavigation(s); },
                       [this](Scene& s) { BuildBattle(s); }, [this](Scene& s) { BuildInterface(s); }});
    // This comes after loader_ is assigned, because BuildLoaderScene passes loader_.get() on to
    // its LoadScene component.
    loader_->LoadScene(kLoaderScene);
}

MainGame::~MainGame() {
    // The handler calls ShowMessage, which reaches into battle_, so it is unhooked before the
    // teardown starts.
    statusSubscription_.Reset();
    // The scenes first: their objects use the assembly's templates and the session's queue.
    loader_.reset();
    // The adapter was built from a reference to the battle and so goes before it. The battle's
    // game manager was attached to quests_, which therefore goes after it.
    adapter_.reset();
    battle_.reset();
    quests_.reset();
    // Install was given input_ and cursor_. Both are members and still exist while this body runs.
    Input::Input_Transmitting::Uninstall();
}

// --- the loader scene ------------------------------------------------------------------

void MainGame::BuildLoaderScene(Scene& s) {
    // Only fixed texts, colours and places are used here: assets_ and layout_ are still null until
    // the main scene's first stage.
    GameObject* canvas = s.CreateGameObject("Canvas");
    canvas->AddComponent<Canvas>();
    auto* title = AddWidget<Text>(*canvas, "Title", {760, 380}, {400, 90});
    title->text = "Tarnwick";
    title->fontSize = 72;
    auto* caption = AddWidget<Text>(*canvas, "Caption", {560, 600}, {800, 30});
    caption->text = "Loading the battlefield...";
    caption->fontSize = 24;
    // The frame leaves a border of 4 around the bar on each side: 560 - 4 = 556 and 650 - 4 = 646
    // for the corner, 800 + 8 = 808 and 28 + 8 = 36 for the size. Move or resize the two together.
    auto* frame = AddWidget<Image>(*canvas, "ProgressFrame", {556, 646}, {808, 36});
    frame->color = {0.05f, 0.06f, 0.08f, 0.9f};
    frame->raycastTarget = false;
    auto* bar = AddWidget<Image>(*canvas, "ProgressBar", {560, 650}, {800, 28});
    // A filled image shows the share of itself given by its fill amount, so progress changes one
    // number and not the widget's size. It starts at 0 to agree with the "0%" text.
    bar->type = Image::Type::Filled;
    bar->color = {0.35f, 0.75f, 1.0f, 1};
    bar->SetFillAmount(0);
    auto* percent = AddWidget<Text>(*canvas, "ProgressText", {1380, 648}, {120, 32});
    percent->text = "0%";
    percent->fontSize = 24;

    GameObject* loaderObject = s.CreateGameObject("Loader");
    loaderObject->SetActive(false);  // fields first, then it wakes
    auto* load = loaderObject->AddComponent<LoadScene>();
    load->progressBar = bar;
    load->progressText = percent;
    // This LoadScene gets the scene loader and the progress widgets. The one made in
    // BuildInterface gets just the cursor, since the main scene is already being built by then.
    load->sceneLoader = loader_.get();
    load->cursor = &cursor_;
    loaderObject->SetActive(true);
}

// --- the main scene, a stage per frame ----------------------------------------------------

void MainGame::LoadData(Scene&) {
    // A failure is kept as text instead of leaving the frame as an exception. Whatever comes after
    // the throwing line stays unset, so code that runs later must check fatal_ before it uses
    // these members.
    try {
        assets_ = std::make_unique<BattleAssets>();
        assets_->catalogue = BattleAssets::LoadCatalogue();
        assets_->settings = BattleSettings::Load();
        assets_->unitSettings = System::UnitTemplateSettings::Default();
        assets_->battlefield = LoadBattlefield(DefaultBattlefieldPath());
        layout_ = std::make_shared<const Menu::MenuLayout>(Menu::MenuLayout::Load());
        // The progression data is resolved against the catalogue loaded above, and the quest
        // catalogue is then made from the progression's quests. These lines cannot be swapped.
        progression_ = ProgressionAssets::Load(*assets_->catalogue);
        quests_ = std::make_unique<Scriptables_Questions>(progression_->quests);
        messages_.textMessages = Scriptables_Text_Message::LoadFile(Scriptables_Text_Message::DefaultPath());
    } catch (const std::exception& e) {
        fatal_ = e.what();
    }
}

void MainGame::LoadNavigation(Scene&) {
    // After a failed LoadData, assets_ may be null or half filled, so it is not touched. The first
    // error also stays the one reported.
    if (!fatal_.empty()) return;
    try {
        assets_->navMesh = NavMesh::Build(assets_->battlefield);
    } catch (const std::exception& e) {
        fatal_ = e.what();
    }
}

void MainGame::BuildBattle(Scene& s) {
    if (!fatal_.empty()) return;
    // The game manager installs the input actions on its creation and
    // switches them with its own enabled state.
    Input::Input_Transmitting::Install(input_, cursor_);
    // The options let the battle be built inside the loader's main scene with the seed of this
    // run.
    BattleScene::Options o;
    o.seed = options_.seed;
    o.scene = &s;
    o.screenMachine = true;
    // The battle scene passes its game manager to this function, and the manager then holds
    // pointers to cursor_ and messages_ and is attached to quests_. All three must outlive
    // battle_; the member order and the destructor see to that.
    o.configureGameManager = [this](GameManager& gm) {
        session_->Configure(gm);
        gm.cursor = &cursor_;
        gm.inputActionsEnabled = [](bool on) {
            if (on) Input::Input_Transmitting::Enable();
            else Input::Input_Transmitting::Disable();
        };
        gm.inputDeviceChange = &Input::Input_Transmitting::deviceChange;
        gm.textMessage = &messages_;
        progression_->Attach(gm, *quests_);
    };
    battle_ = std::make_unique<BattleScene>(*assets_, o);
    // The adapter and the cameras both read from battle_, so they follow its creation. From here
    // on, a set battle_ also means a set adapter_, which Probe relies on for "gold".
    adapter_ = std::make_unique<BattleAdapter>(*battle_, *assets_->catalogue);
    AttachBattleCameras(s);
}

void MainGame::AttachBattleCameras(Scene& s) {
    SceneManager& sm = battle_->sceneManager();
    const BattleSettings& settings = assets_->settings;
    GameManager* gm = &battle_->gameManager();
    // Camera i belongs to base i. The loop ends with the shorter list, so a camera without a base
    // gets no controller, and an empty slot is skipped without shifting the pairs after it.
    for (std::size_t i = 0; i < sm.cameraObjects.size() && i < settings.bases.size(); ++i) {
        GameObject* cam = sm.cameraObjects[i].get();
        if (!cam) continue;
        // Each side's camera moves in a frame at its own end of the field,
        // turned towards the enemy, so that one set of limits serves both.
        const Vec3 world = cam->transform().position();
        const Quat rotation = cam->transform().rotation();
        const auto& base = settings.bases[i];
        GameObject* space = s.CreateGameObject("CameraSpace_" + std::to_string(i));
        const Quat facing = Quat::Euler(0, base.yaw, 0);
        // The frame's origin lies 25 units behind the base as that side looks at the field. With
        // yaw 0 a base at z = -40 gives z = -65; any other yaw turns the offset along with the
        // frame.
        space->transform().SetPositionAndRotation(base.position + facing * Vec3{0, 0, -25}, facing);
        cam->transform().SetParent(&space->transform(), false);
        // The world pose read before the parenting is written back after it. The camera thus stays
        // where the battle scene put it, while its local coordinates now count from the side's
        // frame.
        cam->transform().SetPositionAndRotation(world, rotation);
        auto* controller = cam->AddComponent<Controller::System_Camera_Controller>();
        // The function captures the manager and asks for thisUser at each call, so the controller
        // follows whichever user the manager holds at that moment.
        controller->gameManager = [gm] { return gm->thisUser.get(); };
        controller->limitHeightsCamera = {6, 50};
        controller->limitAngleCamera = {15, 75};
        controller->limitPositionAxisX = {-45, 45};
        controller->limitPositionAxisZ = 125;
        controller->limitAxisY = 0.2f;
    }
}

void MainGame::BuildInterface(Scene& s) {
    if (!fatal_.empty()) return;
    GameManager& gm = battle_->gameManager();
    GameObject* canvas = s.CreateGameObject("Canvas");
    // The menu frame's windows (messages, exit) stand over the account screens.
    canvas->AddComponent<Canvas>()->sortingOrder = AccountService::kCanvasOrder + 10;
    // Set before BuildMenus, which hangs the menu frame under this transform.
    gm.canvasTransform = &canvas->transform();

    // Shown by the game manager while the profile loads.
    GameObject* waiting = s.CreateGameObject("WaitingProgress", &canvas->transform());
    auto* waitingText = AddWidget<Text>(*waiting, "Text", {760, 1000}, {400, 34});
    waitingText->text = "Loading your profile...";
    waitingText->fontSize = 24;
    waiting->SetActive(false);
    gm.waitingProgress = waiting;

    // The function captures the local canvas pointer by reference, so it may run only during
    // Attach. The keepSession function set inside it captures just this object and can be called
    // later.
    session_->Attach(s, gm, [this, &canvas](AccountService& service) {
        service.gameScreensParent = &canvas->transform();
        service.canvas = &canvas->transform();
        // The demo needs both parts: a user name with an empty password still gives false.
        // BuildMenus removes the demo button on the opposite condition, so change the two
        // together.
        service.demoAvailable = !options_.settings.demoUserName.empty() && !options_.settings.demoUserPassword.empty();
        if (kept_) service.lastLogin = kept_->login;
        service.keepSession = [this](const AccountService::KeptSession& k) { KeepSignIn(k); };
    });
    // The service exists only after Attach. It sends one string, which is shown for both
    // languages, and the subscription is kept in a member so that the destructor can end it first.
    statusSubscription_ =
        session_->service()->OnStatusMessage.Subscribe([this](const std::string& message) {
            ShowMessage({"Account", "Аккаунт"}, {message, message});
        });
    BuildMenus(s);

    // The main scene's loader brings up the sign-in screen; once it is up the
    // loader retires and the first screen of this start is chosen.
    GameObject* loaderObject = s.CreateGameObject("Loader");
    // Kept inactive until the cursor is set, so that the component does not wake without it.
    loaderObject->SetActive(false);
    auto* load = loaderObject->AddComponent<LoadScene>();
    load->cursor = &cursor_;
    loaderObject->SetActive(true);
    // The step below runs in later frames, when the object may be gone. The Ref is asked again at
    // that time, where a plain pointer could dangle.
    Ref<GameObject> loaderRef = loaderObject;
    auto* hook = s.CreateGameObject("FirstScreen")->AddComponent<FrameHook>();
    hook->step = [this, loaderRef] {
        // True means "run me again next frame". The hook goes on waiting while the menu state is
        // not Authorization or the service has no screen up, because a first screen chosen earlier
        // would come before the sign-in screen.
        if (Constants::menuState != MenuState::Authorization || !session_->service()->screen()) return true;
        if (GameObject* l = loaderRef.get()) l->SetActive(false);
        // OpenFirstScreen answers true once it has nothing left to do. Negated, that ends the
        // hook.
        return !OpenFirstScreen();
    };
}

void MainGame::BuildMenus(Scene& s) {
    GameManager& gm = battle_->gameManager();
    GameObject* frame = s.Instantiate(Menu::MakeMenuFramePrefab(layout_), {}, {}, gm.canvasTransform);
    // Without the demo account's credentials its control would do nothing.
    if (auto* buttons = frame->GetComponent<Menu::Menu_Buttons>();
        buttons && (options_.settings.demoUserName.empty() || options_.settings.demoUserPassword.empty()))
        if (GameObject* demo = buttons->demoUserButton.get()) s.Destroy(demo);
    // The showcase displays the unit prefab registered under the unit settings' name. If the scene
    // has none, the showcase is left out and the menus are still built.
    if (const Prefab* unit = s.prefabs.Get(assets_->unitSettings.name)) Menu::BuildShowcase(s, *layout_, *unit);
    s.prefabs.Register(Menu::MakeMainMenuPrefab(layout_, *assets_->catalogue));
    Menu::AddQuestsScreens(s, {quests_.get(), &progression_->items, &progression_->quests, nullptr});
    // The battle HUD, as the screen machine opens it: its controls tell the
    // camera when the pointer is over them, and the reward panel's button
    // goes back to the main menu (the scene has been reset by the battle's end).
    if (const Prefab* hud = s.prefabs.Get("GameMenu")) {
        // A copy, because the registration below uses the same name and may replace the entry that
        // hud points to. The wrapper runs the copied build first and then adds to the objects it
        // made.
        Prefab inner = *hud;
        s.prefabs.Register({inner.name, [inner](GameObject& root) {
                                inner.build(root);
                                UI::AddPointerTracking(root);
                                Transform* reward = root.transform().Find("RewardPanel");
                                Transform* close = reward ? reward->Find("Continue") : nullptr;
                                auto* button = close ? close->gameObject().GetComponent<Button>() : nullptr;
                                // A missing panel, a missing "Continue" or one without a button
                                // all end here. Such a HUD still works with pointer tracking, just
                                // without the way back to the main menu.
                                if (!button) return;
                                auto* main = close->gameObject().AddComponent<UI::UI_Button_Main>();
                                Ref<UI::UI_Button_Main> ref = main;
                                // The subscription sits on the button's own object and ends with
                                // it. The handler goes through a Ref, so a click that finds the
                                // component gone does nothing.
                                close->gameObject().AddComponent<Bindings>()->subscriptions.Add(button->onClick.Subscribe([ref] {
                                    if (auto* m = ref.get()) m->OnNextScene(static_cast<std::int32_t>(MenuState::Main));
                                }));
                            }});
    }
}

void MainGame::ShowMessage(const LanguageTexts& title, const LanguageTexts& text) {
    // The window belongs to the battle's game manager, so a message that comes before the battle
    // stage is finished is dropped.
    if (!battle_) return;
    Text_Message m;
    m.nameMessage = title;
    m.message = text;
    battle_->gameManager().SetTextMessage(m);
}

// Chooses between three starts. A kept sign-in with a token is resumed; a kept one without a token
// stays on the sign-in screen, where its login was set as lastLogin; with none kept, registration
// opens. Later calls change nothing and answer true.
bool MainGame::OpenFirstScreen() {
    AccountService* service = session_->service();
    if (!service || firstScreenOpened_) return true;
    firstScreenOpened_ = true;
    if (kept_ && !kept_->token.empty()) {
        AccountService::KeptSession k{kept_->login, kept_->accountId, kept_->nickname, kept_->token};
        service->ResumeSession(k);
    } else if (!kept_) {
        // Nobody has signed in here yet.
        service->SetState(AccountMenuState::Registration);
    }
    return true;
}

// Called by the account service through keepSession. The store key is written with the account so
// that the constructor can reject the file when another store is used.
void MainGame::KeepSignIn(const AccountService::KeptSession& k) {
    KeptSignIn file;
    file.store = options_.storeKey;
    file.login = k.login;
    file.accountId = k.accountId;
    file.nickname = k.nickname;
    file.token = k.token;
    std::string error;
    // A failed save is logged and play goes on. kept_ is updated either way, so this run knows the
    // sign-in even if the next start will not find it.
    if (!file.Save(options_.keptSignInPath, &error)) Log::Error("the sign-in cannot be kept: " + error);
    kept_ = file;
}

// --- frames --------------------------------------------------------------------------------

Scene* MainGame::Step(float frameTime) {
    // The loader steps before current() is read, so a scene that becomes current in this step is
    // returned in the same frame.
    loader_->Step(frameTime);
    return loader_->current();
}

Render::SceneAdapter* MainGame::adapter() {
    Scene* current = loader_->current();
    // In the main scene this is still null until the battle stage has made the adapter, and stays
    // null after a failed load. Callers must check it every frame.
    return current && current->buildIndex == kMainScene ? adapter_.get() : nullptr;
}

const Battlefield* MainGame::battlefield() const {
    Scene* current = loader_->current();
    // The pointer leads into assets_, so it must not be kept longer than this object.
    return current && current->buildIndex == kMainScene && assets_ ? &assets_->battlefield : nullptr;
}

void MainGame::RequestClose() {
    // Repeated close requests are ignored, so the waiting time counts from the first one and
    // cannot be extended.
    if (closing_) return;
    closing_ = true;
    // The steady clock is used because a change of the system time must neither shorten nor
    // stretch the wait.
    closingSince_ = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    // Without a battle there is no profile to save. The service is not asked, and Finished lets
    // the game end at once.
    if (AccountService* service = session_->service(); service && battle_) service->RequestClose();
}

bool MainGame::Finished() const {
    if (!fatal_.empty()) return true;
    if (!closing_ && !session_->quitRequested()) return false;
    // Still loading: nothing to save.
    if (!battle_) return true;
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    // The limit applies to the window's close alone. If that came at second 100, 108 is still
    // within the wait and 108.1 ends it. A quit requested without a window close has no limit and
    // waits until the session is idle.
    const bool waitedEnough = closing_ && now - closingSince_ > kCloseWaitSeconds;
    // The last save and the token's revocation reach the store first.
    return waitedEnough || (session_->quitRequested() && session_->Idle());
}

// The names above the battle check are answered at any time, the others only once the battle
// exists. While loading, "quality" gives "-1" and "gold" gives no value, the same result as an
// unknown name.
std::optional<std::string> MainGame::Probe(const std::string& name) {
    if (name == "menuState") return std::string(MenuStateName(Constants::menuState));
    if (name == "typeMenuState") return std::to_string(static_cast<int>(Constants::typeMenuState));
    if (name == "signedIn") return std::string(session_->service() && session_->service()->signedIn() ? "true" : "false");
    if (name == "quality") return std::to_string(battle_ ? battle_->gameManager().thisUser->GetGraphicsValue() : -1);
    if (!battle_) return std::nullopt;
    GameManager& gm = battle_->gameManager();
    if (name == "userReady") return std::string(gm.isReadyUser ? "true" : "false");
    if (name == "battle") return std::string(battle_->sceneManager().startGame ? "running" : "idle");
    if (name == "gold") return FormatFloat(adapter_->PlayerGold());
    if (name == "volume") return FormatFloat(gm.thisUser->GetVolumeGameValue());
    if (name == "showcase") {
        // The showcase camera's picture: its size follows the graphics level.
        GameObject* o = battle_->scene().Find("CameraRenderObject");
        auto* c = o ? o->GetComponent<Camera>() : nullptr;
        if (!c || c->targetTexture.name.empty()) return std::string("none");
        return std::to_string(c->targetTexture.width) + "x" + std::to_string(c->targetTexture.height);
    }
    if (name == "timeScale") return FormatFloat(battle_->scene().time.timeScale);
    if (name == "camera") {
        // The shown battle camera's place, to the metre.
        for (auto& c : battle_->sceneManager().cameraObjects)
            if (GameObject* o = c.get(); o && o->activeInHierarchy()) {
                // The first camera active in the hierarchy counts as the shown one. Halves round
                // away from zero: (-12.5, 6.4, 30.2) reads "-13,6,30".
                const Vec3 p = o->transform().position();
                return std::to_string(std::lround(p.x)) + "," + std::to_string(std::lround(p.y)) + "," +
                       std::to_string(std::lround(p.z));
            }
        return std::string("none");
    }
    return std::nullopt;
}

}  // namespace Tarnwick::App
