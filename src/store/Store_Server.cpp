#include "Store_Server.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <sys/socket.h>

namespace Tarnwick::Store {

namespace {

constexpr std::size_t MaxHeaderCount = 64;
constexpr std::size_t MaxHeaderBytes = 16 * 1024;

const char* ReasonFor(int status)
{
    switch (status) {
    case 400:
        return "malformed request";
    case 404:
        return "no such path";
    case 405:
        return "method not allowed";
    case 411:
        return "a body needs a Content-Length";
    case 413:
        return "body larger than 64 KiB";
    case 414:
        return "request line too long";
    case 416:
        return "ranges are not supported";
    case 431:
        return "request headers too large";
    default:
        return status >= 500 ? "internal error" : "request refused";
    }
}

bool ExpectsBody(const std::string& method)
{
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

// Log fields come from the client: keep them on one line and bounded.
std::string Printable(const std::string& text)
{
    if (text.empty())
        return "-";
    std::string out;
    const std::size_t limit = std::min<std::size_t>(text.size(), 200);
    for (std::size_t i = 0; i < limit; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x21 || c >= 0x7f || c == '%') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (text.size() > limit)
        out += "...";
    return out;
}

std::mutex logMutex;

// The library listens with a backlog of 5, so a burst of connecting clients is dropped or reset;
// listening again on the bound socket raises it.
class StoreHttpServer : public httplib::Server {
public:
    bool RaiseBacklog(int backlog) { return ::listen(svr_sock_, backlog) == 0; }
};

void LogRequest(const httplib::Request& req, const httplib::Response& res)
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &tm);
    char line[600];
    const int n = std::snprintf(line, sizeof line, "%s.%03dZ %s %s %s %d %zu\n", stamp, static_cast<int>(millis),
                                Printable(req.remote_addr).c_str(), Printable(req.method).c_str(),
                                Printable(req.path).c_str(), res.status, res.body.size());
    std::lock_guard lock(logMutex);
    std::fwrite(line, 1, static_cast<std::size_t>(std::min<int>(n, static_cast<int>(sizeof line) - 1)), stderr);
}

void SetJson(httplib::Response& res, int status, std::string body)
{
    res.status = status;
    res.set_content(std::move(body), "application/json");
}

} // namespace

std::string HttpDate(long long unixSeconds)
{
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char out[40];
    std::snprintf(out, sizeof out, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[tm.tm_wday], tm.tm_mday,
                  months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return out;
}

HttpServer::HttpServer(const Options& options, Service& service)
    : options_(options), service_(service), server_(std::make_unique<StoreHttpServer>())
{
    httplib::Server& svr = *server_;
    const int threads = options_.threads;
    svr.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    svr.set_tcp_nodelay(true);
    svr.set_keep_alive_max_count(100000);
    svr.set_keep_alive_timeout(5);
    svr.set_read_timeout(5, 0);
    svr.set_write_timeout(5, 0);
    svr.set_payload_max_length(MaxBodyBytes);

    // Runs before the body is read: refuse what this version of the library would buffer without limit.
    svr.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        std::size_t bytes = 0;
        for (const auto& [name, value] : req.headers) {
            bytes += name.size() + value.size() + 4;
            for (unsigned char c : value)
                if ((c < 0x20 && c != '\t') || c == 0x7f) {
                    SetJson(res, 400, ErrorBody("control character in a header"));
                    return httplib::Server::HandlerResponse::Handled;
                }
        }
        if (req.headers.size() > MaxHeaderCount || bytes > MaxHeaderBytes) {
            SetJson(res, 431, ErrorBody(ReasonFor(431)));
            return httplib::Server::HandlerResponse::Handled;
        }
        if (req.has_header("Transfer-Encoding")
            || (ExpectsBody(req.method) && !req.has_header("Content-Length"))) {
            SetJson(res, 411, ErrorBody(ReasonFor(411)));
            res.set_header("Connection", "close");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (req.get_header_value_count("Content-Length") > 1 || req.get_header_value_count("Authorization") > 1) {
            SetJson(res, 400, ErrorBody("repeated header"));
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
        Request request{req.method, req.path, {}, req.body};
        const auto auth = req.headers.find("Authorization");
        if (auth != req.headers.end())
            request.authorization = auth->second;
        Reply reply = service_.Handle(request);
        if (!reply.allow.empty())
            res.set_header("Allow", reply.allow);
        if (!reply.retryAfter.empty())
            res.set_header("Retry-After", reply.retryAfter);
        if (reply.challenge)
            res.set_header("WWW-Authenticate", "Bearer");
        SetJson(res, reply.status, std::move(reply.body));
    };
    svr.Get(".*", handle);
    svr.Put(".*", handle);
    svr.Post(".*", handle);
    svr.Patch(".*", handle);
    svr.Delete(".*", handle);
    svr.Options(".*", handle);

    // Answers the library makes itself (bad request line, oversized body) get a JSON body too.
    svr.set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            SetJson(res, res.status, ErrorBody(ReasonFor(res.status)));
            return httplib::Server::HandlerResponse::Handled;
        }));
    svr.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        SetJson(res, 500, ErrorBody("internal error"));
    });
    svr.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
        const auto now = std::chrono::system_clock::now();
        res.set_header("Date", HttpDate(std::chrono::system_clock::to_time_t(now)));
    });
    svr.set_logger(LogRequest);
}

HttpServer::~HttpServer() = default;

int HttpServer::Bind()
{
    int port = -1;
    if (options_.port == 0)
        port = server_->bind_to_any_port(options_.host);
    else if (server_->bind_to_port(options_.host, options_.port))
        port = options_.port;
    if (port >= 0 && !static_cast<StoreHttpServer&>(*server_).RaiseBacklog(1024))
        return -1;
    return port;
}

bool HttpServer::Run()
{
    return server_->listen_after_bind();
}

void HttpServer::Stop()
{
    server_->stop();
}

} // namespace Tarnwick::Store
