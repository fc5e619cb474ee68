/*
 * Puts three kinds of load on a running store over loopback and returns what was counted. The
 * storm gives each client its own thread; the clients share only atomic counters, and once the
 * threads have joined, the records are read back and compared with what should have been saved.
 * The slow and idle patterns hold raw sockets open while the calling thread probes with normal
 * requests. A client has to sign up before its first round, because a round finds its record by
 * the account id that sign-up stored.
 */
#include "StoreScenarios.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace StoreScenarios {

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;
using nlohmann::ordered_json;

constexpr const char* Password = "storm-password";

// No connection is made yet: httplib connects on the first request and, with keep-alive, reuses
// the socket afterwards. The timeouts bound how long one try can hold up a client.
std::unique_ptr<httplib::Client> Connect(int port)
{
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port);
    c->set_tcp_nodelay(true);
    c->set_keep_alive(true);
    c->set_connection_timeout(5, 0);
    c->set_read_timeout(15, 0);
    return c;
}

// One storm client. Requests that found the store full or got no answer are retried with a
// growing, jittered delay, as the game's HTTP client does.
class StormClient {
public:
    // Account calls and record calls go over separate connections. The jitter seed comes from the
    // number (client 0 gets 1, client 1 gets 7920), so clients back off at different moments but a
    // repeated run draws the same delays. Both counters are held by reference and must outlive the
    // client.
    StormClient(int port, int number, std::atomic<long long>& requests, std::atomic<long long>& refusals)
        : accounts_(Connect(port)), records_(Connect(port)), login_("storm" + std::to_string(number)),
          requests_(requests), refusals_(refusals), random_(static_cast<unsigned>(number) * 7919u + 1u)
    {
    }

    // Logins are the same in every run (storm0, storm1 and so on), so a store that kept them and
    // refuses duplicates makes this return false. An answer without an account id is a failure
    // too, since rounds could not recognise their record.
    bool SignUp()
    {
        auto r = Send(*accounts_, [&](httplib::Client& c) {
            return c.Post("/accounts/register",
                          json{{"login", login_}, {"password", Password}, {"nickname", login_}}.dump(),
                          "application/json");
        });
        if (!r || r->status != 201)
            return false;
        id_ = json::parse(r->body).value("accountId", "");
        return !id_.empty();
    }

    // One sign-in to ready, save, sign-out; fills `saved` when the store took the save.
    bool Round(int round, bool& saved)
    {
        // The early returns leave `saved` as it was, so the caller must start it at false.
        auto s = Send(*accounts_, [&](httplib::Client& c) {
            return c.Post("/accounts/login", json{{"login", login_}, {"password", Password}}.dump(),
                          "application/json");
        });
        if (!s || s->status != 200)
            return false;
        const std::string token = json::parse(s->body).value("token", "");
        // Only the writes and the sign-out carry the token; settings and records are read without
        // it.
        const httplib::Headers auth{{"Authorization", "Bearer " + token}};
        bool ready = false;
        // Racing registrations take the free indices one by one: a client may lose many times, as
        // the game's reload after a refused registration may.
        for (int attempt = 0; attempt < 1000 && !ready; ++attempt) {
            // The count is both the length of the list and the next index to try: with records 0
            // to 2 present it is 3. It is read anew in each attempt because other clients keep
            // moving it.
            long long count = 0;
            auto users = LoadUsers(count);
            if (count < 0)
                return false;
            // Ownership is decided by the account id, not by the index. The comma joins both
            // assignments under the one condition.
            for (const auto& user : users)
                if (user.is_object() && user.value("userIdXsolla", "") == id_)
                    index_ = std::stoll(user.value("userIndex", "-1")), ready = true;
            if (ready)
                break;
            auto put = Send(*records_, [&](httplib::Client& c) {
                httplib::Headers headers = auth;
                // Makes the write create-only. Two clients that read the same count both aim at
                // one index, and without this header the later one could overwrite the earlier
                // one's record.
                headers.emplace("If-None-Match", "*");
                return c.Put("/Users/" + std::to_string(count) + ".json", headers,
                             NewUserRecord(count, id_, login_).dump(), "application/json");
            });
            // No answer even after the retries ends the round. A 200 does not set `ready` here:
            // the next pass has to find the record in the list, which also sets the index.
            if (!put)
                return false;
            // 409 or 412: another client took the index; load again a moment later.
            if (put->status != 200)
                std::this_thread::sleep_for(std::chrono::milliseconds(5 + static_cast<int>(random_() % 45)));
        }
        if (!ready)
            return false;
        // The whole record is built afresh, not edited from the loaded one. The battle count is
        // round + 1, so after three rounds it is 3, the value the final check in Storm compares
        // with `rounds`.
        ordered_json record = NewUserRecord(index_, id_, login_);
        record["battleCount"] = round + 1;
        auto put = Send(*records_, [&](httplib::Client& c) {
            // No create-only header this time, because the record exists and is to be replaced.
            return c.Put("/Users/" + std::to_string(index_) + ".json", auth, record.dump(), "application/json");
        });
        saved = put && put->status == 200;
        // The result is ignored: the round counts as ready even if the sign-out fails.
        Send(*accounts_, [&](httplib::Client& c) { return c.Post("/accounts/logout", auth, "", "application/json"); });
        return true;
    }

    long long Index() const { return index_; }
    const std::string& Id() const { return id_; }

private:
    template <class F>
    httplib::Result Send(httplib::Client& client, F&& request)
    {
        // At most nine tries, attempts 0 to 8. Each try counts as a request, but only one that is
        // followed by another try counts as a refusal, so a final failure is returned without
        // being added there.
        for (int attempt = 0;; ++attempt) {
            ++requests_;
            httplib::Result r = request(client);
            // Other statuses, 409 and 412 among them, go back to the caller as real answers. A
            // create whose answer was lost is sent again and may then be refused; the caller's
            // next load still finds the record.
            const bool retry = !r || r->status == 503;
            if (!retry || attempt >= 8)
                return r;
            ++refusals_;
            // The base doubles from 100 ms and stops at 1600 from attempt 4 on. The wait lies
            // between half the base and just under one and a half times it: 50 to 149 ms at first,
            // 800 to 2399 ms at the end.
            const int base = 100 << std::min(attempt, 4);
            std::this_thread::sleep_for(std::chrono::milliseconds(base / 2 + static_cast<int>(random_() % base)));
        }
    }

    // Every user record; `count` is -1 when the settings could not be read.
    std::vector<json> LoadUsers(long long& count)
    {
        count = -1;
        auto g = Send(*records_, [](httplib::Client& c) { return c.Get("/GameSettings/.json"); });
        if (!g || g->status != 200)
            return {};
        // With exceptions off, a broken body gives a discarded value that is no object, so the
        // count becomes 0, as for a store without users.
        const json settings = json::parse(g->body, nullptr, false);
        count = settings.is_object() ? settings.value("userCount", 0LL) : 0LL;
        std::vector<json> users;
        // Pages of 200: for 450 users the requests start at 0, 200 and 400, the last with a limit
        // of 50.
        for (long long start = 0; start < count; start += 200) {
            const long long limit = std::min<long long>(200, count - start);
            auto page = Send(*records_, [&](httplib::Client& c) {
                return c.Get("/Users/.json?start=" + std::to_string(start) + "&limit=" + std::to_string(limit));
            });
            // A failed or malformed page becomes a value that is no object and so falls through to
            // the single reads below.
            const json answer = page && page->status == 200 ? json::parse(page->body, nullptr, false) : json();
            if (answer.is_object() && answer.contains("users") && answer["users"].is_array()) {
                for (const auto& u : answer["users"])
                    users.push_back(u);
                continue;
            }
            // A store without the list: record by record.
            for (long long i = start; i < start + limit; ++i) {
                // Records that cannot be read are left out. A body that does not parse is still
                // added, which is why the caller tests for an object before looking inside.
                auto r = Send(*records_, [&](httplib::Client& c) { return c.Get("/Users/" + std::to_string(i) + ".json"); });
                if (r && r->status == 200)
                    users.push_back(json::parse(r->body, nullptr, false));
            }
        }
        return users;
    }

    std::unique_ptr<httplib::Client> accounts_;
    std::unique_ptr<httplib::Client> records_;
    std::string login_;
    std::string id_;
    // Stays -1 until a round has found the client's record; the final check in Storm reads that as
    // no record.
    long long index_ = -1;
    std::atomic<long long>& requests_;
    std::atomic<long long>& refusals_;
    // Needs no lock, as each client is used by one thread at a time.
    std::minstd_rand random_;
};

// Probes a normal GET on a fresh connection every 250 ms while `background` runs.
ProbeFigures Probe(int port, double seconds)
{
    ProbeFigures f;
    // The end is tested only before a probe, so the last one can run past it by up to its
    // timeouts.
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < end) {
        // A new client each time, so the measured time includes getting a connection accepted and
        // not just an answer.
        httplib::Client c("127.0.0.1", port);
        c.set_connection_timeout(15, 0);
        c.set_read_timeout(15, 0);
        const auto start = Clock::now();
        auto r = c.Get("/GameSettings/.json");
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        ++f.probes;
        if (r && r->status == 200) {
            ++f.answered;
            // Failed probes do not enter the worst time; they show only as the gap between
            // `probes` and `answered`.
            f.worstSeconds = std::max(f.worstSeconds, took);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return f;
}

} // namespace

ordered_json NewUserRecord(long long index, const std::string& owner, const std::string& name)
{
    ordered_json level{{"currentExperience", 0}, {"numbersAbility", std::vector<int>(10, 0)}};
    // In this JSON library a braced list of string-keyed pairs becomes an object, while a list of
    // objects becomes an array. The levels and races therefore turn into arrays of five and four.
    ordered_json race{{"baseLevel", level}, {"unitsLevel", {level, level, level, level, level}}};
    ordered_json stat{{"countWin", 0}, {"countDef", 0}};
    ordered_json p;
    p["userName"] = name;
    // The index is stored as text, which is why the clients convert it back when they read it.
    p["userIndex"] = std::to_string(index);
    p["userIdXsolla"] = owner;
    p["lastDateActive"] = {{"x", 0.0}, {"y", 0.0}, {"z", 0.0}};
    p["foodCount"] = 5;
    p["foodReservedCount"] = 0;
    p["battleCount"] = 0;
    p["battleCountWin"] = 0;
    p["battleCountDef"] = 0;
    p["lastSelectRace"] = 0;
    p["statisticRaces"] = {stat, stat, stat, stat};
    p["levelRaces"] = {race, race, race, race};
    p["scoreBattlePass"] = 0;
    p["levelBattlePass"] = 0;
    p["itemsCount"] = 0;
    p["premiumDays"] = 0;
    p["graphicsValue"] = 4;
    p["volumeGameValue"] = 1.0;
    p["language"] = 0;
    p["cameraSensitivity"] = {{"x", 0.5}, {"y", 0.5}};
    p["cameraScroll"] = 0.5;
    p["mobilePlatform"] = false;
    return p;
}

int OpenLoopback(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On success the caller owns the descriptor and must close it; on failure it is closed here,
    // so -1 leaves nothing behind.
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

StormFigures Storm(int port, int clients, int rounds, std::chrono::seconds deadline)
{
    StormFigures f;
    f.clients = clients;
    f.rounds = rounds;
    std::atomic<long long> requests{0}, refusals{0};
    std::vector<std::unique_ptr<StormClient>> all;
    // All clients exist before the first thread starts and the vector does not grow afterwards, so
    // the threads can keep references into it.
    for (int i = 0; i < clients; ++i)
        all.push_back(std::make_unique<StormClient>(port, i, requests, refusals));
    std::atomic<int> ready{0}, saved{0}, signedUp{0};
    const auto begin = Clock::now();
    const auto until = begin + deadline;
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            StormClient& client = *all[static_cast<std::size_t>(i)];
            if (!client.SignUp())
                return;
            // Everyone signs in at once.
            ++signedUp;
            // A barrier: it opens when all clients have signed up or when the deadline passes, and
            // after the deadline the round loop does not start.
            while (signedUp < clients && Clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // The deadline is checked between rounds; a round already begun runs to its end.
            for (int round = 0; round < rounds && Clock::now() < until; ++round) {
                bool wasSaved = false;
                // Ready and saved are counted apart, since a client can reach its profile and
                // still have its save refused.
                if (client.Round(round, wasSaved))
                    ++ready;
                if (wasSaved)
                    ++saved;
            }
        });
    for (auto& t : threads)
        t.join();
    // The time covers sign-up and the wait at the barrier as well as the rounds.
    f.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    f.readyRounds = ready;
    f.savedRounds = saved;
    f.requests = requests;
    f.refusals = refusals;

    auto check = Connect(port);
    if (auto g = check->Get("/GameSettings/.json"); g && g->status == 200) {
        const json settings = json::parse(g->body, nullptr, false);
        f.userCount = settings.is_object() ? settings.value("userCount", -1LL) : -1;
    }
    for (const auto& client : all) {
        // A client that never found its record gets an empty result instead of a request, so it is
        // counted as missing below.
        auto r = client->Index() < 0 ? httplib::Result{nullptr, httplib::Error::Unknown}
                                     : check->Get("/Users/" + std::to_string(client->Index()) + ".json");
        // A save is present only if the record has the right owner and the count of the last
        // round. A client stopped early by the deadline therefore counts as missing too.
        const json record = r && r->status == 200 ? json::parse(r->body, nullptr, false) : json();
        if (!record.is_object() || record.value("userIdXsolla", "") != client->Id()
            || record.value("battleCount", -1) != rounds)
            ++f.missingSaves;
    }
    return f;
}

ProbeFigures SlowClients(int port, int slow, double seconds)
{
    std::vector<int> fds;
    // Connections that fail to open are left out, so fewer than `slow` may be held.
    for (int i = 0; i < slow; ++i)
        if (const int fd = OpenLoopback(port); fd >= 0)
            fds.push_back(fd);
    std::atomic<bool> stop{false};
    std::thread trickle([&] {
        // The head stops inside a header value and never reaches the blank line that would end it.
        // Once it is used up, more x characters lengthen that value.
        const std::string head = "GET /GameSettings/.json HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
        std::size_t sent = 0;
        while (!stop) {
            // One byte per connection every two seconds: never a whole request.
            for (const int fd : fds) {
                const char c = sent < head.size() ? head[sent] : 'x';
                (void)!send(fd, &c, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            ++sent;
            // The two seconds are slept in 20 short naps so that a stop is noticed within about
            // 100 ms.
            for (int i = 0; i < 20 && !stop; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    // Gives the thread time to send the first bytes before probing begins.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ProbeFigures f = Probe(port, seconds);
    // The order matters: the thread must have ended before the sockets are closed, or it could
    // write to a descriptor number that has since been reused.
    stop = true;
    trickle.join();
    for (const int fd : fds)
        close(fd);
    return f;
}

ProbeFigures IdleConnections(int port, int idle, double seconds)
{
    std::vector<int> fds;
    // A complete request. HTTP/1.1 keeps a connection open unless told otherwise, so no further
    // header is needed.
    const std::string request = "GET /GameSettings/.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    for (int i = 0; i < idle; ++i) {
        const int fd = OpenLoopback(port);
        if (fd < 0)
            continue;
        (void)!send(fd, request.data(), request.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        fds.push_back(fd);
    }
    // Answers are left unread: the connections just stay open.
    ProbeFigures f = Probe(port, seconds);
    // Closed only after probing, since the open connections are the load.
    for (const int fd : fds)
        close(fd);
    return f;
}

} // namespace StoreScenarios
