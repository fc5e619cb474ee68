/*
 * Starts the store server and takes it down again in order. Options are parsed, the descriptor
 * limit is raised and the stop signals are blocked before the database, hasher, service and HTTP
 * server are built on one another. The main thread then serves in Run while one thread sweeps
 * tokens and another waits for a stop signal. Both are joined before the database is stopped,
 * since they use objects living in main's try block.
 */
#include "Store_Clock.h"
#include "Store_Database.h"
#include "Store_Options.h"
#include "Store_PasswordHasher.h"
#include "Store_Server.h"
#include "Store_Service.h"

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>

using namespace Tarnwick::Store;

namespace {

constexpr auto TokenSweepInterval = std::chrono::minutes(10);

// Every connection is a descriptor: take what the system allows and keep the limit below it.
int ConnectionLimit(int wanted)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return wanted;
    if (limit.rlim_cur < limit.rlim_max) {
        // A process may raise its soft limit up to the hard one. The limit is read again because
        // setrlimit can fail, and then the old value still counts.
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    // Room for the database, the log and answers still draining.
    const long long room = static_cast<long long>(limit.rlim_cur) - 400;
    // With a limit of 1024 the room is 624, so a wanted 1000 becomes 624 and a wanted 100 stays. A
    // limit of 256 gives -144, which the floor turns into 8.
    return static_cast<int>(std::max<long long>(8, std::min<long long>(wanted, room)));
}

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    auto options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::cerr << "tarnwick-store: " << error << "\n" << UsageText();
        return 2;
    }
    if (options->help) {
        std::cout << UsageText();
        return 0;
    }
    options->maxConnections = ConnectionLimit(options->maxConnections);

    // Signals are taken by one thread with sigwait, so stopping runs outside a signal handler.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // New threads inherit this mask, so it must be set before any is started: a thread with
    // SIGTERM unblocked could take it with the default action and end the process.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a connection the peer has closed now returns an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    try {
        std::error_code ec;
        std::filesystem::create_directories(options->dataDir, ec);
        if (ec) {
            std::cerr << "tarnwick-store: cannot create data directory " << options->dataDir << ": " << ec.message()
                      << "\n";
            return 1;
        }
        Database db((std::filesystem::path(options->dataDir) / "store.sqlite3").string());
        PasswordHasher hasher(4, options->hashCost);
        SystemClock clock;
        Service service(db, hasher, options->adminAccount, options->tokenTtlSeconds, clock);
        if (!options->gameVersion.empty())
            service.SeedSettings(options->gameVersion);
        service.SweepTokens();
        HttpServer server(*options, service);

        const int port = server.Bind();
        if (port < 0) {
            std::cerr << "tarnwick-store: cannot listen on " << options->host << ":" << options->port << "\n";
            return 1;
        }
        // A colon marks an IPv6 address, which a URL needs in brackets: ::1 is printed as [::1].
        const bool v6 = options->host.find(':') != std::string::npos;
        std::cout << "listening on http://" << (v6 ? "[" : "") << options->host << (v6 ? "]" : "") << ":" << port
                  << "/" << std::endl;

        // Expired tokens would otherwise stay until their account signs in again.
        std::mutex sweepMutex;
        std::condition_variable sweepWake;
        bool stopped = false;
        std::thread sweeper([&] {
            std::unique_lock lock(sweepMutex);
            // wait_for returns the predicate's value: false after ten minutes without a stop,
            // which runs a sweep, and true once stopped is set. The lock is released while
            // sweeping so that shutdown can set the flag meanwhile.
            while (!sweepWake.wait_for(lock, TokenSweepInterval, [&] { return stopped; })) {
                lock.unlock();
                service.SweepTokens();
                lock.lock();
            }
        });
        std::thread waiter([&] {
            int received = 0;
            sigwait(&signals, &received);
            server.Stop();
        });
        const bool served = server.Run();
        if (!served) {
            // Serving ended without a signal: wake the waiter so it can be joined.
            pthread_kill(waiter.native_handle(), SIGTERM);
        }
        waiter.join();
        {
            // Setting the flag under the mutex keeps the sweeper from testing it, missing the
            // notify and then sleeping a full interval.
            std::lock_guard lock(sweepMutex);
            stopped = true;
        }
        sweepWake.notify_all();
        sweeper.join();
        db.Stop();
        std::cerr << "tarnwick-store: stopped\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "tarnwick-store: " << e.what() << "\n";
        return 1;
    }
}
