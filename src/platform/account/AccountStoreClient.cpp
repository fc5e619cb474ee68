/*
 * Talks to the store server over HTTP with JSON bodies and keeps that blocking work on one worker
 * thread. Each store operation builds a path and body, goes through Post or Get, and comes back as
 * an AccountResult, so refusals made here and failed connections reach the caller in the same form
 * as server errors. The queue takes jobs in order, runs each with its own client outside the lock,
 * and posts the callback with the result to the main-thread queue. That completion queue is held
 * by reference, so it must outlive the request queue.
 */
#include "platform/account/AccountStoreClient.h"

#include <httplib.h>

#include <cctype>
#include <limits>

namespace Tarnwick::Platform {

namespace {

constexpr std::size_t kMaxAnswer = 1u << 20;

// Item ids go into the path; anything outside the store's id alphabet is
// refused here rather than escaped into another path.
bool ValidPathSegment(const std::string& s) {
    // The cast to unsigned char in the loop below matters: isalnum is undefined for negative
    // values, which plain char can give for non-ASCII bytes.
    if (s.empty() || s.size() > 64) return false;
    for (unsigned char c : s)
        if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.')) return false;
    // Both names pass the alphabet check because dots are allowed, yet as path segments they mean
    // the current and parent directory.
    return s != "." && s != "..";
}

AccountResult Refused(std::string why) {
    AccountResult r;
    r.error = std::move(why);
    return r;
}

}  // namespace

struct AccountStoreClient::Impl {
    std::unique_ptr<httplib::Client> client;
    std::string prefix;  // path before "/accounts", without a trailing slash
};

// Every early return leaves before valid_ is set, and Post and Get then refuse without touching
// the client, which may be null.
AccountStoreClient::AccountStoreClient(std::string baseUrl, std::chrono::milliseconds timeout)
    : impl_(std::make_unique<Impl>()), baseUrl_(std::move(baseUrl)) {
    std::string url = baseUrl_;
    std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) return;
    const std::string scheme = url.substr(0, schemeEnd);
    if (scheme != "http" && scheme != "https") return;
    std::size_t hostStart = schemeEnd + 3;
    std::size_t pathStart = url.find('/', hostStart);
    std::string origin = url.substr(0, pathStart);
    if (origin.size() <= hostStart) return;
    std::string prefix = pathStart == std::string::npos ? "" : url.substr(pathStart);
    while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
    // Request paths are appended to the prefix, so a query or fragment in it would swallow them.
    if (prefix.find_first_of("?#") != std::string::npos) return;
    impl_->prefix = prefix;
    impl_->client = std::make_unique<httplib::Client>(origin);
    if (!impl_->client->is_valid()) {
        impl_->client.reset();
        return;
    }
    auto& c = *impl_->client;
    c.set_tcp_nodelay(true);
    c.set_keep_alive(true);
    // Split into whole seconds and the remainder in microseconds: 2500 ms gives 2 and 500000. The
    // limit applies to connecting, reading and writing separately, so a request can take longer
    // than one timeout.
    const auto sec = static_cast<time_t>(timeout.count() / 1000);
    const auto usec = static_cast<time_t>((timeout.count() % 1000) * 1000);
    c.set_connection_timeout(sec, usec);
    c.set_read_timeout(sec, usec);
    c.set_write_timeout(sec, usec);
    valid_ = true;
}

AccountStoreClient::~AccountStoreClient() = default;

namespace {

// Why no answer came, in words a player can act on.
std::string NoAnswer(httplib::Error e) {
    switch (e) {
        case httplib::Error::Connection: return "the store cannot be reached (no connection)";
        case httplib::Error::ConnectionTimeout:
        case httplib::Error::Read: return "the store did not answer in time";
        default: return "the store cannot be reached (" + httplib::to_string(e) + ")";
    }
}

AccountResult FromHttp(const httplib::Result& res) {
    AccountResult r;
    if (!res) {
        r.error = NoAnswer(res.error());
        return r;
    }
    // Set for any HTTP answer, error statuses included, so callers can tell a store that refused
    // from one that was not reached.
    r.transportOk = true;
    r.status = res->status;
    if (res->body.size() <= kMaxAnswer) {
        // With exceptions off, a parse failure yields a discarded value; it is turned into null so
        // later checks meet an ordinary JSON type. A body above kMaxAnswer is not parsed at all.
        r.body = nlohmann::json::parse(res->body, nullptr, false);
        if (r.body.is_discarded()) r.body = nullptr;
    }
    if (!r.Ok()) {
        if (r.body.is_object() && r.body.contains("error") && r.body["error"].is_string())
            r.error = r.body["error"].get<std::string>();
        else
            r.error = "store answered " + std::to_string(r.status);
    }
    return r;
}

}  // namespace

AccountResult AccountStoreClient::Post(const std::string& path, const std::string& body, const std::string& token) {
    if (!valid_) return Refused("not a store address: " + baseUrl_);
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    return FromHttp(impl_->client->Post(impl_->prefix + path, headers, body, "application/json"));
}

AccountResult AccountStoreClient::Get(const std::string& path, const std::string& token) {
    if (!valid_) return Refused("not a store address: " + baseUrl_);
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    return FromHttp(impl_->client->Get(impl_->prefix + path, headers));
}

AccountResult AccountStoreClient::Register(const std::string& login, const std::string& password,
                                           const std::string& nickname) {
    nlohmann::json body{{"login", login}, {"password", password}, {"nickname", nickname}};
    // The replace handler swaps invalid UTF-8 in typed text for the replacement character; the
    // default handler would throw from dump.
    return Post("/accounts/register", body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "");
}

AccountResult AccountStoreClient::Login(const std::string& login, const std::string& password) {
    nlohmann::json body{{"login", login}, {"password", password}};
    auto r = Post("/accounts/login", body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "");
    // The object check must come first, because value() throws on other types. A missing key
    // yields null, which fails is_string.
    if (r.Ok() && !(r.body.is_object() && r.body.value("accountId", nlohmann::json()).is_string() &&
                    r.body.value("token", nlohmann::json()).is_string())) {
        // Overwrites the success status, so an answer without an account id or token is handled as
        // a failed sign-in.
        r.status = 502;
        r.error = "store sent a malformed sign-in answer";
    }
    return r;
}

AccountResult AccountStoreClient::Logout(const std::string& token) { return Post("/accounts/logout", "", token); }

AccountResult AccountStoreClient::Items(const std::string& token) { return Get("/accounts/me/items", token); }

AccountResult AccountStoreClient::Consume(const std::string& token, const std::string& itemId,
                                          std::int32_t quantity) {
    if (!ValidPathSegment(itemId)) return Refused("invalid item id");
    nlohmann::json body{{"quantity", quantity}};
    return Post("/accounts/me/items/" + itemId + "/consume", body.dump(), token);
}

AccountResult AccountStoreClient::Grant(const std::string& adminToken, const std::string& accountId,
                                        const std::string& itemId, std::int32_t quantity) {
    if (!ValidPathSegment(accountId)) return Refused("invalid account id");
    nlohmann::json body{{"itemId", itemId}, {"quantity", quantity}};
    return Post("/accounts/" + accountId + "/items",
                body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), adminToken);
}

// Returns nullopt for a malformed answer and an empty vector for an account without items. One bad
// entry rejects the whole list, so a partial inventory is never returned.
std::optional<std::vector<AccountItem>> AccountStoreClient::ParseItems(const nlohmann::json& body) {
    if (!body.is_object() || !body.contains("items") || !body["items"].is_array()) return std::nullopt;
    std::vector<AccountItem> out;
    for (const auto& e : body["items"]) {
        if (!e.is_object() || !e.contains("itemId") || !e["itemId"].is_string() || !e.contains("quantity") ||
            !e["quantity"].is_number_integer())
            return std::nullopt;
        const auto q = e["quantity"].get<long long>();
        // Checked while still 64 bits wide, since the cast below would change a larger number:
        // 3000000000 is refused, 2147483647 passes.
        if (q < 0 || q > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
        out.push_back({e["itemId"].get<std::string>(), static_cast<std::int32_t>(q)});
    }
    return out;
}

AccountRequestQueue::AccountRequestQueue(std::string baseUrl, MainThreadQueue& completions)
    : client_(std::move(baseUrl)), completions_(completions), worker_([this] { Loop(); }) {}

// Jobs still queued are dropped and their callbacks never run. A job already running is waited
// for, so destruction can block until its request ends.
AccountRequestQueue::~AccountRequestQueue() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        jobs_.clear();
    }
    cv_.notify_all();
    worker_.join();
}

void AccountRequestQueue::Run(Job job, Done done) {
    {
        std::lock_guard lock(mutex_);
        jobs_.emplace_back(std::move(job), std::move(done));
    }
    cv_.notify_one();
}

std::size_t AccountRequestQueue::Outstanding() const {
    std::lock_guard lock(mutex_);
    // Includes the job being run, which has already left jobs_.
    return jobs_.size() + running_;
}

void AccountRequestQueue::Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        cv_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
        // Tested before the queue is looked at, so stopping wins over waiting jobs.
        if (stop_) return;
        auto [job, done] = std::move(jobs_.front());
        jobs_.pop_front();
        // Raised under the same lock as the pop, so Outstanding() never misses a job between the
        // two.
        ++running_;
        lock.unlock();
        AccountResult result = job(client_);
        // Posted before running_ drops, so once Outstanding() reads zero, the callbacks of
        // finished jobs are already in the completion queue, though perhaps not yet run.
        if (done) completions_.Post([done = std::move(done), result = std::move(result)] { done(result); });
        lock.lock();
        --running_;
    }
}

}  // namespace Tarnwick::Platform
