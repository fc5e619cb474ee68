// Load generator for the profile store: keep-alive HTTP clients on loopback doing GET and PUT
// of 2 KB profiles, and raw SQLite upserts of the same records for comparison.
#include "StoreScenarios.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::ordered_json;

// Settings shared by all modes. `connections` is the number of clients, sockets or seeded records
// depending on the mode, and `seconds` is a measuring time, or the deadline in the storm. `file`
// matters only to seed-json and sqlite.
struct Args {
    std::string mode;
    int port = 0;
    int connections = 16;
    double seconds = 5;
    int rounds = 1;
    std::string file;
};

// A played profile of about 2.4 KB: levels, statistics, quests and counts filled in.
ordered_json Profile(int index, const std::string& owner, long long battles)
{
    // Starts from the record of a new user and overwrites values, so the two keep the same
    // structure.
    ordered_json p = StoreScenarios::NewUserRecord(index, owner, "Player" + std::to_string(index));
    const ordered_json level{{"currentExperience", 1234}, {"numbersAbility", {1, 2, 3, 0, 0, 0, 0, 0, 0, 0}}};
    // The loops take references, so the levels are replaced inside `p` itself.
    for (auto& race : p["levelRaces"]) {
        race["baseLevel"] = level;
        for (auto& unit : race["unitsLevel"])
            unit = level;
    }
    for (auto& stat : p["statisticRaces"])
        stat = {{"countWin", 7}, {"countDef", 3}};
    ordered_json questions = ordered_json::array();
    for (int q = 0; q < 2; ++q)
        questions.push_back({{"indexQuestion", std::to_string(100 + q)}, {"progressQuestion", {{"x", 1}, {"y", 5}}}});
    p["questions"] = questions;
    p["lastDateActive"] = {{"x", 23.0}, {"y", 12.0}, {"z", 2026.0}};
    p["foodReservedCount"] = 2;
    // Passed in by the caller so that repeated writes of one record differ in content.
    p["battleCount"] = battles;
    p["battleCountWin"] = 7;
    p["battleCountDef"] = 3;
    p["lastSelectRace"] = 1;
    p["scoreBattlePass"] = 40;
    p["levelBattlePass"] = 2;
    p["itemsCount"] = 1;
    p["volumeGameValue"] = 0.8;
    return p;
}

// Latencies are in milliseconds. All values stay 0 when there were no samples.
struct Figures {
    double perSecond = 0;
    double p50 = 0;
    double p99 = 0;
    long long errors = 0;
    // Requests unanswered for over a second when the window closed: starved, not slow.
    long long waiting = 0;
    std::size_t bytes = 0;
};

void Print(const std::string& name, const Figures& f)
{
    std::printf("%-28s %10.0f req/s   p50 %7.3f ms   p99 %7.3f ms   errors %lld   waiting %lld   body %zu B\n",
                name.c_str(), f.perSecond, f.p50, f.p99, f.errors, f.waiting, f.bytes);
    std::fflush(stdout);
}

// Merges the latency lists and takes the percentiles by position in sorted order: with 200 samples
// p50 is the one at index 100 and p99 the one at 198. The rate is the number of samples over the
// seconds, so whatever the caller keeps out of the lists does not count towards it.
Figures Summarise(std::vector<std::vector<double>>& perThread, long long errors, double seconds)
{
    std::vector<double> all;
    for (auto& v : perThread)
        all.insert(all.end(), v.begin(), v.end());
    Figures f;
    f.errors = errors;
    // Leaves before the percentile lookups, which would index into an empty list; the error count
    // is already set.
    if (all.empty())
        return f;
    std::sort(all.begin(), all.end());
    f.perSecond = static_cast<double>(all.size()) / seconds;
    f.p50 = all[all.size() / 2];
    f.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    return f;
}

// Runs `connections` clients for `seconds`, each calling `request(client, connection, n)`;
// returns true for a good answer.
using RequestFn = std::function<bool(httplib::Client&, int, long long)>;

Figures Load(int port, int connections, double seconds, const RequestFn& request)
{
    // One list per connection, so the threads record without a lock. The lists are read only after
    // the threads have joined.
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(connections));
    std::atomic<long long> errors{0};
    // Requests are sent from the start, but results are kept only while this is set.
    std::atomic<bool> measuring{false};
    std::atomic<bool> stop{false};
    // When each connection's current request was sent (0: none in flight).
    std::vector<std::atomic<long long>> sentAt(static_cast<std::size_t>(connections));
    std::vector<std::thread> threads;
    for (int c = 0; c < connections; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_tcp_nodelay(true);
            client.set_keep_alive(true);
            client.set_read_timeout(10, 0);
            auto& mine = latencies[static_cast<std::size_t>(c)];
            // Room for many samples up front, so that growing the list rarely disturbs the timing.
            mine.reserve(200000);
            // The flag is seen only between requests, so a thread ends after its current request,
            // which the read timeout bounds. `n` also counts the warm-up requests.
            for (long long n = 0; !stop.load(std::memory_order_relaxed); ++n) {
                const auto start = Clock::now();
                sentAt[static_cast<std::size_t>(c)] = start.time_since_epoch().count();
                const bool ok = request(client, c, n);
                sentAt[static_cast<std::size_t>(c)] = 0;
                const auto end = Clock::now();
                // Tested after the answer has come: a request begun in the warm-up counts if it
                // ends inside the window, and one that ends after the window does not.
                if (!measuring.load(std::memory_order_relaxed))
                    continue;
                if (!ok)
                    errors.fetch_add(1);
                else
                    mine.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // warm-up
    measuring = true;
    const auto begin = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    measuring = false;
    // A request in flight for more than a second when the window closes is starved, not slow.
    long long waiting = 0;
    // Uses the same clock ticks as `sentAt`. A request sent 1.5 seconds ago lies before this point
    // and counts as waiting, one sent 0.4 seconds ago does not. Zero has to be ruled out
    // separately because it is smaller than any real send time.
    const long long stale = (Clock::now() - std::chrono::seconds(1)).time_since_epoch().count();
    for (const auto& at : sentAt)
        waiting += at.load() != 0 && at.load() < stale ? 1 : 0;
    // Taken before the threads are joined, so waiting for the last requests does not lower the
    // rate.
    const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
    stop = true;
    for (auto& t : threads)
        t.join();
    Figures f = Summarise(latencies, errors.load(), elapsed);
    f.waiting = waiting;
    return f;
}

int RunStore(const Args& a)
{
    httplib::Client setup("127.0.0.1", a.port);
    setup.set_tcp_nodelay(true);
    setup.set_read_timeout(30, 0);
    std::vector<std::string> ids, tokens;
    // The current time makes the logins differ between runs, so the benchmark can be repeated
    // against the same store.
    const std::string tag = std::to_string(std::chrono::system_clock::now().time_since_epoch().count());
    for (int c = 0; c < a.connections; ++c) {
        const std::string login = "bench" + tag + "_" + std::to_string(c);
        nlohmann::json reg{{"login", login}, {"password", "bench-password"}, {"nickname", login}};
        auto r = setup.Post("/accounts/register", reg.dump(), "application/json");
        auto s = setup.Post("/accounts/login", nlohmann::json{{"login", login}, {"password", "bench-password"}}.dump(),
                            "application/json");
        // Both answers are checked together. Set-up stops at the first account that fails, as
        // later steps need a token for each connection.
        if (!r || r->status != 201 || !s || s->status != 200) {
            std::cerr << "account setup failed\n";
            return 1;
        }
        // `ids`, `tokens` and later `indices` run in parallel: position c belongs to connection c
        // in all three.
        ids.push_back(nlohmann::json::parse(s->body).at("accountId"));
        tokens.push_back(nlohmann::json::parse(s->body).at("token"));
    }
    // One record per connection, created at the next free index.
    std::vector<int> indices;
    for (int c = 0; c < a.connections; ++c) {
        for (;;) {
            auto g = setup.Get("/GameSettings/.json");
            const auto settings = nlohmann::json::parse(g->body);
            // The user count is the next free index, and 0 in a store that has no settings yet.
            const int index = settings.is_object() ? settings.value("userCount", 0) : 0;
            auto p = setup.Put("/Users/" + std::to_string(index) + ".json",
                               {{"Authorization", "Bearer " + tokens[static_cast<std::size_t>(c)]}},
                               Profile(index, ids[static_cast<std::size_t>(c)], 0).dump(), "application/json");
            if (p && p->status == 200) {
                indices.push_back(index);
                break;
            }
            // A 409 goes round the loop, which reads the count again and tries the new index. Any
            // other failure ends the run instead of repeating forever.
            if (!p || p->status != 409) {
                std::cerr << "record setup failed\n";
                return 1;
            }
        }
    }
    // The size of the first record stands for all; others differ by a few bytes where an index or
    // name has more digits.
    const std::size_t bytes = Profile(indices[0], ids[0], 0).dump().size();
    Figures get = Load(a.port, a.connections, a.seconds, [&](httplib::Client& cl, int c, long long) {
        auto r = cl.Get("/Users/" + std::to_string(indices[static_cast<std::size_t>(c)]) + ".json");
        // The length test keeps a short body with status 200 from passing as a profile.
        return r && r->status == 200 && r->body.size() > 1000;
    });
    get.bytes = bytes;
    Print("tarnwick-store GET", get);
    // The request number becomes the battle count, so successive writes to a record carry
    // different content.
    Figures put = Load(a.port, a.connections, a.seconds, [&](httplib::Client& cl, int c, long long n) {
        const auto i = static_cast<std::size_t>(c);
        auto r = cl.Put("/Users/" + std::to_string(indices[i]) + ".json", {{"Authorization", "Bearer " + tokens[i]}},
                        Profile(indices[i], ids[i], n).dump(), "application/json");
        return r && r->status == 200;
    });
    put.bytes = bytes;
    Print("tarnwick-store PUT (FULL)", put);
    return 0;
}

int RunJsonServer(const Args& a)
{
    const std::size_t bytes = Profile(0, "owner", 0).dump().size();
    // Connection c reads user c, so the server must already hold ids 0 to connections - 1. The
    // seed-json mode writes such a file when given the same number of connections.
    Figures get = Load(a.port, a.connections, a.seconds, [&](httplib::Client& cl, int c, long long) {
        auto r = cl.Get("/Users/" + std::to_string(c));
        return r && r->status == 200 && r->body.size() > 1000;
    });
    get.bytes = bytes;
    Print("json-server GET", get);
    Figures put = Load(a.port, a.connections, a.seconds, [&](httplib::Client& cl, int c, long long n) {
        ordered_json body = Profile(c, "owner" + std::to_string(c), n);
        // json-server identifies records by `id`, a field the profile itself does not have.
        body["id"] = c;
        auto r = cl.Put("/Users/" + std::to_string(c), body.dump(), "application/json");
        return r && r->status == 200;
    });
    put.bytes = bytes;
    Print("json-server PUT", put);
    return 0;
}

int SeedJson(const Args& a)
{
    ordered_json users = ordered_json::array();
    for (int c = 0; c < a.connections; ++c) {
        ordered_json p = Profile(c, "owner" + std::to_string(c), 0);
        p["id"] = c;
        users.push_back(p);
    }
    // The top-level key becomes the /Users route in json-server. The stream is a temporary, so the
    // file is flushed and closed at the end of this statement.
    std::ofstream(a.file) << ordered_json{{"Users", users}}.dump();
    return 0;
}

// Raw upserts, one per transaction, one connection: the floor for a durable single write.
int RunSqlite(const Args& a)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(a.file.c_str(), &db) != SQLITE_OK)
        return 1;
    // In WAL mode, FULL syncs the log at each commit. No transaction is opened by hand, so each
    // upsert commits on its own and pays for that sync.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                     "CREATE TABLE IF NOT EXISTS users(idx INTEGER PRIMARY KEY, owner TEXT NOT NULL, body TEXT NOT NULL);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    // Prepared once and reused, so parsing the SQL is not part of any latency.
    sqlite3_prepare_v2(db,
                       "INSERT INTO users(idx, owner, body) VALUES(?1, ?2, ?3) "
                       "ON CONFLICT(idx) DO UPDATE SET owner = excluded.owner, body = excluded.body",
                       -1, &stmt, nullptr);
    std::vector<double> latencies;
    long long errors = 0;
    const auto begin = Clock::now();
    const auto until = begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(a.seconds));
    std::size_t bytes = 0;
    for (long long n = 0; Clock::now() < until; ++n) {
        // Walks round the same set of records: with 16 connections, writes 0 to 15 touch each
        // index once and write 16 returns to index 0 and updates it.
        const int index = static_cast<int>(n % a.connections);
        const std::string owner = "owner" + std::to_string(index);
        const std::string body = Profile(index, owner, n).dump();
        bytes = body.size();
        // The clock starts after the body has been built. Building it is therefore missing from
        // the latencies but still takes up part of the run, which lowers the rate.
        const auto start = Clock::now();
        sqlite3_bind_int(stmt, 1, index);
        // The transient flag makes SQLite copy the text, so the statement does not depend on the
        // lifetime of the strings.
        sqlite3_bind_text(stmt, 2, owner.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 3, body.c_str(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
        // The write and its commit happen inside this step, so the timed span covers the sync.
        if (sqlite3_step(stmt) != SQLITE_DONE)
            ++errors;
        // A statement must be reset before new values can be bound for the next round.
        sqlite3_reset(stmt);
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
    // The statement goes first, because SQLite refuses to close a connection that still has one
    // open.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    // Wrapped as the list of a single thread, the form Summarise takes.
    std::vector<std::vector<double>> one{std::move(latencies)};
    Figures f = Summarise(one, errors, elapsed);
    f.bytes = bytes;
    Print("raw SQLite upsert (FULL)", f);
    return 0;
}

int RunStorm(const Args& a)
{
    // Here `seconds` is the deadline for the whole storm, cut to whole seconds: 5.9 becomes 5. The
    // default of 5 may be short for many clients or rounds.
    const auto f = StoreScenarios::Storm(a.port, a.connections, a.rounds,
                                         std::chrono::seconds(static_cast<long long>(a.seconds)));
    std::printf("storm %d clients x %d rounds: ready %d of %d, saved %d, missing saves %d, userCount %lld, "
                "%lld requests (%lld retried), %.1f s\n",
                f.clients, f.rounds, f.readyRounds, f.clients * f.rounds, f.savedRounds, f.missingSaves, f.userCount,
                f.requests, f.refusals, f.seconds);
    return 0;
}

int RunProbe(const Args& a)
{
    // Any mode other than slow is run as idle, so main must send only those two here.
    const bool slow = a.mode == "slow";
    const auto f = slow ? StoreScenarios::SlowClients(a.port, a.connections, a.seconds)
                        : StoreScenarios::IdleConnections(a.port, a.connections, a.seconds);
    std::printf("%s %d connections: probes answered %d of %d, worst %.3f s (a probe gives up after 15 s)\n",
                slow ? "slow (trickling)" : "idle keep-alive", a.connections, f.answered, f.probes, f.worstSeconds);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Args a;
    if (argc < 2) {
        std::cerr << "usage: tarnwick_store_bench store|json-server|seed-json|sqlite|storm|slow|idle [--port P] "
                     "[--connections N] [--seconds S] [--rounds R] [--file F]\n";
        return 2;
    }
    a.mode = argv[1];
    // Arguments are read as pairs of flag and value. A last flag without a value is ignored, and a
    // value that is not a number makes the conversion throw.
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const std::string value = argv[i + 1];
        if (flag == "--port")
            a.port = std::stoi(value);
        else if (flag == "--connections")
            a.connections = std::stoi(value);
        else if (flag == "--seconds")
            a.seconds = std::stod(value);
        else if (flag == "--rounds")
            a.rounds = std::stoi(value);
        else if (flag == "--file")
            a.file = value;
        else {
            std::cerr << "unknown flag " << flag << "\n";
            return 2;
        }
    }
    // The port is 0 unless given, so the modes that talk to a server need --port. Their return
    // value becomes the exit code: 1 for a run that could not be set up, while 2 is kept for wrong
    // usage.
    if (a.mode == "store")
        return RunStore(a);
    if (a.mode == "json-server")
        return RunJsonServer(a);
    if (a.mode == "seed-json")
        return SeedJson(a);
    if (a.mode == "sqlite")
        return RunSqlite(a);
    if (a.mode == "storm")
        return RunStorm(a);
    if (a.mode == "slow" || a.mode == "idle")
        return RunProbe(a);
    std::cerr << "unknown mode " << a.mode << "\n";
    return 2;
}
