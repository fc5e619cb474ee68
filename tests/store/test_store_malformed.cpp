/*
 * Sends a running store one odd request after another, as raw bytes, and checks both the status
 * and that nothing changed. Request builds most of the messages, and a table pairs each with the
 * status it must get. One player with a valid token and a record at index 0 is set up first, and
 * that record is the target of most of the writes. After each case an ordinary client reads the
 * data back, so a case that stops the store or alters a record is named at once. All cases share
 * one store, so an effect left by one would show up in the next.
 */
#include "StoreProcess.h"

#include <gtest/gtest.h>

using namespace StoreTest;
using nlohmann::json;

namespace {

// `headers` goes in as it is, so each header in it must bring its own line end. Content-Length is
// counted from the body, which keeps a damaged body correctly framed; with `withLength` false it
// is left out, for the cases about a missing length.
std::string Request(const std::string& method, const std::string& target, const std::string& headers,
                    const std::string& body, bool withLength = true)
{
    std::string out = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers;
    if (withLength)
        out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return out + "\r\n" + body;
}

} // namespace

TEST(StoreMalformed, EveryOddRequestGetsA4xxAndChangesNothing)
{
    TempDir dir;
    StoreProcess store(dir.Path());
    auto client = store.Client();
    const Account player = CreateAccount(*client, "target");
    auto created = client->Put("/Users/0.json", Bearer(player.token), NewUserRecord(0, player.id).dump(),
                               "application/json");
    ASSERT_TRUE(created && created->status == 200);

    // A valid token, so that a refused write is refused for its oddity and not with a 401.
    const std::string auth = "Authorization: Bearer " + player.token + "\r\n";
    // This body is acceptable in itself: the last write of the test sends it and gets 200. A
    // refusal in the table therefore comes from what the case changed around it.
    const std::string good = NewUserRecord(0, player.id, "Changed").dump();
    // The object and 40 arrays make 41 levels, over the limit of 32. The brackets balance, so the
    // text is valid JSON and only its depth can be at fault.
    const std::string deep = "{\"a\":" + std::string(40, '[') + std::string(40, ']') + "}";
    // The name alone is 71680 bytes, already more than the 65536 allowed for the body.
    std::string big = NewUserRecord(0, player.id, std::string(70 * 1024, 'x')).dump();
    std::string manyHeaders;
    // The lines are short, 10 of 15 bytes and 90 of 16, or 1590 bytes together, so it is their
    // number that is tested and not their size.
    for (int i = 0; i < 100; ++i)
        manyHeaders += "X-Filler-" + std::to_string(i) + ": y\r\n";
    std::string badUtf8 = good;
    // The bytes FF and FE do not occur in UTF-8. Request measures the body after this change, so
    // the length still fits.
    badUtf8.replace(badUtf8.find("Changed"), 7, "Ch\xff\xfe");

    struct Case {
        const char* what;
        std::string bytes;
        int status;
    };
    // The status tells which rule must catch the request. The two Content-Length headers carry the
    // same value and must still get 400, so agreeing duplicates are not merged. A token with one
    // more character must get 401, which rules out comparing only its beginning. An index of
    // 10000001 or one written 00 is an unknown path, 404, and not a bad request. The settings
    // write has a valid token and gets 403, because being signed in is not enough to replace them
    // with an empty object.
    const Case cases[] = {
        {"body not JSON", Request("PUT", "/Users/0.json", auth, "{not json"), 400},
        {"truncated JSON", Request("PUT", "/Users/0.json", auth, good.substr(0, good.size() / 2)), 400},
        {"nesting deeper than 32", Request("PUT", "/Users/0.json", auth, deep), 400},
        {"body an array", Request("PUT", "/Users/0.json", auth, "[]"), 400},
        {"body null", Request("PUT", "/Users/0.json", auth, "null"), 400},
        {"body a string", Request("PUT", "/Users/0.json", auth, "\"x\""), 400},
        {"empty body", Request("PUT", "/Users/0.json", auth, ""), 400},
        {"invalid UTF-8", Request("PUT", "/Users/0.json", auth, badUtf8), 400},
        {"body over 64 KiB", Request("PUT", "/Users/0.json", auth, big), 413},
        {"chunked body", Request("PUT", "/Users/0.json", auth + "Transfer-Encoding: chunked\r\n",
                                 "5\r\nhello\r\n0\r\n\r\n", false), 411},
        {"no Content-Length", Request("PUT", "/Users/0.json", auth, good, false), 411},
        {"two Content-Length headers",
         Request("PUT", "/Users/0.json", auth + "Content-Length: " + std::to_string(good.size()) + "\r\n", good), 400},
        {"dot-dot path", Request("GET", "/Users/../x.json", "", ""), 404},
        {"encoded dot-dot path", Request("GET", "/Users/%2e%2e/x.json", "", ""), 404},
        {"dot-dot write", Request("PUT", "/Users/0/../../GameSettings/.json", auth, good), 404},
        {"negative index", Request("GET", "/Users/-1.json", "", ""), 404},
        {"exponent index", Request("GET", "/Users/1e3.json", "", ""), 404},
        {"leading zero index", Request("PUT", "/Users/00.json", auth, good), 404},
        {"index out of range", Request("GET", "/Users/10000001.json", "", ""), 404},
        {"huge index", Request("GET", "/Users/99999999999999999999.json", "", ""), 404},
        {"word index", Request("PUT", "/Users/abc.json", auth, good), 404},
        {"encoded NUL", Request("GET", "/GameSettings/.json%00", "", ""), 404},
        {"no extension", Request("GET", "/Users/0", "", ""), 404},
        {"file-like path", Request("GET", "/etc/passwd", "", ""), 404},
        {"backup suffix", Request("GET", "/Users/0.json.bak", "", ""), 404},
        {"root", Request("GET", "/", "", ""), 404},
        {"DELETE a record", Request("DELETE", "/Users/0.json", auth, ""), 405},
        {"PATCH a record", Request("PATCH", "/Users/0.json", auth, good), 405},
        {"POST a record", Request("POST", "/Users/0.json", auth, good), 405},
        {"OPTIONS a record", Request("OPTIONS", "/Users/0.json", "", "", false), 405},
        {"GET the login", Request("GET", "/accounts/login", "", ""), 405},
        {"unknown method", Request("FOO", "/Users/0.json", auth, good), 400},
        {"TRACE", Request("TRACE", "/Users/0.json", "", "", false), 400},
        {"garbage request line", "HELLO\r\n\r\n", 400},
        {"no token", Request("PUT", "/Users/0.json", "", good), 401},
        {"token with a suffix", Request("PUT", "/Users/0.json", "Authorization: Bearer " + player.token + "x\r\n", good), 401},
        {"token in the wrong case", Request("PUT", "/Users/0.json", "Authorization: Bearer " + std::string(64, 'A') + "\r\n", good), 401},
        {"empty bearer", Request("PUT", "/Users/0.json", "Authorization: Bearer \r\n", good), 401},
        {"two Authorization headers", Request("PUT", "/Users/0.json", auth + auth, good), 400},
        {"control character in a header", Request("GET", "/Users/0.json", "X-Odd: a\x01z\r\n", ""), 400},
        {"too many headers", Request("GET", "/Users/0.json", manyHeaders, ""), 431},
        {"request line too long", Request("GET", "/Users/" + std::string(9000, '1') + ".json", "", ""), 414},
        {"player rewrites settings", Request("PUT", "/GameSettings/.json", auth, "{}"), 403},
        {"register with deep JSON", Request("POST", "/accounts/register", "", deep), 400},
        {"login with non-JSON", Request("POST", "/accounts/login", "", "login=a&password=b"), 400},
        {"login with numbers", Request("POST", "/accounts/login", "", R"({"login":1,"password":2})"), 400},
        {"consume with bad quantity", Request("POST", "/accounts/me/items/gem/consume", auth, R"({"quantity":-3})"), 400},
        {"grant to a malformed account", Request("POST", "/accounts/xyz/items", auth, R"({"itemId":"a","quantity":1})"), 404},
    };

    // Taken once, before the first case, and compared as text, so even a change in member order
    // would be noticed.
    const std::string record = client->Get("/Users/0.json")->body;
    const std::string settings = client->Get("/GameSettings/.json")->body;
    for (const auto& c : cases) {
        // Raw bytes, because an HTTP client library would not send many of these requests as they
        // are written.
        const int status = RawStatus(store.Port(), c.bytes);
        EXPECT_EQ(status, c.status) << c.what;
        // Still serving, and nothing moved.
        auto r = client->Get("/Users/0.json");
        // Ends the test here, as the cases after it would all fail for the same reason. A wrong
        // status only marks its own case and lets the others run.
        ASSERT_TRUE(r) << "store stopped answering after: " << c.what;
        EXPECT_EQ(r->body, record) << c.what;
        EXPECT_EQ(client->Get("/GameSettings/.json")->body, settings) << c.what;
        // Index 1 is the next free one, where a wrongly accepted write could have made a new
        // record.
        EXPECT_EQ(client->Get("/Users/1.json")->body, "null") << c.what;
    }
    // The good write still works afterwards.
    auto put = client->Put("/Users/0.json", Bearer(player.token), good, "application/json");
    ASSERT_TRUE(put);
    EXPECT_EQ(put->status, 200);
}
