/*
 * Checks the store's parsing and bookkeeping functions by calling them directly, with no server
 * process, socket or sleep. Flags, JSON bodies and request paths go in as text, and the tests look
 * at what is accepted as well as what is refused. The throttle tests pass in their own time
 * points, so long locks pass at once; within such a test the order of calls matters, because
 * attempts add up. No state is shared between tests.
 */
#include "Store_Json.h"
#include "Store_LoginThrottle.h"
#include "Store_Options.h"
#include "Store_Paths.h"
#include "Store_Server.h"
#include "Store_Tokens.h"

#include <gtest/gtest.h>

using namespace Tarnwick::Store;

TEST(StoreOptions, AcceptsTheDocumentedFlags)
{
    std::string error;
    auto options = ParseOptions({"--listen", "127.0.0.1:0", "--data-dir", "/tmp/x", "--admin-account", "abc"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->host, "127.0.0.1");
    EXPECT_EQ(options->port, 0);
    EXPECT_EQ(options->dataDir, "/tmp/x");
    EXPECT_EQ(options->adminAccount, "abc");

    // The flags may come in the other order, and the brackets that keep an IPv6 address apart from
    // its port are stripped: "[::1]:8080" gives host ::1 and port 8080. Without --admin-account
    // the field is empty, not absent or an error.
    options = ParseOptions({"--data-dir", "d", "--listen", "[::1]:8080"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->host, "::1");
    EXPECT_EQ(options->port, 8080);
    EXPECT_EQ(options->adminAccount, "");
}

TEST(StoreOptions, RejectsBadFlagsWithAMessage)
{
    // Apart from the empty row, a row has a single thing wrong, so that a failure points at one
    // rule: a missing flag, an address without port or host, a port outside 0 to 65535, a flag
    // without its value, an unknown flag, a count that is no number, or an empty directory.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--listen", "127.0.0.1:0"},
        {"--data-dir", "d"},
        {"--listen", "127.0.0.1", "--data-dir", "d"},
        {"--listen", "127.0.0.1:65536", "--data-dir", "d"},
        {"--listen", "127.0.0.1:-1", "--data-dir", "d"},
        {"--listen", ":80", "--data-dir", "d"},
        {"--listen", "127.0.0.1:0", "--data-dir"},
        {"--listen", "127.0.0.1:0", "--data-dir", "d", "--verbose"},
        {"--listen", "127.0.0.1:0", "--data-dir", "d", "--threads", "zero"},
        {"--listen", "127.0.0.1:0", "--data-dir", "", },
    };
    for (const auto& args : cases) {
        // Declared inside the loop, so that the check for a message cannot pass on text left by
        // the row before.
        std::string error;
        std::string joined;
        for (const auto& a : args)
            joined += a + " ";
        EXPECT_FALSE(ParseOptions(args, error)) << joined;
        EXPECT_FALSE(error.empty()) << joined;
    }
}

TEST(StoreJson, DepthCountsContainersOutsideStrings)
{
    EXPECT_EQ(JsonDepth(R"({})"), 1);
    // Nested containers add up: object 1, array 2, object 3, inner array 4.
    EXPECT_EQ(JsonDepth(R"({"a":[{"b":[]}]})"), 4);
    // The escaped quote does not end the string, so the brackets after it are still text and only
    // the outer object counts.
    EXPECT_EQ(JsonDepth(R"({"a":"[[[[{{{{\"[["})"), 1);
    std::string deep = std::string(32, '[') + std::string(32, ']');
    EXPECT_EQ(JsonDepth(deep), 32);

    std::string error;
    // The object itself is one level: 31 arrays inside it make 32, which is accepted, and 32 make
    // 33, which is refused.
    EXPECT_TRUE(ParseObject("{\"a\":" + std::string(31, '[') + std::string(31, ']') + "}", error)) << error;
    EXPECT_FALSE(ParseObject("{\"a\":" + std::string(32, '[') + std::string(32, ']') + "}", error));
    // Arrays and null are valid JSON, but the top level has to be an object.
    EXPECT_FALSE(ParseObject("[1,2]", error));
    EXPECT_FALSE(ParseObject("null", error));
    EXPECT_FALSE(ParseObject("{\"a\":1", error));
    EXPECT_FALSE(ParseObject("", error));
}

TEST(StoreJson, KeepsMemberOrder)
{
    std::string error;
    auto parsed = ParseObject(R"({"userName":"a","userIndex":"0","foodCount":5})", error);
    ASSERT_TRUE(parsed);
    // The dump must equal the input byte for byte. A container that sorts its keys would put
    // foodCount first.
    EXPECT_EQ(parsed->dump(), R"({"userName":"a","userIndex":"0","foodCount":5})");
}

TEST(StorePaths, StrictGrammar)
{
    struct Case {
        const char* path;
        RouteKind kind;
        long long index;
    };
    // Rows come in near pairs around a rule. Index 10000000 is the largest accepted and 10000001
    // matches nothing; leading zeros, signs and exponents are refused although a number parser
    // might take them. Case counts in both the route names and the hex digits of an account id.
    const Case cases[] = {
        {"/GameSettings/.json", RouteKind::GameSettings, -1},
        {"/Users/0.json", RouteKind::User, 0},
        {"/Users/0/.json", RouteKind::User, 0},
        {"/Users/7.json", RouteKind::User, 7},
        {"/Users/10000000.json", RouteKind::User, 10000000},
        {"/Users/10000001.json", RouteKind::None, -1},
        {"/Users/007.json", RouteKind::None, -1},
        {"/Users/-1.json", RouteKind::None, -1},
        {"/Users/+1.json", RouteKind::None, -1},
        {"/Users/1e3.json", RouteKind::None, -1},
        {"/Users/.json", RouteKind::UserList, -1},
        {"/Users//.json", RouteKind::None, -1},
        {"/Users/../x.json", RouteKind::None, -1},
        {"/Users/1/2.json", RouteKind::None, -1},
        {"/Users/1.json/", RouteKind::None, -1},
        {"/users/1.json", RouteKind::None, -1},
        {"/GameSettings.json", RouteKind::None, -1},
        {"/GameSettings/.json/", RouteKind::None, -1},
        {"//GameSettings/.json", RouteKind::None, -1},
        {"/accounts/register", RouteKind::Register, -1},
        {"/accounts/login", RouteKind::Login, -1},
        {"/accounts/logout", RouteKind::Logout, -1},
        {"/accounts/me/items", RouteKind::MyItems, -1},
        {"/accounts/me/items/gem_1/consume", RouteKind::ConsumeItem, -1},
        {"/accounts/me/items/../consume", RouteKind::None, -1},
        {"/accounts/0123456789abcdef0123456789abcdef/items", RouteKind::GrantItem, -1},
        {"/accounts/0123456789ABCDEF0123456789abcdef/items", RouteKind::None, -1},
        {"/accounts/me/items/", RouteKind::None, -1},
        {"/", RouteKind::None, -1},
        {"", RouteKind::None, -1},
    };
    for (const auto& c : cases) {
        const Route route = MatchRoute(c.path);
        EXPECT_EQ(route.kind, c.kind) << c.path;
        // The index is compared for user routes only; the -1 in the other rows is a filler.
        if (c.kind == RouteKind::User) {
            EXPECT_EQ(route.index, c.index) << c.path;
        }
    }
}

TEST(StoreHttpDate, FormatsImfFixdate)
{
    // The day of the month is padded to two digits, and the time is in GMT whatever the zone of
    // the machine.
    EXPECT_EQ(HttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(HttpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
}

TEST(StoreThrottle, LocksAfterRepeatedAttemptsWithGrowingDelay)
{
    using std::chrono::seconds;
    LoginThrottle throttle;
    const auto t0 = LoginThrottle::TimePoint{} + std::chrono::hours(1);
    // All attempts use the same instant, so nothing can decay between them.
    for (int i = 0; i < LoginThrottle::FreeFailures; ++i)
        EXPECT_EQ(throttle.Attempt("bob", t0), 0) << "free attempt " << i;
    EXPECT_EQ(throttle.LockedFor("bob", t0), 0);
    // The attempt past the free ones goes through but locks the login behind it.
    EXPECT_EQ(throttle.Attempt("bob", t0), 0);
    // Attempt returns the seconds left when it refuses and 0 when it lets the try through.
    EXPECT_EQ(throttle.Attempt("bob", t0), 1) << "refused while locked";
    // One second later the first lock has just ended, so the try passes and the next lock is twice
    // as long: 2 seconds. The refused try in between did not lengthen it.
    EXPECT_EQ(throttle.Attempt("bob", t0 + seconds(1)), 0);
    EXPECT_EQ(throttle.LockedFor("bob", t0 + seconds(1)), 2);
    EXPECT_EQ(throttle.LockedFor("alice", t0), 0) << "other logins are not affected";

    // The lock never exceeds the cap.
    auto t = t0 + seconds(10);
    // Moving ahead by exactly the remaining lock lands on its last instant, where a try is already
    // let through. Thirty doublings would go far past the cap if nothing limited them.
    for (int i = 0; i < 30; ++i) {
        t += seconds(throttle.LockedFor("bob", t));
        EXPECT_EQ(throttle.Attempt("bob", t), 0);
    }
    EXPECT_EQ(throttle.LockedFor("bob", t), LoginThrottle::MaxLock.count());

    throttle.Succeeded("bob");
    EXPECT_EQ(throttle.LockedFor("bob", t), 0);
    EXPECT_EQ(throttle.Attempt("bob", t), 0) << "a success starts the count over";
}

TEST(StoreThrottle, TheCountDecaysInsteadOfResettingWhenTheLongestLockEnds)
{
    using std::chrono::seconds;
    LoginThrottle throttle;
    auto t = LoginThrottle::TimePoint{} + std::chrono::hours(1);
    // Enough attempts to reach the longest lock.
    for (int i = 0; i < 20; ++i) {
        t += seconds(throttle.LockedFor("eve", t));
        ASSERT_EQ(throttle.Attempt("eve", t), 0);
    }
    ASSERT_EQ(throttle.LockedFor("eve", t), LoginThrottle::MaxLock.count());
    // A moment after the longest lock the next try locks for the longest time again: the doubling
    // does not start over at one second.
    t += LoginThrottle::MaxLock + seconds(1);
    // LockedFor reads 0 once the lock has run out, but the count behind it is kept, as the next
    // attempt shows.
    ASSERT_EQ(throttle.LockedFor("eve", t), 0);
    ASSERT_EQ(throttle.Attempt("eve", t), 0);
    EXPECT_EQ(throttle.LockedFor("eve", t), LoginThrottle::MaxLock.count());
    // Each further decay period without attempts takes one step off: half the lock, not none.
    t += LoginThrottle::MaxLock + LoginThrottle::DecayPeriod;
    ASSERT_EQ(throttle.Attempt("eve", t), 0);
    // The locks double from 1 second, so 512 is the tenth in the row 1, 2, 4 and so on.
    EXPECT_EQ(throttle.LockedFor("eve", t), 512);
    // Left alone long enough, the count decays to the free attempts again.
    t += LoginThrottle::MaxLock + 30 * LoginThrottle::DecayPeriod;
    // Only the free attempts are made here, so no lock may follow them.
    for (int i = 0; i < LoginThrottle::FreeFailures; ++i)
        EXPECT_EQ(throttle.Attempt("eve", t), 0);
    EXPECT_EQ(throttle.LockedFor("eve", t), 0);
}

TEST(StoreTokens, RandomAndHashed)
{
    const std::string a = RandomHex(32);
    const std::string b = RandomHex(32);
    EXPECT_TRUE(IsTokenSyntax(a));
    EXPECT_NE(a, b);
    // The same token has to give the same hash again, or a stored hash could not be matched with a
    // token presented later.
    EXPECT_EQ(TokenHash(a), TokenHash(a));
    EXPECT_NE(TokenHash(a), TokenHash(b));
    // The hash must not carry the token's own text anywhere inside it.
    EXPECT_EQ(TokenHash(a).find(a), std::string::npos);
    // Dropping one character keeps the alphabet valid, so this refusal comes from the length; the
    // row of G characters tests the alphabet instead.
    EXPECT_FALSE(IsTokenSyntax(a.substr(1)));
    EXPECT_FALSE(IsTokenSyntax(std::string(64, 'G')));
}
