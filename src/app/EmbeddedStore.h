#pragma once
// The profile store's service inside the game process: the same database,
// accounts and HTTP front as tarnwick-store, on a loopback port chosen at
// start, so that plain `tarnwick` needs no server of its own.
#include <memory>
#include <string>

namespace Tarnwick::App {

class EmbeddedStore {
public:
    struct Options {
        std::string dataDir;      // created (owner only) when missing
        std::string gameVersion;  // seeds a fresh store's settings record
        std::string adminAccount;
    };

    // Null with a reason in `error` when the data directory or the port is unusable.
    static std::unique_ptr<EmbeddedStore> Start(const Options& options, std::string* error);
    // Stops serving (answers in flight are finished) and closes the database.
    ~EmbeddedStore();
    EmbeddedStore(const EmbeddedStore&) = delete;
    EmbeddedStore& operator=(const EmbeddedStore&) = delete;

    // "http://127.0.0.1:PORT/"
    const std::string& url() const { return url_; }
    const std::string& dataDir() const { return dataDir_; }

private:
    EmbeddedStore() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string url_;
    std::string dataDir_;
};

}  // namespace Tarnwick::App
