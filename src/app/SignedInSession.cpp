/*
 * Joins the account service, the store client and the game manager for a run without a screen. The
 * order is Configure, Attach, SignIn, LogOut; Attach sets the scene, manager and service pointers
 * that the later calls use untested. Waiting is done by RunUntil, which keeps stepping the scene
 * while it polls a condition, with one queue shared by the HTTP client, the service and the scene.
 * The game manager's store calls pass through TrackedProfileServices, whose counters tell when
 * writes are finished.
 */
#include "app/SignedInSession.h"

#include <cstdlib>
#include <thread>

#include "account/Constants.h"
#include "platform/account/AccountStoreClient.h"

namespace Tarnwick::App {

using Oskan::Constants;
using Platform::AccountMenuState;

// The address is stored in the settings before it is checked, so they are already changed when a
// UsageError is thrown for a later flag.
SignInFlags SignInFlags::Read(const Flags& flags, ClientSettings& settings) {
    if (!flags.Has("--store")) throw UsageError("--store is required");
    settings.storeUrl = ClientSettings::NormalisedUrl(flags.String("--store", ""));
    if (!Platform::AccountStoreClient(settings.storeUrl).valid()) throw UsageError("--store needs an http:// or https:// URL");
    SignInFlags out;
    out.login = flags.String("--login", "");
    // The flag wins by being present, not by its value: an empty --password does not fall back to
    // the environment and ends in the error below.
    if (flags.Has("--password")) out.password = flags.String("--password", "");
    else if (const char* env = std::getenv("TARNWICK_PASSWORD")) out.password = env;
    if (out.login.empty()) throw UsageError("--login is required");
    if (out.password.empty()) throw UsageError("a password is required (--password or TARNWICK_PASSWORD)");
    return out;
}

// Only the failure path is wrapped. The wrapper holds this, so the object must outlive its pending
// reads.
void TrackedProfileServices::GetRecord(const std::string& url, std::function<void(const nlohmann::json&)> done,
                                       std::function<void()> failed) {
    inner_.GetRecord(url, std::move(done), [this, failed = std::move(failed)] {
        if (onReadFailed) onReadFailed();
        if (failed) failed();
    });
}

// Counts the write before the request goes out, so an idle check cannot fall between the two. A
// write whose callback never comes keeps the count above zero.
std::function<void(bool)> TrackedProfileServices::Track(std::function<void(bool)> done) {
    ++writesInFlight;
    return [this, done = std::move(done)](bool ok) {
        // The counters change before the callbacks run, so a callback that looks at them finds its
        // own write finished.
        --writesInFlight;
        ++writesDone;
        if (!ok) ++writesRefused;
        if (onWriteDone) onWriteDone(ok);
        if (done) done(ok);
    };
}

void TrackedProfileServices::PutRecord(const std::string& url, std::string body, std::function<void(bool)> done) {
    inner_.PutRecord(url, std::move(body), Track(std::move(done)));
}

void TrackedProfileServices::CreateRecord(const std::string& url, std::string body, std::function<void(bool)> done) {
    inner_.CreateRecord(url, std::move(body), Track(std::move(done)));
}

SignedInSession::SignedInSession(ClientSettings settings)
    : settings_(std::move(settings)), http_(queue_), services_(http_, settings_.TimeSource()), tracked_(services_) {
    // The store's Date header is the network time.
    bridge_.accessTokenSink = [this](const std::string& token) {
        // An empty token is the signal to forget the current one; any other is tied to the store's
        // address.
        if (token.empty()) http_.ClearBearerToken();
        else services_.SetAccessToken(settings_.storeUrl, token);
    };
    bridge_.quit = [this] { quit_ = true; };
}

// The save handler holds this, so it is dropped before the members it uses go away.
SignedInSession::~SignedInSession() { saveSubscription_.Reset(); }

// The manager receives pointers to this session's members, so the session has to outlive it.
void SignedInSession::Configure(GameManager& gm) {
    settings_.ApplyTo(gm);
    gm.services = &tracked_;
    gm.netWorkManager = &network_;
    // Nothing to connect to without a relay.
    gm.isConnected = true;
    // Only raises a flag; the owner of the loop has to look at quitRequested.
    gm.quitApplication = [this] { quit_ = true; };
}

void SignedInSession::Attach(Platform::Scene& scene, GameManager& gm,
                             const std::function<void(Platform::AccountService&)>& configure) {
    scene_ = &scene;
    gm_ = &gm;
    scene.SetMainThreadQueue(&queue_);
    // The account service's log-out and close requests save the profile.
    saveSubscription_ = Constants::OnSaveDataUser_Event.Subscribe([this](bool save, bool exit) {
        // The second flag is inverted on the way: a save request without exit calls
        // SaveUser(true), one with exit calls SaveUser(false).
        if (save && gm_) gm_->SaveUser(!exit);
    });
    auto* object = scene.CreateGameObject("XsollaManager");
    // The object stays inactive while its component is added and filled in, so the service wakes
    // with every field set.
    object->SetActive(false);
    service_ = object->AddComponent<Platform::AccountService>();
    service_->storeUrl = settings_.storeUrl;
    service_->completions = &queue_;
    service_->hooks = &bridge_;
    // Leaves out the service's own busy state, which Idle adds: the service asks this question in
    // the middle of its own work.
    service_->storeWritesIdle = [this] { return http_.Outstanding() == 0 && tracked_.writesInFlight == 0; };
    if (configure) configure(*service_);
    object->SetActive(true);
}

// The bound is wall time while each step is 0.02 s of game time. With a sleep of at least 1 ms per
// frame, 60 s allow up to 60000 frames, or 1200 s in the game.
bool SignedInSession::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done() && std::chrono::steady_clock::now() < end) {
        scene_->Step(0.02f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Asked once more, so a condition met by the last frame counts even when the bound has passed.
    return done();
}

bool SignedInSession::SignIn(const std::string& login, const std::string& password, std::string& error) {
    // The wait below ends on AuthorizationFailed, so the state is moved off it before a new
    // attempt.
    service_->SetState(AccountMenuState::Authorization);
    service_->SignIn(login, password);
    if (!RunUntil([this] { return service_->signedIn() || service_->state() == AccountMenuState::AuthorizationFailed; })) {
        error = "no answer from the store";
        return false;
    }
    if (!service_->signedIn()) {
        error = service_->statusMessage();
        return false;
    }
    // From here on a false result leaves the account signed in, and logging out is up to the
    // caller.
    if (!RunUntil([this] { return gm_->isReadyUser; })) {
        error = "the profile did not become ready (store records missing or invalid)";
        return false;
    }
    // The version check runs in the frame that made the profile ready.
    if (Constants::menuState == Oskan::MenuState::UpdateGame) {
        error = "the store asks for game version " + gm_->gameSettings.versionGame + ", this client is " + gm_->versionGame;
        return false;
    }
    return true;
}

bool SignedInSession::Idle() const {
    return http_.Outstanding() == 0 && tracked_.writesInFlight == 0 && !service_->busy();
}

// True means that everything has finished, not that it was accepted: a refused write ends the wait
// too, so a caller compares writesRefused.
bool SignedInSession::LogOut() {
    service_->LogOut();
    return RunUntil([this] { return Idle(); }, std::chrono::seconds(30));
}

}  // namespace Tarnwick::App
