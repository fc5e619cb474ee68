#pragma once
// Traffic patterns against a running store on loopback, shared by the store's tests and the load
// tool: a sign-in storm of clients speaking the game's protocol, slow (trickling) clients, idle
// keep-alive connections. Each is bounded in count and time.
#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

namespace StoreScenarios {

// A user record as the game writes it at registration.
nlohmann::ordered_json NewUserRecord(long long index, const std::string& owner, const std::string& name);

// A connected TCP socket to 127.0.0.1:port, or -1.
int OpenLoopback(int port);

struct StormFigures {
    int clients = 0;
    int rounds = 0;
    int readyRounds = 0;    // rounds that reached the client's own, valid profile
    int savedRounds = 0;    // saves the store acknowledged
    int missingSaves = 0;   // final records whose battle count is not the last saved one
    long long userCount = -1;
    long long requests = 0;
    long long refusals = 0; // 503 answers (connection limit) and transport failures, retried
    double seconds = 0;
};

// Every client: sign up, then per round sign in, load the settings and every user record (the
// list, or record by record where the store has none), register create-only when it has no
// record, save its battle count, sign out. Clients that are not done by `deadline` count as not ready.
StormFigures Storm(int port, int clients, int rounds, std::chrono::seconds deadline);

struct ProbeFigures {
    int probes = 0;
    int answered = 0;
    double worstSeconds = 0; // of the answered probes; a probe gives up after 15 s
};

// `slow` connections each send a request head one byte every two seconds while a normal GET is
// probed on a fresh connection every 250 ms for `seconds`.
ProbeFigures SlowClients(int port, int slow, double seconds);

// `idle` keep-alive connections each make one request and then stay open and silent while a
// normal GET is probed on a fresh connection every 250 ms for `seconds`.
ProbeFigures IdleConnections(int port, int idle, double seconds);

} // namespace StoreScenarios
