#pragma once

#include "Store_Options.h"
#include "Store_Service.h"

#include <memory>
#include <string>

namespace Tarnwick::Store {

// IMF-fixdate (RFC 7231), e.g. "Sun, 06 Nov 1994 08:49:37 GMT".
std::string HttpDate(long long unixSeconds);

// The HTTP front of the store. One thread owns every connection and reads requests with bounds
// and deadlines; a request is handed to a worker only once it has arrived whole, so slow or idle
// clients hold a socket, never a thread. Sign-ins and registrations, which wait for the password
// hasher, have their own workers so that record requests never queue behind them.
class HttpServer {
public:
    HttpServer(const Options& options, Service& service);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds the listening socket; returns the port or -1.
    int Bind();
    // Serves until Stop(); returns false when serving could not start.
    bool Run();
    // From any thread: stops accepting, closes idle and half-received connections at once and
    // returns from Run once the answers in flight are written.
    void Stop();

    // Answers one whole request (as framed by RequestReader) in the calling thread, as a worker
    // does, and returns the bytes of the answer; for tests and fuzzing of the request handling.
    std::string Answer(const std::string& request);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace Tarnwick::Store
