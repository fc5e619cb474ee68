#include "platform/account/AccountService.h"

#include <algorithm>
#include <limits>

#include "platform/GameObject.h"
#include "platform/Log.h"

namespace Tarnwick::Platform {

namespace {

using S = AccountMenuState;

InputField* AddField(GameObject& parent, const char* name) {
    auto* o = parent.scene().CreateGameObject(name, &parent.transform());
    return o->AddComponent<InputField>();
}
Button* AddButton(GameObject& parent, const char* name, const char* label) {
    auto* o = parent.scene().CreateGameObject(name, &parent.transform());
    auto* b = o->AddComponent<Button>();
    auto* t = parent.scene().CreateGameObject("Label", &o->transform());
    t->AddComponent<Text>()->text = label;
    return b;
}
Text* AddText(GameObject& parent, const char* name, const char* text = "") {
    auto* o = parent.scene().CreateGameObject(name, &parent.transform());
    auto* t = o->AddComponent<Text>();
    t->text = text;
    return t;
}

void RegisterOwnPrefabs(PrefabRegistry& prefabs) {
    if (!prefabs.Get(AccountService::kSignInPrefab))
        prefabs.Register({AccountService::kSignInPrefab, [](GameObject& root) {
                              auto* s = root.AddComponent<AccountScreen>();
                              AddText(root, "Title", "Sign in");
                              s->login = AddField(root, "Login");
                              s->password = AddField(root, "Password");
                              s->submit = AddButton(root, "SignIn", "Sign in");
                              s->toRegistration = AddButton(root, "Registration", "Create account");
                              s->demo = AddButton(root, "Demo", "Demo");
                              s->close = AddButton(root, "Close", "Quit");
                              s->status = AddText(root, "Status");
                          }});
    if (!prefabs.Get(AccountService::kRegistrationPrefab))
        prefabs.Register({AccountService::kRegistrationPrefab, [](GameObject& root) {
                              auto* s = root.AddComponent<AccountScreen>();
                              AddText(root, "Title", "Create account");
                              s->login = AddField(root, "Login");
                              s->password = AddField(root, "Password");
                              s->nickname = AddField(root, "Nickname");
                              s->submit = AddButton(root, "Register", "Create account");
                              s->toSignIn = AddButton(root, "Back", "Back");
                              s->status = AddText(root, "Status");
                          }});
    if (!prefabs.Get(AccountService::kProfilePrefab))
        prefabs.Register({AccountService::kProfilePrefab, [](GameObject& root) {
                              auto* s = root.AddComponent<AccountScreen>();
                              AddText(root, "Title", "Profile");
                              s->nickname = AddField(root, "Nickname");
                              s->submit = AddButton(root, "Save", "Save");
                              s->logout = AddButton(root, "Logout", "Log out");
                              s->back = AddButton(root, "Back", "Back");
                              s->status = AddText(root, "Status");
                          }});
    if (!prefabs.Get(AccountService::kInventoryPrefab))
        prefabs.Register({AccountService::kInventoryPrefab, [](GameObject& root) {
                              auto* s = root.AddComponent<AccountScreen>();
                              AddText(root, "Title", "Inventory");
                              s->itemList = root.scene().CreateGameObject("Items", &root.transform());
                              s->back = AddButton(root, "Back", "Back");
                              s->status = AddText(root, "Status");
                          }});
    if (!prefabs.Get(AccountService::kNicknamePopupName))
        prefabs.Register({AccountService::kNicknamePopupName, [](GameObject& root) {
                              auto* s = root.AddComponent<AccountScreen>();
                              AddText(root, "Title", "Choose a nickname");
                              s->nickname = AddField(root, "Nickname");
                              s->submit = AddButton(root, "Save", "Save");
                          }});
}

}  // namespace

AccountService::AccountService() {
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

bool AccountService::OwnPrefab(const std::string& name) const {
    return name == kSignInPrefab || name == kRegistrationPrefab || name == kProfilePrefab ||
           name == kInventoryPrefab;
}

void AccountService::Awake() {
    RegisterOwnPrefabs(scene().prefabs);
    auto* r = scene().CreateGameObject(kRootName, &transform());
    root_ = r;
    if (completions && !storeUrl.empty()) {
        requests_ = std::make_unique<AccountRequestQueue>(storeUrl, *completions);
    } else {
        Log::Error("AccountService: no store address or completion queue; sign-in is unavailable");
    }
    if (!hooks) return;
    hooks->SetActiveCompanents(true);
    hooks->Connect(*this);
    connected_ = true;
}

void AccountService::OnDestroy() {
    if (hooks && connected_) hooks->Disconnect();
    connected_ = false;
    screenSubscriptions_.Clear();
    popupSubscriptions_.Clear();
    // A token still waiting is revoked now, blocking briefly: leaving it valid
    // until it expires is the worse outcome.
    if (!revokeToken_.empty() && !storeUrl.empty()) {
        AccountStoreClient client(storeUrl, std::chrono::milliseconds(2000));
        client.Logout(revokeToken_);
        revokeToken_.clear();
    }
    requests_.reset();
}

void AccountService::FixedUpdate() {
    if (!hooks) return;
    if (auto* r = root_.get()) {
        const bool active = hooks->IsActiveXsolla();
        if (r->activeSelf() != active) r->SetActive(active);
    }
}

void AccountService::Update() {
    RevokeIfIdle();
    if (session_ && !inventoryInFlight_ &&
        scene().time.unscaledTime - lastInventoryRefresh_ >= static_cast<double>(inventoryRefreshSeconds))
        RefreshInventory();
}

void AccountService::LateUpdate() {
    if (!hooks || !hooks->IsAuth()) return;
    const std::int32_t sum = InventoryCount();
    if (sum != hooks->UserItemCount()) hooks->SetUserItemCount(sum);
}

std::int32_t AccountService::InventoryCount() const {
    long long sum = 0;
    for (const auto& item : inventory_) sum += item.quantity;
    return static_cast<std::int32_t>(std::min<long long>(sum, std::numeric_limits<std::int32_t>::max()));
}

const std::string& AccountService::accountId() const {
    static const std::string none;
    return session_ ? session_->accountId : none;
}

const std::string& AccountService::nickname() const {
    static const std::string none;
    return session_ ? session_->nickname : none;
}

void AccountService::SetStatus(std::string text) {
    status_ = std::move(text);
    if (auto* o = screen_.get())
        if (auto* s = o->GetComponent<AccountScreen>())
            if (auto* t = s->status.get()) t->text = status_;
}

void AccountService::ApplyLayout(GameObject& object) const {
    // Touch screens get larger type so that the controls stay usable.
    if (!hooks || !hooks->MobilePlatform()) return;
    for (auto* t : object.GetComponentsInChildren<Text>(true)) t->fontSize = t->fontSize * 3 / 2;
}

void AccountService::SetState(AccountMenuState next) {
    std::string prefab;
    if (auto it = screenPrefabs.find(next); it != screenPrefabs.end()) prefab = it->second;
    const bool keep = hasState_ && screen_ && prefab == screenPrefab_;
    if (!keep) {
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
        ShowInventory();
        RefreshInventory();
    }
    if (hooks) {
        hooks->SetMenuState(next, false);
        hooks->SetActiveXsolla(next != S::GameMenu);
    }
}

void AccountService::WireScreen(AccountScreen& s) {
    auto on = [this](Ref<Button>& b, std::function<void()> fn) {
        if (auto* button = b.get()) screenSubscriptions_.Add(button->onClick.Subscribe(std::move(fn)));
    };
    AccountScreen* screen = &s;
    Ref<AccountScreen> ref(screen);
    if (screenPrefab_ == kSignInPrefab) {
        on(s.submit, [this, ref] {
            if (auto* sc = ref.get()) SignIn(sc->login ? sc->login->text() : "", sc->Secret());
        });
    } else if (screenPrefab_ == kRegistrationPrefab) {
        on(s.submit, [this, ref] {
            if (auto* sc = ref.get())
                Register(sc->login ? sc->login->text() : "", sc->Secret(), sc->nickname ? sc->nickname->text() : "");
        });
        if (auto* field = s.nickname.get())
            screenSubscriptions_.Add(field->onValueChanged.Subscribe([this, ref](const std::string& text) {
                if (auto* sc = ref.get())
                    if (auto* f = sc->nickname.get()) f->SetTextWithoutNotify(CheckRegistrationNickname(text));
            }));
    } else if (screenPrefab_ == kProfilePrefab) {
        if (auto* field = s.nickname.get()) field->SetTextWithoutNotify(nickname());
        on(s.submit, [this, ref] {
            if (auto* sc = ref.get())
                if (auto* f = sc->nickname.get()) SetNickname(f->text());
        });
    }
    if (auto* field = s.nickname.get(); field && screenPrefab_ != kRegistrationPrefab)
        screenSubscriptions_.Add(field->onValueChanged.Subscribe([this, ref](const std::string& text) {
            if (auto* sc = ref.get())
                if (auto* f = sc->nickname.get())
                    f->SetTextWithoutNotify(hooks ? hooks->FilterNickname(text) : text);
        }));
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
    itemSubscriptions_.Clear();
    for (Transform* child : list->transform().children()) scene().Destroy(&child->gameObject());
    for (const auto& item : inventory_) {
        auto* row = scene().CreateGameObject("Item_" + item.itemId, &list->transform());
        auto* label = scene().CreateGameObject("Label", &row->transform());
        label->AddComponent<Text>()->text = item.itemId + " x" + std::to_string(item.quantity);
        auto* use = scene().CreateGameObject("Use", &row->transform());
        auto* button = use->AddComponent<Button>();
        const std::string id = item.itemId;
        itemSubscriptions_.Add(button->onClick.Subscribe([this, id] { ConsumeItem(id, 1); }));
    }
}

void AccountService::Request(AccountRequestQueue::Job job, std::function<void(const AccountResult&)> done) {
    if (!requests_) {
        AccountResult r;
        r.error = "store unavailable";
        done(r);
        return;
    }
    ++inFlight_;
    std::weak_ptr<const void> alive = LifeToken();
    requests_->Run(std::move(job), [this, alive, done = std::move(done)](const AccountResult& r) {
        if (alive.expired()) return;
        --inFlight_;
        done(r);
        OnRequestDone.Raise();
    });
}

void AccountService::SignIn(const std::string& login, const std::string& password) {
    if (signingIn_) return;
    if (login.empty() || password.empty()) {
        SetStatus("Enter the login and the password");
        SetState(S::AuthorizationFailed);
        return;
    }
    signingIn_ = true;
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

void AccountService::OnSignedIn(const AccountResult& r) {
    if (session_) EndSession(false);
    auto s = std::make_unique<Session>();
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

void AccountService::PressDemo() {
    if (hooks) hooks->OnActiveDemoUser(true);
}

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
        SetStatus(nick.empty() ? "Enter a nickname" : "This nickname is not available");
        SetState(S::RegistrationFailed);
        return;
    }
    registering_ = true;
    Request([login, password, checked](AccountStoreClient& c) { return c.Register(login, password, checked); },
            [this](const AccountResult& r) {
                registering_ = false;
                if (!r.Ok()) {
                    SetStatus(r.error);
                    SetState(S::RegistrationFailed);
                    return;
                }
                SetStatus("Account created; sign in");
                SetState(S::RegistrationSuccess);
            });
}

void AccountService::SetNickname(const std::string& newNickname) {
    if (!session_ || !hooks) return;
    const std::string name = hooks->FilterNickname(newNickname);
    if (name.empty()) {
        SetStatus("This nickname is not available");
        return;
    }
    session_->nickname = name;
    hooks->SetNewUserName(name, false);
    popupSubscriptions_.Clear();
    if (auto* p = popup_.get()) scene().Destroy(p);
    popup_.reset();
}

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
    hooks->SaveData(true, false);
    EndSession(true);
}

void AccountService::RequestClose() {
    if (!hooks) return;
    if (hooks->IsAuth()) {
        hooks->SaveData(true, true);
        hooks->SetAuth(false);
        EndSession(false);
    } else {
        hooks->Quit();
    }
}

void AccountService::EndSession(bool showSignIn) {
    if (!session_) return;
    // A token not yet revoked is revoked now; only the newest one waits for
    // the game's writes.
    if (!revokeToken_.empty())
        Request([t = revokeToken_](AccountStoreClient& c) { return c.Logout(t); }, [](const AccountResult&) {});
    revokeToken_ = session_->token;
    revokeSince_ = scene().time.unscaledTime;
    session_.reset();
    inventory_.clear();
    popupSubscriptions_.Clear();
    if (auto* p = popup_.get()) scene().Destroy(p);
    popup_.reset();
    SetStatus("");
    if (showSignIn) SetState(S::Authorization);
    RevokeIfIdle();
}

void AccountService::RevokeIfIdle() {
    if (revokeToken_.empty()) return;
    const bool idle = !storeWritesIdle || storeWritesIdle();
    const bool waitedEnough =
        scene().time.unscaledTime - revokeSince_ >= static_cast<double>(tokenRevokeWaitSeconds);
    if (!idle && !waitedEnough) return;
    std::string token = std::move(revokeToken_);
    revokeToken_.clear();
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
                inventoryInFlight_ = false;
                // An answer for an account that has signed out meanwhile is dropped.
                if (!session_ || session_->accountId != account || !r.Ok()) return;
                if (auto items = AccountStoreClient::ParseItems(r.body)) {
                    inventory_ = std::move(*items);
                    if (state_ == S::Inventory) ShowInventory();
                }
            });
}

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
                    RefreshInventory();
                    return;
                }
                std::int32_t left = 0;
                if (r.body.is_object() && r.body.contains("quantity") && r.body["quantity"].is_number_integer())
                    left = static_cast<std::int32_t>(std::clamp<long long>(
                        r.body["quantity"].get<long long>(), 0, std::numeric_limits<std::int32_t>::max()));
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
    if (!install || !hooks) return;
    SetState(hooks->MenuState());
}

void AccountService::OnDemoUserData(const std::string& name, const std::string& password) {
    if (name.empty() || password.empty()) return;
    SignIn(name, password);
}

void AccountService::OnSaveDataUser(bool save, bool /*exit*/) {
    if (hooks && hooks->DemoUser() && save) EndSession(true);
}

void AccountService::OnEnterInput(bool value) {
    if (!value) return;
    auto* r = root_.get();
    auto* o = screen_.get();
    if (!r || !r->activeInHierarchy() || !o) return;
    auto& events = EventSystem::Of(scene());
    if (auto* selected = dynamic_cast<Button*>(events.currentSelectedGameObject.get())) {
        for (const Transform* t = &selected->transform(); t; t = t->parent())
            if (&t->gameObject() == o) {
                selected->Click();
                return;
            }
    }
    if (auto* s = o->GetComponent<AccountScreen>())
        if (auto* b = s->submit.get()) b->Click();
}

}  // namespace Tarnwick::Platform
