// The engine layer's HTTP client against loopback servers.
#include "platform/Http.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace Tarnwick::Platform;
using TestSupport::DrainUntil;
using TestSupport::FakeStore;
using TestSupport::LogCapture;

namespace {

// Only the read timeout varies between tests: 150 ms to force a timeout, 30 s to rule one out.
HttpSettings Quick(int readMs = 2000) {
    HttpSettings s;
    s.connectTimeout = std::chrono::milliseconds(2000);
    s.readTimeout = std::chrono::milliseconds(readMs);
    s.writeTimeout = std::chrono::milliseconds(2000);
    return s;
}

// A port that nothing listens on: bound once, then released.
int ClosedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname then reports.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    // sin_port is in network byte order and must be converted before it goes into a URL.
    return ntohs(addr.sin_port);
}

TEST(HttpClient, CompletionsRunOnlyWhenTheQueueIsDrained) {
    FakeStore store;
    store.SetRecord("Users/0.json", R"({"userName":"a"})");
    MainThreadQueue queue;
    HttpClient http(queue, Quick());
    // Atomic because a callback wrongly run on a worker thread would touch the counter from there.
    std::atomic<int> calls{0};
    HttpResponse got;
    http.Get(store.Base() + "Users/0.json", [&](const HttpResponse& r) {
        got = r;
        ++calls;
    });
    // Wait for the answer to be queued without running it.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls the queue length instead of draining, since draining would run the callback under
    // test. The ten-second limit turns a lost answer into a failed assertion rather than a hang.
    while (queue.Pending() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(queue.Pending(), 1u);
    // The answer is already queued here, yet the callback has not run. Only Drain, on this thread,
    // runs it.
    EXPECT_EQ(calls.load(), 0);
    queue.Drain();
    EXPECT_EQ(calls.load(), 1);
    EXPECT_TRUE(got.Success());
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, R"({"userName":"a"})");
}

TEST(HttpClient, PutSendsJsonAndTheTokenOnlyToItsOrigin) {
    // Two stores listen on different ports, which makes them different origins although the host
    // is the same.
    FakeStore store, other;
    MainThreadQueue queue;
    HttpClient http(queue, Quick());
    http.SetBearerToken(store.Base(), "secret-token");
    // A plain int is enough, because the callbacks run on this thread while DrainUntil drains the
    // queue.
    int done = 0;
    http.PutJson(store.Base() + "Users/1/.json", R"({"userIndex":"1"})", [&](const HttpResponse& r) {
        EXPECT_TRUE(r.Success());
        ++done;
    });
    http.Get(other.Base() + "time", [&](const HttpResponse&) { ++done; });
    ASSERT_TRUE(DrainUntil(queue, [&] { return done == 2; }));
    auto puts = store.Puts();
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0].authorization, "Bearer secret-token");
    EXPECT_EQ(puts[0].body, R"({"userIndex":"1"})");
    // A write to "Users/1/.json" is found under "Users/1.json", so both spellings name one record.
    EXPECT_EQ(store.Record("Users/1.json"), R"({"userIndex":"1"})");
    ASSERT_EQ(other.Requests().size(), 1u);
    // The token was set for the first store's base address, so the request to the other one
    // carries no authorization header.
    EXPECT_EQ(other.Requests()[0].authorization, "");

    // Clearing affects requests made afterwards: the next write goes to the same origin but
    // without the header.
    http.ClearBearerToken();
    http.PutJson(store.Base() + "Users/1/.json", "{}", [&](const HttpResponse&) { ++done; });
    ASSERT_TRUE(DrainUntil(queue, [&] { return done == 3; }));
    EXPECT_EQ(store.Puts().back().authorization, "");
}

TEST(HttpClient, WritesOfOneRecordReachTheServerInOrder) {
    FakeStore store;
    MainThreadQueue queue;
    HttpClient http(queue, Quick());
    int done = 0;
    // Each write to the one record is followed by a read of a different record, Users/10 to
    // Users/39. The reads give the workers unrelated jobs to interleave, while the 30 writes must
    // keep their order.
    for (int i = 0; i < 30; ++i) {
        http.PutJson(store.Base() + "Users/2/.json", "{\"n\":" + std::to_string(i) + "}",
                     [&](const HttpResponse&) { ++done; });
        http.Get(store.Base() + "Users/" + std::to_string(10 + i) + ".json", [&](const HttpResponse&) { ++done; });
    }
    ASSERT_TRUE(DrainUntil(queue, [&] { return done == 60; }));
    std::vector<std::string> bodies;
    for (auto& p : store.Puts()) bodies.push_back(p.body);
    ASSERT_EQ(bodies.size(), 30u);
    // Checking each body in turn catches swapped writes that the final record alone would hide, as
    // n = 29 could still arrive last.
    for (int i = 0; i < 30; ++i) EXPECT_EQ(bodies[i], "{\"n\":" + std::to_string(i) + "}");
    EXPECT_EQ(store.Record("Users/2.json"), "{\"n\":29}");
}

TEST(HttpClient, ATimeoutFailsSilentlyIntoTheDebugLog) {
    LogCapture log;
    FakeStore store;
    // The store withholds its answer on this path until Release, so the 150 ms read timeout is
    // what ends the request.
    store.HoldPath("/slow.json");
    MainThreadQueue queue;
    HttpClient http(queue, Quick(150));
    http.SetBearerToken(store.Base(), "secret-token");
    bool called = false;
    HttpResponse got;
    http.Get(store.Base() + "slow.json", [&](const HttpResponse& r) {
        called = true;
        got = r;
    });
    ASSERT_TRUE(DrainUntil(queue, [&] { return called; }));
    // Lets the held request finish on the server side before the store is destroyed.
    store.Release();
    // A timeout still completes the callback, with transportOk false and a reason in error, so
    // callers need no separate path for it.
    EXPECT_FALSE(got.transportOk);
    EXPECT_FALSE(got.Success());
    EXPECT_FALSE(got.error.empty());
    auto lines = log.Lines();
    // One failure gives exactly one line at debug level. It names the requested path so the
    // failure can be traced, but must not contain the bearer token.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::Debug);
    EXPECT_NE(lines[0].text.find("slow.json"), std::string::npos);
    EXPECT_EQ(lines[0].text.find("secret-token"), std::string::npos);
}

TEST(HttpClient, RefusedConnectionsAndBadUrlsFailWithoutAnAnswer) {
    LogCapture log;
    MainThreadQueue queue;
    HttpClient http(queue, Quick());
    std::vector<HttpResponse> got;
    const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x.json";
    // The four cases are a refused connection, an unsupported scheme, a line break that could
    // smuggle an extra header into the request, and text that is no URL at all.
    for (const std::string& url : {closed, std::string("ftp://127.0.0.1/x"), std::string("http://127.0.0.1/a\r\nX: y"),
                                   std::string("not a url")}) {
        http.Get(url, [&](const HttpResponse& r) { got.push_back(r); });
    }
    // URLs that cannot be requested also complete through the queue, so each of the four calls
    // yields one response.
    ASSERT_TRUE(DrainUntil(queue, [&] { return got.size() == 4; }));
    for (auto& r : got) EXPECT_FALSE(r.transportOk);
    for (auto& l : log.Lines()) EXPECT_EQ(l.level, LogLevel::Debug);
}

TEST(HttpClient, ErrorStatusesArriveAsAnswersThatAreNotSuccesses) {
    // A server of its own is used here because the test needs a fixed 409 answer to a PUT.
    httplib::Server server;
    server.set_tcp_nodelay(true);
    server.Put("/Users/3.json", [](const httplib::Request&, httplib::Response& res) {
        res.status = 409;
        res.set_content(R"({"error":"stale"})", "application/json");
    });
    // Binding comes first so the port is known before the blocking listen call moves to its own
    // thread.
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread t([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    MainThreadQueue queue;
    {
        // The inner block destroys the client before the server is stopped.
        HttpClient http(queue, Quick());
        HttpResponse got;
        bool called = false;
        http.PutJson("http://127.0.0.1:" + std::to_string(port) + "/Users/3.json", "{}", [&](const HttpResponse& r) {
            got = r;
            called = true;
        });
        ASSERT_TRUE(DrainUntil(queue, [&] { return called; }));
        // transportOk says that an answer arrived, Success that its status was a good one. A 409
        // sets the first and not the second, and its status stays readable.
        EXPECT_TRUE(got.transportOk);
        EXPECT_EQ(got.status, 409);
        EXPECT_FALSE(got.Success());
    }
    // Stopping makes listen_after_bind return, without which the join would wait for ever.
    server.stop();
    t.join();
}

TEST(HttpClient, DestroyingTheClientAbortsRequestsInFlight) {
    FakeStore store;
    store.HoldPath("/held.json");
    MainThreadQueue queue;
    bool called = false;
    {
        // With a 30 s read timeout the held request cannot end by itself during the test, so
        // leaving the block has to abort it.
        HttpSettings one = Quick(30000);
        one.workers = 1;  // the second request waits behind the held one
        HttpClient http(queue, one);
        http.Get(store.Base() + "held.json", [&](const HttpResponse&) { called = true; });
        http.Get(store.Base() + "queued.json", [&](const HttpResponse&) { called = true; });
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Waits until the store has seen the first request, so that the client is destroyed with
        // one request truly in flight and not merely queued.
        while (store.Requests().empty() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(store.Requests().empty());
    }
    store.Release();
    // Any completion left behind by the destroyed client would run here and set the flag. The flag
    // is declared outside the block, so it is still alive for such a call.
    queue.Drain();
    EXPECT_FALSE(called);
}

TEST(HttpClient, BlockingGetExposesResponseHeaders) {
    FakeStore store;
    store.SetDate("Wed, 23 Dec 2026 04:43:09 GMT");
    MainThreadQueue queue;
    HttpClient http(queue, Quick());
    // The blocking call returns its response directly and bypasses the queue, which is why Pending
    // is still zero at the end.
    auto r = http.GetBlocking(store.Base() + "GameSettings/.json");
    EXPECT_TRUE(r.Success());
    // A record that was not set is answered with the JSON text null and a success status, so
    // callers must check the body too.
    EXPECT_EQ(r.body, "null");
    EXPECT_EQ(r.Header("date"), "Wed, 23 Dec 2026 04:43:09 GMT");
    EXPECT_EQ(FetchNetworkTime(http, store.Base()), (DateTime{2026, 12, 23, 4, 43, 9}));
    EXPECT_EQ(queue.Pending(), 0u);
}

TEST(HttpClient, NetworkTimeIsYearOneOnAnyFailure) {
    FakeStore noDate;
    FakeStore badDate;
    badDate.SetDate("yesterday");
    MainThreadQueue queue;
    HttpClient http(queue, Quick());
    // Three failures give the same result: no Date header, a Date that cannot be parsed, and no
    // connection. A caller tells failure from a real time by the year 1.
    EXPECT_EQ(FetchNetworkTime(http, noDate.Base()), DateTime::MinValue());
    EXPECT_EQ(FetchNetworkTime(http, badDate.Base()), DateTime::MinValue());
    EXPECT_EQ(FetchNetworkTime(http, "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/"), DateTime::MinValue());
    EXPECT_EQ(DateTime::MinValue().year, 1);
}

struct DateCase {
    const char* text;
    DateTime expected;
};

class HttpDateParse : public ::testing::TestWithParam<DateCase> {};

// The input text is added to the message so that a failing row can be recognised.
TEST_P(HttpDateParse, ReturnsUniversalTimeOrYearOne) {
    EXPECT_EQ(ParseHttpDate(GetParam().text), GetParam().expected) << GetParam().text;
}

// A default DateTime marks a failed parse, so failure has no separate flag.
constexpr DateTime kFailed{};

// Offsets are removed to reach universal time: 00:30 at +0100 becomes 23:30 the day before, here
// crossing into 2025, and 23:30 at -01:00 becomes 00:30 on 1 January 2027. A missing zone counts
// as universal time, and the two-digit year 94 reads as 1994. 29 February passes in 2032, a leap
// year, but fails in 2027. Year 1 at +0100 fails because the shift would land before the earliest
// date.
INSTANTIATE_TEST_SUITE_P(
    Table, HttpDateParse,
    ::testing::Values(DateCase{"Sun, 06 Nov 1994 08:49:37 GMT", {1994, 11, 6, 8, 49, 37}},
                      DateCase{"Sunday, 06-Nov-94 08:49:37 GMT", {1994, 11, 6, 8, 49, 37}},
                      DateCase{"Sun Nov  6 08:49:37 1994", {1994, 11, 6, 8, 49, 37}},
                      DateCase{"sun, 6 nov 1994 08:49:37 gmt", {1994, 11, 6, 8, 49, 37}},
                      DateCase{"Thu, 01 Jan 2026 00:30:00 +0100", {2025, 12, 31, 23, 30, 0}},
                      DateCase{"Thu, 31 Dec 2026 23:30:00 -01:00", {2027, 1, 1, 0, 30, 0}},
                      DateCase{"Sun, 29 Feb 2032 10:00:00 UTC", {2032, 2, 29, 10, 0, 0}},
                      DateCase{"Wed, 23 Dec 2026 04:43:09", {2026, 12, 23, 4, 43, 9}},
                      DateCase{"Mon, 29 Feb 2027 10:00:00 GMT", kFailed},
                      DateCase{"Mon, 31 Apr 2026 10:00:00 GMT", kFailed},
                      DateCase{"Mon, 01 Foo 2026 10:00:00 GMT", kFailed},
                      DateCase{"Mon, 01 Jan 2026 24:00:00 GMT", kFailed},
                      DateCase{"Mon, 01 Jan 2026 10:60:00 GMT", kFailed},
                      DateCase{"Mon, 01 Jan 2026 10:00:00 PST", kFailed},
                      DateCase{"Mon, 01 Jan 2026 10:00:00 GMT extra", kFailed},
                      DateCase{"Mon, 01 Jan 0001 00:00:00 +0100", kFailed},
                      DateCase{"", kFailed},
                      DateCase{"1767225600", kFailed}));

}  // namespace
