#include "Store_Accounts.h"
#include "Store_Database.h"
#include "Store_Options.h"
#include "Store_Server.h"
#include "Store_Service.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <pthread.h>
#include <thread>

using namespace Tarnwick::Store;

int main(int argc, char** argv)
{
    std::string error;
    const auto options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::cerr << "tarnwick-store: " << error << "\n" << UsageText();
        return 2;
    }

    // Signals are taken by one thread with sigwait, so stopping runs outside a signal handler.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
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
        PasswordHasher hasher(4);
        Service service(db, hasher, options->adminAccount, options->tokenTtlSeconds);
        if (!options->gameVersion.empty()) service.SeedSettings(options->gameVersion);
        HttpServer server(*options, service);

        const int port = server.Bind();
        if (port < 0) {
            std::cerr << "tarnwick-store: cannot listen on " << options->host << ":" << options->port << "\n";
            return 1;
        }
        const bool v6 = options->host.find(':') != std::string::npos;
        std::cout << "listening on http://" << (v6 ? "[" : "") << options->host << (v6 ? "]" : "") << ":" << port
                  << "/" << std::endl;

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
        db.Stop();
        std::cerr << "tarnwick-store: stopped\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "tarnwick-store: " << e.what() << "\n";
        return 1;
    }
}
