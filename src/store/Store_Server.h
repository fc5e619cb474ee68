#pragma once

#include "Store_Options.h"
#include "Store_Service.h"

#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace Tarnwick::Store {

// IMF-fixdate (RFC 7231), e.g. "Sun, 06 Nov 1994 08:49:37 GMT".
std::string HttpDate(long long unixSeconds);

// The HTTP front of the store: limits, headers and the request log around Service.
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
    void Stop();

private:
    const Options& options_;
    Service& service_;
    std::unique_ptr<httplib::Server> server_;
};

} // namespace Tarnwick::Store
