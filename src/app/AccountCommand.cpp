// Registration and sign-in at a store, headless, through the account service
// and its hub hooks, as the sign-in screens would do them.
#include "app/AccountCommand.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "account/AccountHubBridge.h"
#include "cli/Flags.h"
#include "platform/DataError.h"
#include "platform/Scene.h"
#include "platform/account/AccountService.h"
#include "platform/account/AccountStoreClient.h"

namespace Tarnwick::App {

namespace {

using Platform::AccountMenuState;

const char* kHelp =
    "usage: tarnwick account register --store URL --login L [--password P] --nickname N\n"
    "       tarnwick account login    --store URL --login L [--password P]\n"
    "  --store URL     the store server, e.g. http://127.0.0.1:8080/\n"
    "  --login L       the account's login\n"
    "  --password P    its password; without the flag it is read from the\n"
    "                  TARNWICK_PASSWORD environment variable, which keeps it\n"
    "                  out of process lists\n"
    "  --nickname N    the nickname of a new account (passed through the nickname filter)\n"
    "login prints the account id and nickname, then signs out again.\n"
    "Exit codes: 0 done, 1 refused (the store's message is printed), 2 bad options.\n";

// Each RunUntil call starts its own limit, so a login may wait up to 60 s for the sign-in and then
// up to 60 s more for the sign-out.
constexpr auto kBound = std::chrono::seconds(60);

// Frames until the condition holds; store answers arrive in real time.
bool RunUntil(Platform::Scene& scene, const std::function<bool()>& done) {
    // The limit is taken on the steady clock, so a change of the system time can neither shorten
    // nor stretch the wait.
    const auto end = std::chrono::steady_clock::now() + kBound;
    // The condition is tested before the first step: if it already holds, no frame is run.
    while (!done() && std::chrono::steady_clock::now() < end) {
        // A frame adds 0.02 s of scene time but sleeps only about 2 ms, so scene time can run up
        // to ten times faster than real time. The limit above therefore counts real seconds, not
        // scene seconds.
        scene.Step(0.02f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Asked once more after the loop, because the last step may bring the answer just as the time
    // runs out; that still counts as success.
    return done();
}

// Returns the exit code as well as printing, so a caller can end with a single return statement.
int Fail(const std::string& what) {
    std::fprintf(stderr, "tarnwick account: %s\n", what.c_str());
    return kExitFailure;
}

}  // namespace

// Works in two stages. Options are read and checked first, and a mistake there ends with the help
// text and the usage code before any scene exists. Then a small scene with one AccountService is
// stepped until the service's state shows the store's answer.
int AccountCommand(const Args& args) {
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        // Help that was asked for goes to stdout with code 0; a call without arguments gets the
        // same text on stderr and counts as bad usage.
        std::fputs(kHelp, args.empty() ? stderr : stdout);
        return args.empty() ? kExitUsage : kExitOk;
    }
    const std::string action = args[0];
    std::string store, login, password, nickname;
    try {
        if (action != "register" && action != "login") throw UsageError("unknown action '" + action + "'");
        const bool registering = action == "register";
        // --nickname is declared as a flag for register only, since login takes the nickname from
        // the account.
        std::vector<std::string> valueFlags{"--store", "--login", "--password"};
        if (registering) valueFlags.push_back("--nickname");
        // The action word is args[0], so the flags start at the second argument.
        Flags flags(Args(args.begin() + 1, args.end()), valueFlags, {"--help"});
        if (flags.Has("--help")) {
            std::fputs(kHelp, stdout);
            return kExitOk;
        }
        store = flags.String("--store", "");
        login = flags.String("--login", "");
        // A --password flag wins over the environment, even when its value is empty; the check
        // below then refuses it instead of falling back to the variable.
        if (flags.Has("--password")) {
            password = flags.String("--password", "");
        } else if (const char* env = std::getenv("TARNWICK_PASSWORD")) {
            password = env;
        }
        nickname = flags.String("--nickname", "");
        if (store.empty()) throw UsageError("--store is required");
        // This client is a throwaway, built only to test the URL; the service is given the URL
        // string later on.
        if (!Platform::AccountStoreClient(store).valid()) throw UsageError("--store needs an http:// or https:// URL");
        if (login.empty()) throw UsageError("--login is required");
        if (password.empty()) throw UsageError("a password is required (--password or TARNWICK_PASSWORD)");
        if (registering && nickname.empty()) throw UsageError("--nickname is required");
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tarnwick account: %s\n%s", e.what(), kHelp);
        return kExitUsage;
    }

    // The hooks and the queue outlive the scene that holds the service.
    AccountHubBridge bridge;
    Platform::MainThreadQueue queue;
    // Locals are destroyed in reverse order, so the scene goes first and the queue and bridge,
    // which the service holds by pointer, after it. Keep this declaration below both.
    Platform::Scene scene("account");
    scene.SetMainThreadQueue(&queue);
    auto* object = scene.CreateGameObject("XsollaManager");
    // The object stays inactive while the service gets its URL, queue and hooks, so activation
    // finds all three in place.
    object->SetActive(false);
    auto* service = object->AddComponent<Platform::AccountService>();
    service->storeUrl = store;
    service->completions = &queue;
    service->hooks = &bridge;
    object->SetActive(true);

    try {
        if (action == "register") {
            service->SetState(AccountMenuState::Registration);
            service->Register(login, password, nickname);
            // Registration ends in one of two states. A false result means that neither was
            // reached within the limit, which is reported apart from a refusal by the store.
            if (!RunUntil(scene, [&] {
                    return service->state() == AccountMenuState::RegistrationSuccess ||
                           service->state() == AccountMenuState::RegistrationFailed;
                }))
                return Fail("no answer from the store");
            if (service->state() == AccountMenuState::RegistrationFailed) return Fail(service->statusMessage());
            std::printf("registered %s\n", login.c_str());
            return kExitOk;
        }
        service->SetState(AccountMenuState::Authorization);
        service->SignIn(login, password);
        if (!RunUntil(scene, [&] {
                return service->signedIn() || service->state() == AccountMenuState::AuthorizationFailed;
            }))
            return Fail("no answer from the store");
        // The wait also ends on a refusal, so the sign-in is checked again here and the service's
        // own message is printed.
        if (!service->signedIn()) return Fail(service->statusMessage());
        std::printf("account %s\nnickname %s\n", service->accountId().c_str(), service->nickname().c_str());
        // The session is not needed beyond this: its token is revoked.
        service->LogOut();
        // The result is ignored on purpose: the account is already printed, so a sign-out that
        // outlasts the limit does not change the exit code.
        RunUntil(scene, [&] { return !service->busy(); });
        return kExitOk;
    } catch (const Platform::DataError& e) {
        return Fail(e.what());
    }
}

}  // namespace Tarnwick::App
