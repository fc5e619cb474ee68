#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace StoreTest {

// A fresh directory under the temp folder, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

struct RunResult {
    int exitCode = -1;
    std::string output; // stdout and stderr
};

// Runs the store binary to completion (for flag errors).
RunResult RunStore(const std::vector<std::string>& args);

// tarnwick-store as a child process on 127.0.0.1 with a port picked by the system. Passwords are
// hashed at the minimum cost unless `extraArgs` names one, so that tests with many sign-ins stay quick.
class StoreProcess {
public:
    explicit StoreProcess(const std::string& dataDir, const std::string& adminAccount = {},
                          const std::vector<std::string>& extraArgs = {});
    ~StoreProcess();
    StoreProcess(const StoreProcess&) = delete;
    StoreProcess& operator=(const StoreProcess&) = delete;

    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    const std::string& ListeningLine() const { return line_; }
    std::unique_ptr<httplib::Client> Client() const;
    // Sends a signal and waits; returns the exit status (or 128 + signal).
    int Stop(int signal);
    void Kill9();
    bool Running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string line_;
};

// Sends raw bytes and returns the status code of the first response (0 if none).
int RawStatus(int port, const std::string& bytes);

struct Account {
    std::string id;
    std::string token;
};

// Registers and signs in; fails the current test on error.
Account CreateAccount(httplib::Client& client, const std::string& login, const std::string& password = "password1");

httplib::Headers Bearer(const std::string& token);

// A user record as the game writes it at registration.
nlohmann::ordered_json NewUserRecord(long long index, const std::string& accountId, const std::string& name = "P");

// A store whose administrator account exists: the account is registered first, then the
// store restarts with that id as --admin-account.
struct AdminStore {
    AdminStore();
    TempDir dir;
    std::unique_ptr<StoreProcess> process;
    Account admin;
};

} // namespace StoreTest
