#pragma once
// What a signed-in headless run needs around the game manager: the store
// client, the account service with its hub hooks, the local network seam, and
// the menu frame's part in saving (the hub's save request becomes a save).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "account/AccountHubBridge.h"
#include "account/GameManager.h"
#include "account/ProfileServices.h"
#include "app/ClientSettings.h"
#include "cli/Flags.h"
#include "platform/Event.h"
#include "platform/Http.h"
#include "platform/MainThreadQueue.h"
#include "platform/Scene.h"
#include "platform/account/AccountService.h"

namespace Tarnwick::App {

// Forwards to the store, counts writes in flight and writes refused, and
// reports failures to whoever tells the player.
class TrackedProfileServices final : public DB::IProfileServices {
public:
    explicit TrackedProfileServices(DB::IProfileServices& inner) : inner_(inner) {}
    void GetRecord(const std::string& url, std::function<void(const nlohmann::json&)> done,
                   std::function<void()> failed = {}) override;
    void PutRecord(const std::string& url, std::string body, std::function<void(bool)> done = {}) override;
    void CreateRecord(const std::string& url, std::string body, std::function<void(bool)> done = {}) override;
    Platform::DateTime NetworkTime() override { return inner_.NetworkTime(); }
    Platform::DateTime LocalTime() override { return inner_.LocalTime(); }
    void SetQualityLevel(int level) override { inner_.SetQualityLevel(level); }
    void SetMasterVolume(float volume) override { inner_.SetMasterVolume(volume); }

    int writesInFlight = 0;
    int writesDone = 0;
    int writesRefused = 0;
    // Told of every write's outcome and of every read that got no answer.
    std::function<void(bool ok)> onWriteDone;
    std::function<void()> onReadFailed;

private:
    std::function<void(bool)> Track(std::function<void(bool)> done);
    DB::IProfileServices& inner_;
};

// The account a signed-in command uses: --store (into `settings`, which must
// be an http:// or https:// address), --login, and --password or else
// TARNWICK_PASSWORD. Throws UsageError for what is missing or wrong.
struct SignInFlags {
    std::string login;
    std::string password;  // never printed
    static SignInFlags Read(const Flags& flags, ClientSettings& settings);
};

class SignedInSession {
public:
    explicit SignedInSession(ClientSettings settings);
    ~SignedInSession();
    SignedInSession(const SignedInSession&) = delete;
    SignedInSession& operator=(const SignedInSession&) = delete;

    // Fields of the game manager before it wakes.
    void Configure(GameManager& gm);
    // The account service in `scene`, the save wiring for `gm`; `configure`
    // sets the service's fields before it wakes.
    void Attach(Platform::Scene& scene, GameManager& gm,
                const std::function<void(Platform::AccountService&)>& configure = {});

    // Frames of 0.02 s until `done` holds or `bound` of wall time passes;
    // store answers arrive in real time.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(60));

    // Signs in and waits for the game manager to be ready; the store's
    // message or the reason in `error` otherwise.
    bool SignIn(const std::string& login, const std::string& password, std::string& error);
    // Logs out through the account service (which saves) and waits for the
    // writes and the token revocation.
    bool LogOut();
    bool Idle() const;

    const ClientSettings& settings() const { return settings_; }
    Platform::AccountService* service() const { return service_; }
    TrackedProfileServices& store() { return tracked_; }
    DB::HttpProfileServices& services() { return services_; }
    Platform::MainThreadQueue& queue() { return queue_; }
    bool quitRequested() const { return quit_; }

private:
    ClientSettings settings_;
    AccountHubBridge bridge_;  // outlives the scene that holds the service
    Platform::MainThreadQueue queue_;
    Platform::HttpClient http_;
    DB::HttpProfileServices services_;
    TrackedProfileServices tracked_;
    LocalNetWorkManager network_;
    Platform::Scene* scene_ = nullptr;
    GameManager* gm_ = nullptr;
    Platform::AccountService* service_ = nullptr;
    Platform::Subscription saveSubscription_;
    bool quit_ = false;
};

}  // namespace Tarnwick::App
