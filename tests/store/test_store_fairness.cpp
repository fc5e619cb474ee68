// The store as a process under hostile or heavy traffic: a sign-in storm, slow clients, idle
// keep-alive connections, headers that never end, stopping with clients connected.
#include "StoreProcess.h"
#include "StoreScenarios.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace StoreTest;

namespace {

// The status of an answer already waiting on `fd`, 0 if none.
int AnswerWaiting(int fd, int waitMs)
{
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0)
        return 0;
    char buffer[512];
    const ssize_t n = recv(fd, buffer, sizeof buffer - 1, 0);
    if (n < 12)
        return 0;
    buffer[n] = '\0';
    return std::string(buffer, 9) == "HTTP/1.1 " ? std::atoi(buffer + 9) : 0;
}

// One whole answer (head and body) from `fd`, empty if none came within `waitMs`.
std::string ReadAnswer(int fd, int waitMs)
{
    std::string in;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (const auto head = in.find("\r\n\r\n"); head != std::string::npos) {
            const auto length = in.find("Content-Length: ");
            const std::size_t body = length < head ? std::stoul(in.substr(length + 16)) : 0;
            if (in.size() >= head + 4 + body)
                return in;
        }
        using std::chrono::milliseconds;
        const auto left = std::chrono::duration_cast<milliseconds>(until - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return {};
        char buffer[4096];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return {};
        in.append(buffer, static_cast<std::size_t>(n));
    }
}

// Whether the store ends the connection on `fd` within `waitMs`.
bool Ends(int fd, int waitMs)
{
    pollfd p{fd, POLLIN, 0};
    char byte;
    return poll(&p, 1, waitMs) == 1 && recv(fd, &byte, 1, 0) <= 0;
}

} // namespace

TEST(StoreFairness, TwoHundredGameClientsTwentyRoundsAllReachAReadyProfile)
{
#ifdef __SANITIZE_ADDRESS__
    // The sanitizer build answers several times slower, and racing registrations cost the square
    // of the clients: a smaller storm there, the full one in the release build.
    constexpr int Clients = 50;
    constexpr int Rounds = 2;
#else
    constexpr int Clients = 200;
    constexpr int Rounds = 20;
#endif
    TempDir dir;
    StoreProcess store(dir.Path());
    const auto f = StoreScenarios::Storm(store.Port(), Clients, Rounds, std::chrono::seconds(240));
    EXPECT_EQ(f.readyRounds, Clients * Rounds);
    EXPECT_EQ(f.savedRounds, Clients * Rounds);
    EXPECT_EQ(f.missingSaves, 0);
    EXPECT_EQ(f.userCount, Clients);
    RecordProperty("seconds", std::to_string(f.seconds));
    RecordProperty("requests", std::to_string(f.requests));
}

TEST(StoreFairness, SlowClientsAndIdleConnectionsDoNotDelayANormalRequest)
{
    TempDir dir;
    StoreProcess store(dir.Path());
    // Read timeout of the old store, and of the game's client.
    constexpr double ReadTimeout = 5.0;
    const auto slow = StoreScenarios::SlowClients(store.Port(), 200, 6.0);
    EXPECT_EQ(slow.answered, slow.probes);
    EXPECT_LT(slow.worstSeconds, ReadTimeout);
    const auto idle = StoreScenarios::IdleConnections(store.Port(), 400, 3.0);
    EXPECT_EQ(idle.answered, idle.probes);
    EXPECT_LT(idle.worstSeconds, 1.0);
}

TEST(StoreFairness, TricklingClientsHoldingEveryConnectionAreCutAtTheWholeRequestDeadline)
{
    TempDir dir;
    StoreProcess store(dir.Path(), {}, {"--max-connections", "8", "--request-timeout", "3", "--idle-timeout", "60"});
    const std::string head = "GET /GameSettings/.json HTTP/1.1\r\nHost: a\r\nX-Slow: ";
    std::vector<int> fds;
    for (int i = 0; i < 8; ++i) {
        fds.push_back(StoreScenarios::OpenLoopback(store.Port()));
        ASSERT_GE(fds.back(), 0);
    }
    // A byte every quarter second on each: far more often than any wait between reads.
    std::vector<int> status(fds.size(), 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (std::size_t sent = 0;
         std::count(status.begin(), status.end(), 0) > 0 && std::chrono::steady_clock::now() < until; ++sent) {
        const char byte = sent < head.size() ? head[sent] : 'x';
        for (std::size_t i = 0; i < fds.size(); ++i)
            if (status[i] == 0) {
                send(fds[i], &byte, 1, MSG_NOSIGNAL);
                status[i] = AnswerWaiting(fds[i], 0);
            }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        if (sent == 1) {
            EXPECT_EQ(RawStatus(store.Port(), "GET /GameSettings/.json HTTP/1.1\r\nHost: a\r\n\r\n"), 503)
                << "the tricklers hold every connection";
        }
    }
    for (std::size_t i = 0; i < fds.size(); ++i)
        EXPECT_EQ(status[i], 408) << "trickling client " << i;
    EXPECT_EQ(RawStatus(store.Port(), "GET /GameSettings/.json HTTP/1.1\r\nHost: a\r\n\r\n"), 200);
    for (const int fd : fds)
        close(fd);
}

TEST(StoreFairness, AKeepAliveConnectionEndsAtItsRequestCapOrItsIdleTimeout)
{
    struct Case {
        const char* what;
        std::vector<std::string> flags;
        int requests;
        bool lastSaysClose;
    };
    const Case cases[] = {
        {"the request cap", {"--keep-alive-requests", "3", "--idle-timeout", "60"}, 3, true},
        {"the idle timeout", {"--idle-timeout", "1"}, 1, false},
    };
    const std::string get = "GET /GameSettings/.json HTTP/1.1\r\nHost: a\r\n\r\n";
    for (const Case& c : cases) {
        TempDir dir;
        StoreProcess store(dir.Path(), {}, c.flags);
        const int fd = StoreScenarios::OpenLoopback(store.Port());
        ASSERT_GE(fd, 0);
        for (int i = 1; i <= c.requests; ++i) {
            ASSERT_EQ(send(fd, get.data(), get.size(), MSG_NOSIGNAL), static_cast<ssize_t>(get.size()));
            const std::string answer = ReadAnswer(fd, 5000);
            ASSERT_EQ(answer.rfind("HTTP/1.1 200 ", 0), 0u) << c.what << ", request " << i << ": " << answer;
            const bool last = i == c.requests && c.lastSaysClose;
            EXPECT_EQ(answer.find("Connection: close") != std::string::npos, last)
                << c.what << ", request " << i << ": " << answer;
        }
        EXPECT_TRUE(Ends(fd, 10000)) << c.what << ": the connection stayed open";
        close(fd);
    }
}

TEST(StoreFairness, PastTheConnectionLimitTheLongestIdleGoesFirstThenNewcomersGetA503)
{
    TempDir dir;
    StoreProcess store(dir.Path(), {}, {"--max-connections", "8", "--idle-timeout", "60"});
    const std::string get = "GET /GameSettings/.json HTTP/1.1\r\nHost: a\r\n\r\n";
    std::vector<int> fds;
    for (int i = 0; i < 8; ++i) {
        fds.push_back(StoreScenarios::OpenLoopback(store.Port()));
        ASSERT_EQ(send(fds.back(), get.data(), get.size(), 0), static_cast<ssize_t>(get.size()));
        ASSERT_EQ(AnswerWaiting(fds.back(), 5000), 200);
    }
    // Idle ones make room: the oldest is closed for the newcomer.
    const int newcomer = StoreScenarios::OpenLoopback(store.Port());
    ASSERT_EQ(send(newcomer, get.data(), get.size(), 0), static_cast<ssize_t>(get.size()));
    EXPECT_EQ(AnswerWaiting(newcomer, 5000), 200);
    char byte;
    pollfd p{fds[0], POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    EXPECT_EQ(recv(fds[0], &byte, 1, 0), 0) << "the longest idle connection was closed";

    // Every connection busy with a half-sent request: no idle one to close, a quick 503.
    const std::string half = "GET /GameSettings/.json HTTP/1.1\r\n";
    for (std::size_t i = 1; i < fds.size(); ++i)
        send(fds[i], half.data(), half.size(), MSG_NOSIGNAL);
    send(newcomer, half.data(), half.size(), MSG_NOSIGNAL);
    // The store must have read the halves before the next one knocks (they are what makes them busy).
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const int refused = StoreScenarios::OpenLoopback(store.Port());
    EXPECT_EQ(AnswerWaiting(refused, 5000), 503);
    for (const int fd : fds)
        close(fd);
    close(newcomer);
    close(refused);
}

TEST(StoreFairness, HeaderLimitsAreRefusedWhileTheHeadersArrive)
{
    TempDir dir;
    StoreProcess store(dir.Path());
    struct Case {
        const char* what;
        std::string start;
        std::string repeat; // sent again and again, never finishing the head
        int status;
    };
    const Case cases[] = {
        {"endless small headers", "GET /GameSettings/.json HTTP/1.1\r\nHost: a\r\n", "X-A: b\r\n", 431},
        {"one endless header", "GET /GameSettings/.json HTTP/1.1\r\nHost: a\r\nX-Long: ", std::string(512, 'v'), 431},
        {"a request line without an end", "GET /", std::string(512, 'a'), 414},
    };
    for (const Case& c : cases) {
        const int fd = StoreScenarios::OpenLoopback(store.Port());
        ASSERT_GE(fd, 0);
        ASSERT_GT(send(fd, c.start.data(), c.start.size(), MSG_NOSIGNAL), 0);
        // Up to 4 MiB, far past every limit: the answer must come while the client is still sending.
        int status = 0;
        std::size_t sent = 0;
        while (status == 0 && sent < (4u << 20)) {
            const ssize_t n = send(fd, c.repeat.data(), c.repeat.size(), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
            status = AnswerWaiting(fd, 1);
        }
        if (status == 0)
            status = AnswerWaiting(fd, 2000);
        EXPECT_EQ(status, c.status) << c.what << " (" << sent << " bytes sent)";
        EXPECT_LT(sent, 4u << 20) << c.what << ": no answer while the head kept coming";
        close(fd);
    }
    EXPECT_EQ(RawStatus(store.Port(), "GET /GameSettings/.json HTTP/1.1\r\nHost: a\r\n\r\n"), 200);
}

TEST(StoreFairness, StoppingClosesIdleConnectionsAtOnce)
{
    TempDir dir;
    StoreProcess store(dir.Path(), {}, {"--idle-timeout", "60"});
    const std::string get = "GET /GameSettings/.json HTTP/1.1\r\nHost: a\r\n\r\n";
    std::vector<int> fds;
    for (int i = 0; i < 10; ++i) {
        fds.push_back(StoreScenarios::OpenLoopback(store.Port()));
        send(fds.back(), get.data(), get.size(), 0);
        ASSERT_EQ(AnswerWaiting(fds.back(), 5000), 200);
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(store.Stop(SIGTERM), 0);
    // At once: well within the default idle timeout of 5 s, let alone the 60 s the connections have here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    for (const int fd : fds)
        close(fd);
}
