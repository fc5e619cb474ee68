/*
 * Starts the store binary as a child process and gives tests the means to talk to it. A
 * StoreProcess learns its port from the first line the child prints, hands out HTTP clients for
 * that port, and ends the child through Stop, which the destructor and Kill9 share. The helpers
 * around it make temporary directories, send raw bytes and create accounts. AdminStore combines
 * them by running two stores in turn on one directory.
 */
#include "StoreProcess.h"

#include "Process.h"
#include "StoreScenarios.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace StoreTest {

namespace {

// The pointers lead into args, which has to outlive the result and stay unchanged while it is in
// use.
std::vector<char*> Argv(std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// TARNWICK_TEST_STORE_BINARY runs the tests against another build of the store (an older one, say).
std::string StoreBinary()
{
    const char* other = std::getenv("TARNWICK_TEST_STORE_BINARY");
    // A variable that is set but empty counts as not set.
    return other && *other ? other : TARNWICK_STORE_BINARY;
}

} // namespace

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-store-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters in place, so pattern holds the real
    // path afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    if (std::getenv("TARNWICK_KEEP_TEST_DIRS"))
        return;
    std::error_code ec;
    // With the error code argument a failed removal is ignored, where the other overload would
    // throw out of a destructor.
    std::filesystem::remove_all(path_, ec);
}

RunResult RunStore(const std::vector<std::string>& args)
{
    std::vector<std::string> all{StoreBinary()};
    all.insert(all.end(), args.begin(), args.end());
    TestSupport::ProcessOptions options;
    options.mergeErrors = true;
    options.deadline = std::chrono::seconds(30);
    const auto run = TestSupport::RunProcess(all, options);
    return RunResult{run.exitCode, run.out};
}

StoreProcess::StoreProcess(const std::string& dataDir, const std::string& adminAccount,
                           const std::vector<std::string>& extraArgs)
{
    int out[2];
    if (pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    // Port 0 lets the system pick a free port, so several stores can run side by side.
    std::vector<std::string> all{StoreBinary(), "--listen", "127.0.0.1:0", "--data-dir", dataDir};
    if (!adminAccount.empty()) {
        all.push_back("--admin-account");
        all.push_back(adminAccount);
    }
    all.insert(all.end(), extraArgs.begin(), extraArgs.end());
    // The cheap hash is added only when the caller names no cost, so the flag is not given twice.
    if (std::find(extraArgs.begin(), extraArgs.end(), "--hash-cost") == extraArgs.end()) {
        all.push_back("--hash-cost");
        all.push_back("minimum");
    }
    auto argv = Argv(all);
    // The child's standard error goes to this file. It is opened for appending, so a restart on
    // the same directory adds to the earlier log.
    const std::string logFile = dataDir + "/requests.log";
    pid_ = fork();
    if (pid_ == 0) {
        const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(out[1], 1);
        if (log >= 0)
            dup2(log, 2);
        close(out[0]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // With the parent's write end closed, a child that dies early shows up as end of file instead
    // of costing the full deadline.
    close(out[1]);
    // The first line names the port; wait for it with a deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (line_.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd fd{out[0], POLLIN, 0};
        // The short wait brings the loop back to its deadline check even if the child prints
        // nothing.
        if (poll(&fd, 1, 100) <= 0)
            continue;
        char c;
        if (read(out[0], &c, 1) != 1)
            break;
        line_ += c;
    }
    close(out[0]);
    const auto colon = line_.rfind(':');
    if (line_.rfind("listening on http://127.0.0.1:", 0) != 0 || colon == std::string::npos) {
        // A constructor that throws never gets its destructor run, so the child has to be ended
        // and reaped here.
        Kill9();
        throw std::runtime_error("store did not start: '" + line_ + "'");
    }
    // The port follows the last colon, and atoi stops at the newline: a line ending in ":40123"
    // gives 40123.
    port_ = std::atoi(line_.c_str() + colon + 1);
}

StoreProcess::~StoreProcess()
{
    if (pid_ > 0)
        Stop(SIGTERM);
}

// Each call makes a separate client owned by the caller. It uses the port of this process, so a
// client kept from before a restart does not reach the new store.
std::unique_ptr<httplib::Client> StoreProcess::Client() const
{
    auto client = std::make_unique<httplib::Client>("127.0.0.1", port_);
    client->set_tcp_nodelay(true);
    client->set_keep_alive(true);
    client->set_read_timeout(30, 0);
    client->set_connection_timeout(5, 0);
    return client;
}

int StoreProcess::Stop(int signal)
{
    // Stopping twice is harmless: the second call finds no process and returns -1.
    if (pid_ <= 0)
        return -1;
    kill(pid_, signal);
    int status = 0;
    // A store that does not stop within the deadline fails the test and is killed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polling without blocking is what allows the deadline; a plain wait could hang the test run.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << "tarnwick-store did not stop within 30 s of signal " << signal << "; killed";
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        usleep(1000);
    }
    // The id is cleared once the child is reaped, since the system may give that number to another
    // process and a later Stop would signal it.
    pid_ = -1;
    return TestSupport::ExitCode(status);
}

void StoreProcess::Kill9()
{
    Stop(SIGKILL);
}

int RawStatus(int port, const std::string& bytes)
{
    const int fd = StoreScenarios::OpenLoopback(port);
    if (fd < 0)
        return 0;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a closed connection into an error return; otherwise SIGPIPE would end
        // the test program.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break; // the server may answer and stop reading before everything is sent
        sent += static_cast<std::size_t>(n);
    }
    std::string response;
    char buffer[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0)
            break;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        response.append(buffer, static_cast<std::size_t>(n));
        // The status line is complete at the first line break, so the rest of the response is not
        // awaited.
        if (response.find("\r\n") != std::string::npos)
            break;
    }
    close(fd);
    // "HTTP/1.1 " takes 9 characters and the code 3 more, hence the minimum of 12 and the offset
    // of 9 below.
    if (response.rfind("HTTP/1.1 ", 0) != 0 || response.size() < 12)
        return 0;
    return std::atoi(response.c_str() + 9);
}

// Registration supplies the id and sign-in the token. A failure is recorded without stopping the
// test, and the account comes back with the fields it could not fill left empty.
Account CreateAccount(httplib::Client& client, const std::string& login, const std::string& password)
{
    Account account;
    nlohmann::json reg{{"login", login}, {"password", password}, {"nickname", login}};
    auto r = client.Post("/accounts/register", reg.dump(), "application/json");
    EXPECT_TRUE(r && r->status == 201) << login << ": " << (r ? r->body : httplib::to_string(r.error()));
    if (!r || r->status != 201)
        return account;
    account.id = nlohmann::json::parse(r->body).at("accountId");
    nlohmann::json login_body{{"login", login}, {"password", password}};
    auto s = client.Post("/accounts/login", login_body.dump(), "application/json");
    EXPECT_TRUE(s && s->status == 200) << login << ": " << (s ? s->body : httplib::to_string(s.error()));
    if (s && s->status == 200)
        account.token = nlohmann::json::parse(s->body).at("token");
    return account;
}

httplib::Headers Bearer(const std::string& token)
{
    return {{"Authorization", "Bearer " + token}};
}

nlohmann::ordered_json NewUserRecord(long long index, const std::string& accountId, const std::string& name)
{
    return StoreScenarios::NewUserRecord(index, accountId, name);
}

AdminStore::AdminStore()
{
    {
        // The inner scope matters: the first store is stopped at its end, before the second opens
        // the same directory. Two runs are needed because the id for --admin-account exists only
        // after registration.
        StoreProcess first(dir.Path());
        auto client = first.Client();
        admin = CreateAccount(*client, "admin");
    }
    process = std::make_unique<StoreProcess>(dir.Path(), admin.id);
    auto client = process->Client();
    // The password has to match the default that CreateAccount used above.
    nlohmann::json login{{"login", "admin"}, {"password", "password1"}};
    auto r = client->Post("/accounts/login", login.dump(), "application/json");
    if (!r || r->status != 200)
        throw std::runtime_error("admin sign-in failed");
    // This token comes from the running store and replaces the one issued by the first.
    admin.token = nlohmann::json::parse(r->body).at("token");
}

} // namespace StoreTest
