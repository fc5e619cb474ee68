#pragma once
// HTTP client service. Requests run on a small pool of worker threads; their
// completions are posted to a MainThreadQueue and so reach game logic only
// when the frame loop drains it. Failures never surface to the player: they
// are reported to the completion and written to the log at debug level.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/MainThreadQueue.h"

namespace Tarnwick::Platform {

// A civil date and time. Default-constructed it is the minimum value, year 1.
struct DateTime {
    int year = 1, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;

    static constexpr DateTime MinValue() { return {}; }
    constexpr bool operator==(const DateTime&) const = default;
};

// Parses an HTTP date (IMF-fixdate, RFC 850 or asctime form, optionally with a
// numeric zone offset) and returns it in universal time; MinValue on failure.
DateTime ParseHttpDate(std::string_view text);

struct HttpResponse {
    bool transportOk = false;  // an answer arrived, whatever its status
    int status = 0;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string error;  // why no answer arrived

    bool Success() const { return transportOk && status >= 200 && status < 300; }
    // First header of that name, compared without regard to case; empty if absent.
    std::string Header(std::string_view name) const;
};

struct HttpSettings {
    std::chrono::milliseconds connectTimeout{5000};
    std::chrono::milliseconds readTimeout{5000};
    std::chrono::milliseconds writeTimeout{5000};
    // Also the most requests one client has in flight at once.
    int workers = 4;
    // A request that failed in a way worth trying again (no answer, 429, a server error; for a
    // PUT only no answer, 500 or 503) is sent again after a growing, jittered delay. Later
    // requests to the same URL wait for it, so the order of writes holds.
    int retries = 5;
    std::chrono::milliseconds retryDelay{100};
};

class HttpClient {
public:
    using Completion = std::function<void(const HttpResponse&)>;

    explicit HttpClient(MainThreadQueue& completions, HttpSettings settings = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The token is sent as "Authorization: Bearer" only to the origin
    // (scheme, host and port) of `baseUrl`, never to other hosts.
    void SetBearerToken(std::string_view baseUrl, std::string token);
    void ClearBearerToken();

    // Requests to the same URL are sent in the order they were made, so the
    // last write of a record is the one the server keeps.
    void Get(std::string url, Completion done);
    // `createOnly` sends "If-None-Match: *": the server may create the
    // record but must not replace one.
    void PutJson(std::string url, std::string body, Completion done, bool createOnly = false);

    // Blocks the calling thread until the request ends; the response carries
    // its headers.
    HttpResponse GetBlocking(const std::string& url);

    // Requests made whose completions are not yet posted to the queue.
    std::size_t Outstanding() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The universal time of a response's "Date" header; MinValue when the request
// failed or the header is missing or malformed.
DateTime DateFromResponse(const HttpResponse& response);

// Reads the network time from `url` with a blocking GET.
DateTime FetchNetworkTime(HttpClient& client, const std::string& url);

}  // namespace Tarnwick::Platform
