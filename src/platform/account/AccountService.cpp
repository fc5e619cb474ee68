/*
 * Runs sign-in, registration, the nickname and the inventory against the account store, and shows
 * the screen for each menu state. A button press starts a request; its answer updates the session
 * or inventory, sets the status text and usually calls SetState, which swaps the screen and
 * informs the game through its hooks. The status is set first because a newly built screen copies
 * it. Flags stop a second sign-in, registration or inventory refresh while one is running, and a
 * signed-out token waits until the game's own writes are done before it is revoked.
 */
#include "platform/account/AccountService.h"

#include <algorithm>
#include <limits>

#include "platform/GameObject.h"
#include "platform/Log.h"

namespace Tarnwick::Platform {

namespace {

using S = AccountMenuState;

// The own screens stand in one centred column of the 1920 x 1080 canvas, on
// a panel of their own canvas below the controls.
constexpr float kColumnX = 680, kColumnWidth = 560, kRow = 12;
const Color kPanel{0.08f, 0.10f, 0.14f, 0.92f};
const Color kCaption{0.75f, 0.80f, 0.88f, 1};
const Color kStatus{1.0f, 0.55f, 0.45f, 1};

// Places controls from top to bottom: y_ is the next free position and moves down with each
// placement, so the order of calls is the order on screen. Panel comes last, because its height is
// the distance y_ has covered by then.
class Column {
public:
    Column(GameObject& root, float top, int panelOrder = AccountService::kCanvasOrder - 1)
        : root_(root), y_(top), top_(top), panelOrder_(panelOrder) {}

    Text* Title(const char* name, const char* text) {
        auto* t = AddText(name, text, {kColumnX, y_}, {kColumnWidth, 48});
        t->fontSize = 36;
        y_ += 48 + 2 * kRow;
        return t;
    }
    InputField* Field(const char* name, const char* caption, InputField::ContentType type = InputField::ContentType::Standard) {
        auto* c = AddText((std::string(name) + "Caption").c_str(), caption, {kColumnX, y_}, {kColumnWidth, 26});
        c->color = kCaption;
        c->fontSize = 20;
        y_ += 28;
        auto* f = AddWidget<InputField>(root_, name, {kColumnX, y_}, {kColumnWidth, 46});
        // Applies to every field built here, passwords included, and is counted in code points by
        // InputField.
        f->characterLimit = 64;
        f->contentType = type;
        y_ += 46 + kRow;
        return f;
    }
    // Buttons side by side in one row, sharing the column's width.
    std::vector<Button*> Row(std::initializer_list<std::pair<const char*, const char*>> buttons, float height = 54) {
        std::vector<Button*> out;
        const float gap = 16, n = static_cast<float>(buttons.size());
        // The gaps are taken off before dividing. Two buttons get (560 - 16) / 2 = 272 each, and
        // the second starts at 680 + 272 + 16 = 968.
        const float w = (kColumnWidth - gap * (n - 1)) / n;
        float x = kColumnX;
        for (const auto& [name, label] : buttons) {
            out.push_back(AddButton(name, label, {x, y_}, {w, height}));
            x += w + gap;
        }
        y_ += height + kRow;
        return out;
    }
    Text* Status() {
        auto* t = AddText("Status", "", {kColumnX, y_}, {kColumnWidth, 28});
        t->color = kStatus;
        t->fontSize = 20;
        y_ += 28 + kRow;
        return t;
    }
    GameObject* List(const char* name, float height) {
        auto* o = root_.scene().CreateGameObject(name, &root_.transform());
        // The list draws nothing itself. ShowInventory reads this position back as the origin of
        // its rows, because widget places are canvas coordinates and not offsets from the parent.
        o->transform().localPosition = {kColumnX, y_, 0};
        y_ += height + kRow;
        return o;
    }
    // The panel behind everything placed so far.
    void Panel() {
        // Reaches 40 units beyond the column on the left, right and top, and 20 below y_. The
        // nickname popup starts at 340 and ends with y_ at 564, so its panel runs from 300 to 584.
        auto* img = AddWidget<Image>(root_, "Panel", {kColumnX - 40, top_ - 40}, {kColumnWidth + 80, y_ - top_ + 60});
        img->gameObject().AddComponent<Canvas>()->sortingOrder = panelOrder_;
        img->color = kPanel;
        img->raycastTarget = false;
    }

private:
    Text* AddText(const char* name, const char* text, Vec2 at, Vec2 size) {
        auto* t = AddWidget<Text>(root_, name, at, size);
        t->text = text;
        t->raycastTarget = false;
        return t;
    }
    Button* AddButton(const char* name, const char* label, Vec2 at, Vec2 size) {
        auto* b = AddWidget<Button>(root_, name, at, size);
        // The label sits 14 units in from both sides and is centred vertically: in a 54 high
        // button it starts 12 down. ShowRemember finds the caption through this child, so a button
        // needs its Text below it.
        auto* t = AddWidget<Text>(b->gameObject(), "Label", {at.x + 14, at.y + (size.y - 30) * 0.5f}, {size.x - 28, 30});
        t->text = label;
        t->fontSize = 22;
        t->raycastTarget = false;
        return b;
    }

    GameObject& root_;
    float y_, top_;
    int panelOrder_;
};

constexpr const char* kNicknameRefused = "This nickname is not available: choose another one";
constexpr const char* kRememberOff = "[  ] Remember me on this computer";
constexpr const char* kRememberOn = "[x] Remember me on this computer";

// A name that is already registered is left alone, so a game can supply its own version of a
// screen by registering it before Awake. The sign-in builder captures demo by value; changing
// demoAvailable after Awake does not reach it.
void RegisterOwnPrefabs(PrefabRegistry& prefabs, bool demo) {
    using Type = InputField::ContentType;
    if (!prefabs.Get(AccountService::kSignInPrefab))
        prefabs.Register({AccountService::kSignInPrefab, [demo](GameObject& root) {
                              auto* s = root.AddComponent<AccountScreen>();
                              Column c(root, 250);
                              c.Title("Title", "Sign in");
                              s->login = c.Field("Login", "Login");
                              s->password = c.Field("Password", "Password", Type::Password);
                              s->remember = c.Row({{"Remember", kRememberOff}}, 44)[0];
                              auto main = c.Row({{"SignIn", "Sign in"}, {"Registration", "Create account"}});
                              // Row returns the buttons in the order they were listed, so these
                              // indexes have to follow any change of the list.
                              s->submit = main[0];
                              s->toRegistration = main[1];
                              // The demo account is offered only when the game has its credentials.
                              if (demo) {
                                  auto more = c.Row({{"Demo", "Demo account"}, {"Close", "Quit"}}, 46);
                                  s->demo = more[0];
                                  s->close = more[1];
                              } else {
                                  // Here demo stays null, which WireScreen accepts: it subscribes
                                  // only to controls that exist.
                                  s->close = c.Row({{"Close", "Quit"}}, 46)[0];
                              }
                              s->status = c.Status();
                              c.Panel();
                          }});
    if (!prefabs.Get(AccountService::kRegistrationPrefab))
        prefabs.Register({AccountService::kRegistrationPrefab, [](GameObject& root) {
                              auto* s = root.AddComponent<AccountScreen>();
                              Column c(root, 200);
                              c.Title("Title", "Create account");
                              s->login = c.Field("Login", "Login (3 to 64 of A-Z a-z 0-9 _ - . @)");
                              s->password = c.Field("Password", "Password (at least 8 characters)", Type::Password);
                              s->nickname = c.Field("Nickname", "Nickname (shown to other players)");
                              s->remember = c.Row({{"Remember", kRememberOff}}, 44)[0];
                              auto main = c.Row({{"Register", "Create account"}, {"Back", "I have an account"}});
                              s->submit = main[0];
                              s->toSignIn = main[1];
                              s->status = c.Status();
                              c.Panel();
                          }});
    if (!prefabs.Get(AccountService::kProfilePrefab))
        prefabs.Register({AccountService::kProfilePrefab, [](GameObject& root) {
                              auto* s = root.AddComponent<AccountScreen>();
                              Column c(root, 280);
                              c.Title("Title", "Profile");
                              s->nickname = c.Field("Nickname", "Nickname");
                              auto row = c.Row({{"Save", "Save"}, {"Logout", "Log out"}, {"Back", "Back"}});
                              s->submit = row[0];
                              s->logout = row[1];
                              s->back = row[2];
                              s->status = c.Status();
                              c.Panel();
                          }});
    if (!prefabs.Get(AccountService::kInventoryPrefab))
        prefabs.Register({AccountService::kInventoryPrefab, [](GameObject& root) {
                              auto* s = root.AddComponent<AccountScreen>();
                              Column c(root, 200);
                              c.Title("Title", "Inventory");
                              // The height leaves room for exactly the number of rows at which
                              // ShowInventory stops, which keeps the Back button clear of the
                              // items.
                              s->itemList = c.List("Items", AccountService::kInventoryRows * AccountService::kItemRowHeight);
                              s->back = c.Row({{"Back", "Back"}})[0];
                              s->status = c.Status();
                              c.Panel();
                          }});
    if (!prefabs.Get(AccountService::kNicknamePopupName))
        prefabs.Register({AccountService::kNicknamePopupName, [](GameObject& root) {
                              // Over the game's menu, wherever the game puts it.
                              root.AddComponent<Canvas>()->sortingOrder = AccountService::kPopupCanvasOrder;
                              auto* s = root.AddComponent<AccountScreen>();
                              Column c(root, 340, AccountService::kPopupCanvasOrder - 1);
                              c.Title("Title", "Choose a nickname");
                              s->nickname = c.Field("Nickname", "Nickname (shown to other players)");
                              s->submit = c.Row({{"Save", "Save"}})[0];
                              c.Panel();
                          }});
}

}  // namespace

AccountService::AccountService() {
    // Several states share a prefab name on purpose: SetState compares names and keeps the screen,
    // with what was typed in it, when sign-in moves to its failed state. A state without an entry,
    // such as ChangePassword, shows no screen.
    screenPrefabs = {
        {S::Authorization, kSignInPrefab},   {S::AuthorizationFailed, kSignInPrefab},
        {S::RegistrationSuccess, kSignInPrefab},
        {S::Registration, kRegistrationPrefab}, {S::RegistrationFailed, kRegistrationPrefab},
        {S::Profile, kProfilePrefab},        {S::Inventory, kInventoryPrefab},
        {S::Main, "MainMenu"},               {S::GameMenu, "GameMenu"},
        {S::Battlepass, "Battlepass"},       {S::Statistic, "Statistic"},
        {S::UpdateGame, "UpdateGame"},
    };
}

AccountService::~AccountService() = default;

// Decides where SetState puts a screen: own ones go under root_, which carries their canvas, and
// the others under gameScreensParent. The nickname popup is not listed because ShowNicknamePopup
// chooses its parent itself.
bool AccountService::OwnPrefab(const std::string& name) const {
    return name == kSignInPrefab || name == kRegistrationPrefab || name == kProfilePrefab ||
           name == kInventoryPrefab;
}

void AccountService::Awake() {
    RegisterOwnPrefabs(scene().prefabs, demoAvailable);
    auto* r = scene().CreateGameObject(kRootName, &transform());
    r->AddComponent<Canvas>()->sortingOrder = kCanvasOrder;
    root_ = r;
    if (completions && !storeUrl.empty()) {
        requests_ = std::make_unique<AccountRequestQueue>(storeUrl, *completions);
    } else {
        // The service still runs without a queue: Request then answers each call with an error,
        // which the screens show as their status.
        Log::Error("AccountService: no store address or completion queue; sign-in is unavailable");
    }
    if (!hooks) return;
    hooks->SetActiveCompanents(true);
    // Connecting comes after the prefabs, the root and the queue are set up, because from here on
    // the game's events can reach handlers that build screens and send requests.
    hooks->Connect(*this);
    connected_ = true;
}

void AccountService::OnDestroy() {
    // Disconnecting first keeps the game from calling into a service that is being taken apart.
    if (hooks && connected_) hooks->Disconnect();
    connected_ = false;
    screenSubscriptions_.Clear();
    popupSubscriptions_.Clear();
    // A token still waiting is revoked now, blocking briefly: leaving it valid
    // until it expires is the worse outcome.
    if (!revokeToken_.empty() && !storeUrl.empty()) {
        // A direct client makes the call on this thread, since the queue is dropped just below and
        // could not deliver an answer any more.
        AccountStoreClient client(storeUrl, std::chrono::milliseconds(2000));
        client.Logout(revokeToken_);
        revokeToken_.clear();
    }
    requests_.reset();
}

void AccountService::FixedUpdate() {
    if (!hooks) return;
    if (auto* r = root_.get()) {
        // The game has the last word on visibility. SetState only asks for it through a hook; this
        // reads the outcome back and touches the root only when it differs.
        const bool active = hooks->IsActiveXsolla();
        if (r->activeSelf() != active) r->SetActive(active);
    }
}

void AccountService::Update() {
    RevokeIfIdle();
    // The time is stamped when a refresh starts, not when it succeeds, so a failed one is repeated
    // after the full interval instead of on the next frame.
    if (session_ && !inventoryInFlight_ &&
        scene().time.unscaledTime - lastInventoryRefresh_ >= static_cast<double>(inventoryRefreshSeconds))
        RefreshInventory();
}

void AccountService::LateUpdate() {
    if (!hooks || !hooks->IsAuth()) return;
    // Compares with the count the game holds, so the hook is called only on a difference, and a
    // count changed on the game's side is set again too.
    const std::int32_t sum = InventoryCount();
    if (sum != hooks->UserItemCount()) hooks->SetUserItemCount(sum);
}

std::int32_t AccountService::InventoryCount() const {
    // Summed in 64 bits and capped afterwards, so large stacks cannot wrap to a negative count:
    // two items of 2147483647 give 2147483647.
    long long sum = 0;
    for (const auto& item : inventory_) sum += item.quantity;
    return static_cast<std::int32_t>(std::min<long long>(sum, std::numeric_limits<std::int32_t>::max()));
}

const std::string& AccountService::accountId() const {
    // Gives the returned reference something to point to while signed out. When signed in it
    // points into the session, so a caller that may end the session has to copy the string first.
    static const std::string none;
    return session_ ? session_->accountId : none;
}

const std::string& AccountService::nickname() const {
    static const std::string none;
    return session_ ? session_->nickname : none;
}

// Keeps the text as well as showing it, because the screen may be replaced right afterwards and
// the new one is filled from status_. Passing false for refusal shows the text without raising
// OnStatusMessage.
void AccountService::SetStatus(std::string text, bool refusal) {
    status_ = std::move(text);
    if (auto* o = screen_.get())
        if (auto* s = o->GetComponent<AccountScreen>())
            if (auto* t = s->status.get()) t->text = status_;
    if (refusal && !status_.empty()) OnStatusMessage.Raise(status_);
}

void AccountService::SetRememberMe(bool remember) {
    rememberMe_ = remember;
    if (auto* o = screen_.get())
        if (auto* s = o->GetComponent<AccountScreen>()) ShowRemember(*s);
}

void AccountService::ShowRemember(AccountScreen& screen) {
    if (auto* b = screen.remember.get())
        if (auto* label = b->gameObject().GetComponentInChildren<Text>()) label->text = rememberMe_ ? kRememberOn : kRememberOff;
}

// Without the token just the login is kept, which ResumeSession will not accept as a session. That
// is how signing out forgets a session but not the name.
void AccountService::Keep(const Session& session, bool withToken) {
    if (!keepSession) return;
    KeptSession k;
    k.login = session.login;
    if (withToken) {
        k.accountId = session.accountId;
        k.nickname = session.nickname;
        k.token = session.token;
    }
    keepSession(k);
}

void AccountService::ApplyLayout(GameObject& object) const {
    // Touch screens get larger type so that the controls stay usable.
    if (!hooks || !hooks->MobilePlatform()) return;
    // Multiplying before dividing keeps the half: 20 * 3 / 2 is 30. A second pass over the same
    // object would enlarge again, to 45, so callers apply this once to each new instance.
    for (auto* t : object.GetComponentsInChildren<Text>(true)) t->fontSize = t->fontSize * 3 / 2;
}

// Moves to a state and replaces the screen only if the prefab differs. A kept screen is neither
// laid out nor wired again, as that would enlarge its text twice and double its subscriptions. The
// hooks come last, so a game that reacts to them finds the new state and screen in place.
void AccountService::SetState(AccountMenuState next) {
    std::string prefab;
    if (auto it = screenPrefabs.find(next); it != screenPrefabs.end()) prefab = it->second;
    // screen_ is tested too, so a screen that was destroyed elsewhere is built again even when the
    // state's prefab is unchanged.
    const bool keep = hasState_ && screen_ && prefab == screenPrefab_;
    if (!keep) {
        // This is often reached from a click on the very screen being replaced, so a handler must
        // not count on its screen after calling SetState.
        screenSubscriptions_.Clear();
        itemSubscriptions_.Clear();
        if (auto* old = screen_.get()) scene().Destroy(old);
        screen_.reset();
        screenPrefab_.clear();
        if (!prefab.empty()) {
            if (scene().prefabs.Get(prefab)) {
                Transform* parent = OwnPrefab(prefab) ? (root_ ? &root_->transform() : nullptr) : gameScreensParent;
                screen_ = scene().Instantiate(prefab, {}, {}, parent);
                screenPrefab_ = prefab;
            } else {
                Log::Debug("AccountService: no prefab '" + prefab + "' for screen " +
                           std::to_string(static_cast<int>(next)));
            }
        }
    }
    state_ = next;
    hasState_ = true;
    if (auto* o = screen_.get()) {
        if (!keep) ApplyLayout(*o);
        if (auto* s = o->GetComponent<AccountScreen>()) {
            if (!keep) WireScreen(*s);
            if (auto* t = s->status.get()) t->text = status_;
        }
    }
    if (next == S::Inventory) {
        // Shows the items already known at once; the refresh redraws the list when the store
        // answers.
        ShowInventory();
        RefreshInventory();
    }
    if (hooks) {
        hooks->SetMenuState(next, false);
        // GameMenu is the one state for which the service asks to have its own root hidden.
        hooks->SetActiveXsolla(next != S::GameMenu);
    }
}

// Connects a newly built screen. Actions that differ are chosen by prefab name, the shared ones by
// whether the control exists. Handlers hold a Ref and look the screen up again on each event, so
// one that has gone is skipped. The subscriptions go into screenSubscriptions_, which SetState
// clears before it builds the next screen.
void AccountService::WireScreen(AccountScreen& s) {
    auto on = [this](Ref<Button>& b, std::function<void()> fn) {
        if (auto* button = b.get()) screenSubscriptions_.Add(button->onClick.Subscribe(std::move(fn)));
    };
    AccountScreen* screen = &s;
    Ref<AccountScreen> ref(screen);
    if (screenPrefab_ == kSignInPrefab) {
        on(s.submit, [this, ref] {
            // Secret() is passed because the password field's own text holds mask characters only.
            if (auto* sc = ref.get()) SignIn(sc->login ? sc->login->text() : "", sc->Secret());
        });
    } else if (screenPrefab_ == kRegistrationPrefab) {
        on(s.submit, [this, ref] {
            if (auto* sc = ref.get())
                Register(sc->login ? sc->login->text() : "", sc->Secret(), sc->nickname ? sc->nickname->text() : "");
        });
        if (auto* field = s.nickname.get())
            screenSubscriptions_.Add(field->onValueChanged.Subscribe([this, ref](const std::string& text) {
                auto* sc = ref.get();
                auto* f = sc ? sc->nickname.get() : nullptr;
                if (!f) return;
                const std::string kept = CheckRegistrationNickname(text);
                // Say why typed letters vanished, without taking the keyboard away.
                if (kept != text) {
                    // Remembered because the field may now be empty: Register can then say that
                    // the name was refused instead of asking for one.
                    nicknameRefused_ = true;
                    SetStatus(kNicknameRefused, false);
                }
                f->SetTextWithoutNotify(kept);
            }));
    } else if (screenPrefab_ == kProfilePrefab) {
        if (auto* field = s.nickname.get()) field->SetTextWithoutNotify(nickname());
        on(s.submit, [this, ref] {
            if (auto* sc = ref.get())
                if (auto* f = sc->nickname.get()) SetNickname(f->text());
        });
    }
    // Registration is left out because its handler above also rejects taken names; a second
    // handler here would filter the same text again.
    if (auto* field = s.nickname.get(); field && screenPrefab_ != kRegistrationPrefab)
        screenSubscriptions_.Add(field->onValueChanged.Subscribe([this, ref](const std::string& text) {
            if (auto* sc = ref.get())
                if (auto* f = sc->nickname.get())
                    f->SetTextWithoutNotify(hooks ? hooks->FilterNickname(text) : text);
        }));
    // Filled only while empty, so a typed login is not overwritten. After a registration lastLogin
    // holds the new name and only the password is left to enter.
    if (auto* field = s.login.get(); field && screenPrefab_ == kSignInPrefab && field->text().empty())
        field->SetTextWithoutNotify(lastLogin);
    ShowRemember(s);
    on(s.remember, [this] { SetRememberMe(!rememberMe_); });
    on(s.toRegistration, [this] { SetState(S::Registration); });
    on(s.toSignIn, [this] { SetState(S::Authorization); });
    on(s.demo, [this] { PressDemo(); });
    on(s.logout, [this] { LogOut(); });
    on(s.close, [this] { RequestClose(); });
    on(s.back, [this] { SetState(S::Main); });
    on(s.inventory, [this] { SetState(S::Inventory); });
}

void AccountService::ShowInventory() {
    auto* o = screen_.get();
    auto* s = o ? o->GetComponent<AccountScreen>() : nullptr;
    auto* list = s ? s->itemList.get() : nullptr;
    if (!list) return;
    // These subscriptions belong to the old rows' buttons, so they go together with the rows.
    itemSubscriptions_.Clear();
    for (Transform* child : list->transform().children()) scene().Destroy(&child->gameObject());
    const Vec3 origin = list->transform().localPosition;
    if (inventory_.empty()) AddWidget<Text>(*list, "Empty", {origin.x, origin.y}, {kColumnWidth, 30})->text = "No items yet";
    int shown = 0;
    for (const auto& item : inventory_) {
        if (shown == kInventoryRows) break;
        const float y = origin.y + kItemRowHeight * static_cast<float>(shown++);
        auto* row = scene().CreateGameObject("Item_" + item.itemId, &list->transform());
        AddWidget<Text>(*row, "Label", {origin.x, y + 8}, {kColumnWidth - 150, 30})->text =
            item.itemId + " x" + std::to_string(item.quantity);
        auto* button = AddWidget<Button>(*row, "Use", {origin.x + kColumnWidth - 130, y}, {130, kItemRowHeight - 8});
        AddWidget<Text>(button->gameObject(), "Label", {button->position.x + 14, y + 8}, {100, 30})->text = "Use";
        // A copy for the handler, because a refresh can replace inventory_ while this button is
        // still on screen.
        const std::string id = item.itemId;
        itemSubscriptions_.Add(button->onClick.Subscribe([this, id] { ConsumeItem(id, 1); }));
    }
}

// Runs job through the queue and hands its result to done. Jobs capture copies of what they need
// and not the service itself. Without a queue, done runs before this function returns, so callers
// must set their flags and members before calling; a flag set afterwards would never be cleared.
void AccountService::Request(AccountRequestQueue::Job job, std::function<void(const AccountResult&)> done) {
    if (!requests_) {
        AccountResult r;
        r.error = "store unavailable";
        done(r);
        return;
    }
    ++inFlight_;
    // The answer can arrive after the service is gone, so this is tested before the callback
    // touches a member.
    std::weak_ptr<const void> alive = LifeToken();
    requests_->Run(std::move(job), [this, alive, done = std::move(done)](const AccountResult& r) {
        if (alive.expired()) return;
        --inFlight_;
        done(r);
        // Raised after done, so that listeners see the session, inventory and state the answer led
        // to.
        OnRequestDone.Raise();
    });
}

void AccountService::SignIn(const std::string& login, const std::string& password) {
    // A repeated press is dropped while one sign-in is running, which also keeps pendingLogin_
    // matched to the request it belongs to.
    if (signingIn_) return;
    if (login.empty() || password.empty()) {
        SetStatus("Enter the login and the password");
        SetState(S::AuthorizationFailed);
        return;
    }
    signingIn_ = true;
    // OnSignedIn does not take the login from the answer, so it is set aside here.
    pendingLogin_ = login;
    Request([login, password](AccountStoreClient& c) { return c.Login(login, password); },
            [this](const AccountResult& r) {
                signingIn_ = false;
                if (!r.Ok()) {
                    SetStatus(r.error);
                    SetState(S::AuthorizationFailed);
                    return;
                }
                OnSignedIn(r);
            });
}

// Common end of a typed sign-in and a resumed one. The session is stored and kept before the game
// hears of it; the hooks then get the token, the id and the name before SetAuth, and the main
// screen follows. The nickname popup comes after that screen, and only when there is no name.
void AccountService::OnSignedIn(const AccountResult& r) {
    // Ending the old session can clear the token held by the game and empties the inventory, so it
    // has to happen before the new values are handed out.
    if (session_) EndSession(false);
    auto s = std::make_unique<Session>();
    s->login = pendingLogin_;
    s->accountId = r.body["accountId"].get<std::string>();
    s->token = r.body["token"].get<std::string>();
    if (auto it = r.body.find("nickname"); it != r.body.end() && it->is_string()) s->nickname = it->get<std::string>();
    // The store reports no user name apart from the login, and the login is
    // never published as a nickname; a "userName" member is honoured if sent.
    std::string userName;
    if (auto it = r.body.find("userName"); it != r.body.end() && it->is_string()) userName = it->get<std::string>();
    session_ = std::move(s);
    SetStatus("");
    inventory_.clear();
    Keep(*session_, rememberMe_);
    if (!hooks) return;
    hooks->SetAccessToken(session_->token);
    const bool useUserName = !userName.empty() && !hooks->DemoUser() && !hooks->CheckNickname(userName);
    const std::string name = useUserName ? userName : session_->nickname;
    hooks->SetUserXsollaId(session_->accountId);
    hooks->SetNewUserName(name, false);
    hooks->SetAuth(true);
    SetState(S::Main);
    if (name.empty()) ShowNicknamePopup();
    RefreshInventory();
}

void AccountService::ResumeSession(const KeptSession& kept) {
    if (signingIn_ || session_ || kept.token.empty() || kept.accountId.empty()) return;
    signingIn_ = true;
    pendingLogin_ = kept.login;
    // Asking for the items doubles as a test of the kept token: an answer without error shows that
    // it is still accepted and brings the inventory along.
    Request([token = kept.token](AccountStoreClient& c) { return c.Items(token); },
            [this, kept](const AccountResult& r) {
                signingIn_ = false;
                if (!r.Ok()) {
                    // Only a 401 answer means that the token itself was turned down, so only then
                    // is it forgotten. After a network failure or another error it stays kept for
                    // a later try.
                    if (r.transportOk && r.status == 401) {
                        Session forgotten{kept.login, "", "", ""};
                        Keep(forgotten, false);
                        SetStatus("The saved sign-in has expired: sign in again");
                    } else {
                        SetStatus(r.error);
                    }
                    SetState(S::AuthorizationFailed);
                    return;
                }
                // Has to precede OnSignedIn, which keeps the token only when this is set;
                // otherwise resuming would erase the saved session.
                rememberMe_ = true;
                AccountResult signedIn;
                signedIn.transportOk = true;
                signedIn.status = 200;
                signedIn.body = {{"accountId", kept.accountId}, {"nickname", kept.nickname}, {"token", kept.token}};
                OnSignedIn(signedIn);
                // Has to follow OnSignedIn, which empties inventory_.
                if (auto items = AccountStoreClient::ParseItems(r.body)) inventory_ = std::move(*items);
            });
}

void AccountService::PressDemo() {
    // Only tells the game; the sign-in starts in OnDemoUserData, once a name and a password are
    // handed in.
    if (hooks) hooks->OnActiveDemoUser(true);
}

// Returns the name to use, or an empty string when it is refused. The taken test runs twice
// because filtering can turn a free name into a taken one: if the filter dropped "!", then "Bob!"
// would pass the first test and "Bob" could fail the second.
std::string AccountService::CheckRegistrationNickname(const std::string& text) const {
    if (!hooks) return text;
    if (hooks->NicknameTaken(text)) return "";
    std::string filtered = hooks->FilterNickname(text);
    if (hooks->NicknameTaken(filtered)) return "";
    return filtered;
}

void AccountService::Register(const std::string& login, const std::string& password, const std::string& nick) {
    if (registering_) return;
    const std::string checked = CheckRegistrationNickname(nick);
    if (checked.empty()) {
        SetStatus(nick.empty() && !nicknameRefused_ ? "Enter a nickname" : kNicknameRefused);
        SetState(S::RegistrationFailed);
        return;
    }
    nicknameRefused_ = false;
    registering_ = true;
    Request([login, password, checked](AccountStoreClient& c) { return c.Register(login, password, checked); },
            [this, login](const AccountResult& r) {
                registering_ = false;
                if (!r.Ok()) {
                    SetStatus(r.error);
                    SetState(S::RegistrationFailed);
                    return;
                }
                // Registering does not sign in. This is set before SetState because the sign-in
                // screen built there reads it for its login field.
                lastLogin = login;
                SetStatus("Account created: sign in", false);
                SetState(S::RegistrationSuccess);
            });
}

// Serves both the profile's Save and the popup's. A name that filters down to nothing changes
// nothing and leaves the popup open for another try; an accepted one goes into the session and to
// the game, and closes the popup.
void AccountService::SetNickname(const std::string& newNickname) {
    if (!session_ || !hooks) return;
    const std::string name = hooks->FilterNickname(newNickname);
    if (name.empty()) {
        SetStatus(kNicknameRefused);
        return;
    }
    session_->nickname = name;
    hooks->SetNewUserName(name, false);
    popupSubscriptions_.Clear();
    if (auto* p = popup_.get()) scene().Destroy(p);
    popup_.reset();
}

// Shows at most one popup. Its subscriptions are kept apart from the screen's because it can stay
// open across a change of screen, when SetState clears the screen's own.
void AccountService::ShowNicknamePopup() {
    if (popup_ || !scene().prefabs.Get(kNicknamePopupName)) return;
    Transform* parent = canvas ? canvas : (root_ ? &root_->transform() : nullptr);
    auto* p = scene().Instantiate(kNicknamePopupName, {}, {}, parent);
    // The game looks for the popup by this exact name.
    p->name = kNicknamePopupName;
    popup_ = p;
    ApplyLayout(*p);
    if (auto* s = p->GetComponent<AccountScreen>()) {
        Ref<AccountScreen> ref(s);
        if (auto* b = s->submit.get())
            popupSubscriptions_.Add(b->onClick.Subscribe([this, ref] {
                if (auto* sc = ref.get())
                    if (auto* f = sc->nickname.get()) SetNickname(f->text());
            }));
        if (auto* f = s->nickname.get())
            popupSubscriptions_.Add(f->onValueChanged.Subscribe([this, ref](const std::string& text) {
                if (auto* sc = ref.get())
                    if (auto* field = sc->nickname.get())
                        field->SetTextWithoutNotify(hooks ? hooks->FilterNickname(text) : text);
            }));
    }
}

void AccountService::LogOut() {
    if (!hooks) return;
    hooks->SetAuth(false);
    // Saving comes before EndSession, while the game still has its token. EndSession then holds
    // the revocation back until those writes are done or the wait runs out.
    hooks->SaveData(true, false);
    EndSession(true);
}

void AccountService::RequestClose() {
    if (!hooks) return;
    if (hooks->IsAuth()) {
        // Here the request to exit goes along with the save, so the game can finish writing; Quit
        // is called directly only when nobody is signed in.
        hooks->SaveData(true, true);
        hooks->SetAuth(false);
        // A remembered session outlives the run: its token stays valid and kept.
        if (rememberMe_ && session_) {
            // Resetting directly bypasses EndSession, which would overwrite the kept session
            // without its token and line the token up for revocation.
            session_.reset();
            inventory_.clear();
        } else {
            EndSession(false);
        }
    } else {
        hooks->Quit();
    }
}

// Closes the session on this side at once but only sets its token aside, since the game may still
// be writing with it. Callers that go elsewhere themselves pass false: OnSignedIn opens the main
// screen next, and RequestClose is leaving.
void AccountService::EndSession(bool showSignIn) {
    if (!session_) return;
    // A token not yet revoked is revoked now; only the newest one waits for
    // the game's writes.
    if (!revokeToken_.empty())
        Request([t = revokeToken_](AccountStoreClient& c) { return c.Logout(t); }, [](const AccountResult&) {});
    revokeToken_ = session_->token;
    revokeSince_ = scene().time.unscaledTime;
    // Rewrites the kept data with the login alone, because the token will not be usable for much
    // longer.
    Keep(*session_, false);
    session_.reset();
    inventory_.clear();
    popupSubscriptions_.Clear();
    if (auto* p = popup_.get()) scene().Destroy(p);
    popup_.reset();
    SetStatus("");
    if (showSignIn) SetState(S::Authorization);
    // Revokes within this call when nothing is being written; otherwise Update tries again on
    // later frames.
    RevokeIfIdle();
}

void AccountService::RevokeIfIdle() {
    if (revokeToken_.empty()) return;
    // Without a storeWritesIdle callback there is nothing to wait for, and the token counts as
    // idle.
    const bool idle = !storeWritesIdle || storeWritesIdle();
    // Puts an upper limit on the wait, so a write that never finishes cannot hold the token back
    // for good. With a wait of 10 seconds, a token set aside at 100 is revoked from 110 on.
    const bool waitedEnough =
        scene().time.unscaledTime - revokeSince_ >= static_cast<double>(tokenRevokeWaitSeconds);
    if (!idle && !waitedEnough) return;
    std::string token = std::move(revokeToken_);
    // A moved-from string has no guaranteed content, and an empty revokeToken_ is what marks that
    // nothing is waiting. It is emptied before the request so that a later call does not revoke
    // the same token twice.
    revokeToken_.clear();
    // If somebody has signed in meanwhile, the game already holds the new token, which must not be
    // wiped.
    if (!session_ && hooks) hooks->SetAccessToken("");
    Request([token](AccountStoreClient& c) { return c.Logout(token); }, [](const AccountResult&) {});
}

void AccountService::RefreshInventory() {
    if (!session_ || inventoryInFlight_) return;
    inventoryInFlight_ = true;
    lastInventoryRefresh_ = scene().time.unscaledTime;
    const std::string account = session_->accountId;
    Request([token = session_->token](AccountStoreClient& c) { return c.Items(token); },
            [this, account](const AccountResult& r) {
                // Cleared before the early returns below, or a single failed or outdated answer
                // would block later refreshes.
                inventoryInFlight_ = false;
                // An answer for an account that has signed out meanwhile is dropped.
                if (!session_ || session_->accountId != account || !r.Ok()) return;
                if (auto items = AccountStoreClient::ParseItems(r.body)) {
                    inventory_ = std::move(*items);
                    if (state_ == S::Inventory) ShowInventory();
                }
            });
}

// Changes the inventory only once the store has confirmed, and uses the count it reports instead
// of subtracting here, so the two do not drift apart. If the account has changed by then, the
// answer is ignored.
void AccountService::ConsumeItem(const std::string& itemId, std::int32_t quantity) {
    if (!session_ || quantity <= 0) return;
    const std::string account = session_->accountId;
    Request([token = session_->token, itemId, quantity](AccountStoreClient& c) {
                return c.Consume(token, itemId, quantity);
            },
            [this, account, itemId, quantity](const AccountResult& r) {
                if (!session_ || session_->accountId != account) return;
                if (!r.Ok()) {
                    SetStatus(r.error);
                    // Loads the list again after a refusal, so that the counts shown come from the
                    // store.
                    RefreshInventory();
                    return;
                }
                // An answer without an integer quantity counts as none left and removes the item.
                // Reported values are limited first: -3 becomes 0, and 5000000000 becomes
                // 2147483647.
                std::int32_t left = 0;
                if (r.body.is_object() && r.body.contains("quantity") && r.body["quantity"].is_number_integer())
                    left = static_cast<std::int32_t>(std::clamp<long long>(
                        r.body["quantity"].get<long long>(), 0, std::numeric_limits<std::int32_t>::max()));
                // Looked up only now, by id, because a refresh may have replaced the list while
                // the request was running. That is also why the item can be absent although some
                // are left.
                auto it = std::find_if(inventory_.begin(), inventory_.end(),
                                       [&](const AccountItem& i) { return i.itemId == itemId; });
                if (left == 0) {
                    if (it != inventory_.end()) inventory_.erase(it);
                } else if (it != inventory_.end()) {
                    it->quantity = left;
                } else {
                    inventory_.push_back({itemId, left});
                }
                if (state_ == S::Inventory) ShowInventory();
                if (hooks) hooks->UsedItem(itemId, quantity);
            });
}

void AccountService::OnInstallMenu(bool install) {
    // SetState passes false for install to the game, so a change made by the service does not
    // start another round if it is forwarded here.
    if (!install || !hooks) return;
    SetState(hooks->MenuState());
}

void AccountService::OnDemoUserData(const std::string& name, const std::string& password) {
    if (name.empty() || password.empty()) return;
    SignIn(name, password);
}

void AccountService::OnSaveDataUser(bool save, bool /*exit*/) {
    // Only the demo user's session ends with a save; an ordinary one goes on.
    if (hooks && hooks->DemoUser() && save) EndSession(true);
}

void AccountService::OnEnterInput(bool value) {
    if (!value) return;
    auto* r = root_.get();
    auto* o = screen_.get();
    if (!r || !r->activeInHierarchy() || !o) return;
    auto& events = EventSystem::Of(scene());
    // The selection may be an input field or nothing at all. The cast then gives null and the
    // screen's submit button is pressed, so Enter in the password field signs in.
    if (auto* selected = dynamic_cast<Button*>(events.currentSelectedGameObject.get())) {
        // Climbs from the selected button to see whether it belongs to the current screen. A
        // button selected elsewhere does not count, and submit is used instead.
        for (const Transform* t = &selected->transform(); t; t = t->parent())
            if (&t->gameObject() == o) {
                selected->Click();
                // Returns even if Click refused, so that a disabled selected button does not cause
                // submit to be pressed in its place.
                return;
            }
    }
    if (auto* s = o->GetComponent<AccountScreen>())
        if (auto* b = s->submit.get()) b->Click();
}

}  // namespace Tarnwick::Platform
