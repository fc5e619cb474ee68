#include "app/EmbeddedStore.h"

#include <csignal>
#include <filesystem>
#include <thread>

#include "Store_Clock.h"
#include "Store_Database.h"
#include "Store_Options.h"
#include "Store_PasswordHasher.h"
#include "Store_Server.h"
#include "Store_Service.h"

namespace Tarnwick::App {

namespace fs = std::filesystem;

struct EmbeddedStore::Impl {
    Store::Options options;
    std::unique_ptr<Store::Database> db;
    std::unique_ptr<Store::PasswordHasher> hasher;
    Store::SystemClock clock;
    std::unique_ptr<Store::Service> service;
    std::unique_ptr<Store::HttpServer> server;
    std::thread thread;

    ~Impl() {
        if (server) server->Stop();
        if (thread.joinable()) thread.join();
        server.reset();
        service.reset();
        if (db) db->Stop();
    }
};

std::unique_ptr<EmbeddedStore> EmbeddedStore::Start(const Options& options, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<EmbeddedStore> {
        if (error) *error = why;
        return nullptr;
    };
    std::error_code ec;
    fs::create_directories(options.dataDir, ec);
    if (ec) return fail("cannot create the store's data directory " + options.dataDir + ": " + ec.message());
    // Profiles and password hashes are the player's own.
    fs::permissions(options.dataDir, fs::perms::owner_all, fs::perm_options::replace, ec);
    // A full disk or a file-size limit must give the store an error to answer, not end the game.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);

    std::unique_ptr<EmbeddedStore> store(new EmbeddedStore());
    store->impl_ = std::make_unique<Impl>();
    Impl& m = *store->impl_;
    m.options.host = "127.0.0.1";
    m.options.port = 0;
    m.options.dataDir = options.dataDir;
    m.options.adminAccount = options.adminAccount;
    m.options.gameVersion = options.gameVersion;
    // One player: a few threads and connections are plenty.
    m.options.threads = 4;
    m.options.maxConnections = 64;
    try {
        m.db = std::make_unique<Store::Database>((fs::path(options.dataDir) / "store.sqlite3").string());
        m.hasher = std::make_unique<Store::PasswordHasher>(2);
        m.service =
            std::make_unique<Store::Service>(*m.db, *m.hasher, options.adminAccount, m.options.tokenTtlSeconds, m.clock);
        if (!options.gameVersion.empty()) m.service->SeedSettings(options.gameVersion);
        // Tokens that expired while the game was closed go at start; a run is short enough for no sweeps.
        m.service->SweepTokens();
    } catch (const std::exception& e) {
        return fail("the store in " + options.dataDir + " cannot be opened: " + e.what());
    }
    m.server = std::make_unique<Store::HttpServer>(m.options, *m.service);
    const int port = m.server->Bind();
    if (port < 0) return fail("the store cannot listen on a loopback port");
    m.thread = std::thread([&m] { m.server->Run(); });
    store->url_ = "http://127.0.0.1:" + std::to_string(port) + "/";
    store->dataDir_ = options.dataDir;
    return store;
}

EmbeddedStore::~EmbeddedStore() = default;

}  // namespace Tarnwick::App
