#pragma once
// The store server's account requests: registration, sign-in, sign-out and
// the inventory. Blocking calls for tools, and a one-thread queue that runs
// them in order and delivers results on the main thread.
//
// Passwords and tokens travel only in request bodies and the Authorization
// header; nothing here logs them.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/MainThreadQueue.h"

namespace Tarnwick::Platform {

struct AccountResult {
    bool transportOk = false;  // an answer arrived
    int status = 0;
    nlohmann::json body;  // the parsed answer, or null
    // The store's "error" member, or why no answer arrived.
    std::string error;

    bool Ok() const { return transportOk && status >= 200 && status < 300; }
};

struct AccountItem {
    std::string itemId;
    std::int32_t quantity = 0;
};

class AccountStoreClient {
public:
    // baseUrl: "http://host:port/" (an optional path prefix is kept).
    explicit AccountStoreClient(std::string baseUrl,
                                std::chrono::milliseconds timeout = std::chrono::milliseconds(15000));
    ~AccountStoreClient();
    AccountStoreClient(const AccountStoreClient&) = delete;
    AccountStoreClient& operator=(const AccountStoreClient&) = delete;

    // False when the address is not an http(s) URL; every call then fails.
    bool valid() const { return valid_; }
    const std::string& baseUrl() const { return baseUrl_; }

    AccountResult Register(const std::string& login, const std::string& password, const std::string& nickname);
    AccountResult Login(const std::string& login, const std::string& password);
    AccountResult Logout(const std::string& token);
    AccountResult Items(const std::string& token);
    AccountResult Consume(const std::string& token, const std::string& itemId, std::int32_t quantity);
    AccountResult Grant(const std::string& adminToken, const std::string& accountId, const std::string& itemId,
                        std::int32_t quantity);

    // The items of an Items answer; nothing when the answer is malformed.
    static std::optional<std::vector<AccountItem>> ParseItems(const nlohmann::json& body);

private:
    AccountResult Post(const std::string& path, const std::string& body, const std::string& token);
    AccountResult Get(const std::string& path, const std::string& token);
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string baseUrl_;
    bool valid_ = false;
};

// Runs account requests one at a time on a worker thread, in the order they
// were made; each result is posted to the queue. Destruction waits for the
// running request and drops the rest.
class AccountRequestQueue {
public:
    using Job = std::function<AccountResult(AccountStoreClient&)>;
    using Done = std::function<void(const AccountResult&)>;

    AccountRequestQueue(std::string baseUrl, MainThreadQueue& completions);
    ~AccountRequestQueue();
    AccountRequestQueue(const AccountRequestQueue&) = delete;
    AccountRequestQueue& operator=(const AccountRequestQueue&) = delete;

    void Run(Job job, Done done);
    // Requests made whose results have not been posted yet.
    std::size_t Outstanding() const;

private:
    void Loop();
    AccountStoreClient client_;
    MainThreadQueue& completions_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::pair<Job, Done>> jobs_;
    std::size_t running_ = 0;
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace Tarnwick::Platform
