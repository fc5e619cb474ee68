/*
 * Serves HTTP with one epoll loop that owns the sockets and two thread pools that work out the
 * answers. A connection goes from Reading to Answering once its RequestReader has a whole request,
 * to Writing when the answer is back, then to Reading again or to Draining before it closes. The
 * worker runs a copy of the request through httplib in memory, puts a Completion in done and wakes
 * the loop through wakeFd. While Run is going, only the loop touches connections; done is shared
 * under doneMutex. Bind must succeed before Run.
 */
#include "Store_Server.h"

#include "Store_RequestReader.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace Tarnwick::Store {

namespace {

using Steady = std::chrono::steady_clock;

constexpr auto WriteTimeout = std::chrono::seconds(5);
// After a refusal the rest of the request is read and dropped for a moment, so that closing
// with unread bytes does not reset the connection before the client has read the answer.
constexpr auto DrainTime = std::chrono::seconds(1);
// Both the longest sleep of the loop and the shortest gap between two deadline sweeps, so a
// deadline may be noticed about this much late.
constexpr auto DeadlineCheck = std::chrono::milliseconds(100);
constexpr int PasswordThreads = 8;
// Answers still being written may briefly exceed the connection limit.
constexpr std::size_t DrainingAllowance = 256;

const char* ReasonFor(int status)
{
    switch (status) {
    case 400:
        return "malformed request";
    case 404:
        return "no such path";
    case 405:
        return "method not allowed";
    case 408:
        return "request not received in time";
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
    case 503:
        return "too many connections; try again";
    default:
        return status >= 500 ? "internal error" : "request refused";
    }
}

// Covers the statuses FrontAnswer is called with: the reader's refusals, 408, 503 and the fallback
// 400. A new one needs a case here and in ReasonFor.
const char* StatusText(int status)
{
    switch (status) {
    case 400:
        return "Bad Request";
    case 408:
        return "Request Timeout";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 431:
        return "Request Header Fields Too Large";
    case 503:
        return "Service Unavailable";
    default:
        return "Error";
    }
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
        // Space is escaped so that one field cannot look like two, and the percent sign so that
        // escapes stay unambiguous: a newline becomes %0A, a literal % becomes %25.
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

// Shared by the loop, which logs refusals, and the pool threads, which log through the router.
std::mutex logMutex;

void LogLine(const std::string& peer, const std::string& method, const std::string& path, int status,
             std::size_t bodySize)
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
                                Printable(peer).c_str(), Printable(method).c_str(), Printable(path).c_str(), status,
                                bodySize);
    std::lock_guard lock(logMutex);
    std::fwrite(line, 1, static_cast<std::size_t>(std::min<int>(n, static_cast<int>(sizeof line) - 1)), stderr);
}

std::string Now()
{
    return HttpDate(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
}

// An answer the front gives itself; the connection closes after it.
std::string FrontAnswer(int status)
{
    const std::string body = ErrorBody(ReasonFor(status));
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + StatusText(status) + "\r\n";
    out += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    out += "Date: " + Now() + "\r\nConnection: close\r\n";
    if (status == 503)
        out += "Retry-After: 1\r\n";
    return out + "\r\n" + body;
}

void SetJson(httplib::Response& res, int status, std::string body)
{
    res.status = status;
    res.set_content(std::move(body), "application/json");
}

// A request that arrived whole, read by the library from memory; its answer is collected the same way.
class BufferStream final : public httplib::Stream {
public:
    // Keeps references, not copies: the request, the output and the address must outlive the
    // stream, as they do in AnswerWhole.
    BufferStream(const std::string& in, std::string& out, const std::string& ip, int port)
        : in_(in), out_(out), ip_(ip), port_(port)
    {
    }
    bool is_readable() const override { return pos_ < in_.size(); }
    bool is_writable() const override { return true; }
    // Returns 0 once everything is read, which the library takes as the end of the stream. pos_
    // stays within the input, so the subtraction cannot wrap.
    ssize_t read(char* ptr, size_t size) override
    {
        const std::size_t n = std::min(size, in_.size() - pos_);
        std::memcpy(ptr, in_.data() + pos_, n);
        pos_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, size_t size) override
    {
        out_.append(ptr, size);
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        ip = ip_;
        port = port_;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        ip.clear();
        port = 0;
    }
    socket_t socket() const override { return INVALID_SOCKET; }

private:
    const std::string& in_;
    std::size_t pos_ = 0;
    std::string& out_;
    const std::string& ip_;
    int port_;
};

// Parsing and routing of one whole request; the sockets are the front's.
class Router : public httplib::Server {
public:
    bool Answer(httplib::Stream& stream, bool close, bool& closed)
    {
        return process_request(stream, close, closed, nullptr);
    }
};

// Picks the pool, not the route: hashing a password is slow and may wait for a free slot, so these
// requests go to threads of their own. The query is cut first, so "/accounts/login?x=1" counts
// too.
bool IsPasswordRequest(const std::string& method, const std::string& target)
{
    if (method != "POST")
        return false;
    const std::string path = target.substr(0, target.find('?'));
    return path == "/accounts/login" || path == "/accounts/register";
}

} // namespace

// The names come from fixed tables, as strftime would take them from the current locale. 0 gives
// "Thu, 01 Jan 1970 00:00:00 GMT": weekday 4, month 0, year 70 + 1900.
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

// Methods that take a Connection& belong to the loop thread. Read, Scan, Refuse, Write, Flush and
// Finished can end in Close, which destroys the Connection, so a caller must not touch it
// afterwards without looking it up again.
struct HttpServer::Impl {
    // Reading waits for a request or the rest of one, Answering has a job in a pool, Writing has
    // unsent bytes, and Draining has sent everything and only discards input.
    enum class Phase { Reading, Answering, Writing, Draining };

    struct Connection {
        int fd = -1;
        // Tells apart connections that get the same descriptor number one after the other;
        // TakeCompletions compares it.
        std::uint64_t id = 0;
        std::string ip;
        int port = 0;
        Phase phase = Phase::Reading;
        RequestReader reader;
        std::string in;
        std::string out;
        std::size_t sent = 0;
        bool closeAfter = false;
        bool continueSent = false;
        bool gone = false; // the peer left while its answer was being made
        int served = 0;
        // Its meaning follows the phase: idle or whole-request limit in Reading, write limit in
        // Writing, drain time in Draining. It is not looked at in Answering.
        Steady::time_point deadline;
        Steady::time_point idleSince;
    };

    struct Completion {
        int fd;
        std::uint64_t id;
        std::string out;
        bool close;
    };

    Impl(const Options& o, Service& s)
        : options(o), service(s), general(static_cast<std::size_t>(o.threads)), passwords(PasswordThreads),
          epollFd(epoll_create1(EPOLL_CLOEXEC)), wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    {
        SetUpRouter();
    }

    ~Impl()
    {
        // The pools stop first, since their jobs still use router, doneMutex, done and wakeFd.
        // Closing wakeFd earlier could let a job write to a closed or reused descriptor.
        general.shutdown();
        passwords.shutdown();
        for (auto& [fd, c] : connections)
            ::close(fd);
        if (listenFd >= 0)
            ::close(listenFd);
        if (wakeFd >= 0)
            ::close(wakeFd);
        if (epollFd >= 0)
            ::close(epollFd);
    }

    void SetUpRouter();
    // The answer to one whole request; `close` is set when the connection must close after it.
    std::string AnswerWhole(const std::string& request, const std::string& ip, int port, bool& close);
    int Bind();
    bool Run();
    void Accept(Steady::time_point now);
    void Read(Connection& c, Steady::time_point now);
    void Scan(Connection& c, Steady::time_point now);
    void Dispatch(Connection& c);
    void Refuse(Connection& c, int status, Steady::time_point now);
    void Write(Connection& c, std::string out, bool close, Steady::time_point now);
    void Flush(Connection& c, Steady::time_point now);
    void Finished(Connection& c, Steady::time_point now);
    void TakeCompletions(Steady::time_point now);
    void CheckDeadlines(Steady::time_point now);
    bool CloseLongestIdle();
    void Watch(Connection& c, std::uint32_t events);
    void Close(int fd);
    // Draining connections have had their answer and do not count against maxConnections. Finished
    // and Close keep the counter in step with the phase.
    std::size_t Open() const { return connections.size() - draining; }

    // Options and service are held by reference and must outlive the server.
    const Options& options;
    Service& service;
    Router router;
    httplib::ThreadPool general;
    httplib::ThreadPool passwords;
    int epollFd = -1;
    int wakeFd = -1;
    int listenFd = -1;
    std::atomic<bool> stopping{false};
    std::unordered_map<int, Connection> connections;
    std::size_t draining = 0;
    std::uint64_t nextId = 1;
    std::mutex doneMutex;
    std::vector<Completion> done;
};

void HttpServer::Impl::SetUpRouter()
{
    Router& svr = router;
    svr.set_keep_alive_max_count(static_cast<std::size_t>(options.keepAliveRequests));
    svr.set_keep_alive_timeout(options.idleTimeoutSeconds);
    svr.set_payload_max_length(MaxBodyBytes);

    // Framing limits are the front's; these are about content.
    svr.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        for (const auto& [name, value] : req.headers)
            for (unsigned char c : value)
                if ((c < 0x20 && c != '\t') || c == 0x7f) {
                    SetJson(res, 400, ErrorBody("control character in a header"));
                    return httplib::Server::HandlerResponse::Handled;
                }
        // The handler below reads a single Authorization value; with two it would be unclear which
        // one counts.
        if (req.get_header_value_count("Authorization") > 1) {
            SetJson(res, 400, ErrorBody("repeated header"));
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    // Runs on pool threads, so service.Handle can be called by several at once.
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
        Request request{req.method, req.path, {}, req.body, false, {}};
        const auto auth = req.headers.find("Authorization");
        if (auth != req.headers.end())
            request.authorization = auth->second;
        // "If-None-Match: *" asks for a write only when nothing is there yet. Another value, or no
        // header, leaves createOnly false.
        request.createOnly = req.get_header_value("If-None-Match") == "*";
        for (const auto& [key, value] : req.params)
            request.query.emplace_back(key, value);
        Reply reply = service.Handle(request);
        if (!reply.allow.empty())
            res.set_header("Allow", reply.allow);
        if (!reply.retryAfter.empty())
            res.set_header("Retry-After", reply.retryAfter);
        if (reply.challenge)
            res.set_header("WWW-Authenticate", "Bearer");
        SetJson(res, reply.status, std::move(reply.body));
    };
    // One handler takes these methods with a catch-all pattern, so telling routes apart is left to
    // the service. HEAD needs no line, because the library sends it through the Get handlers.
    svr.Get(".*", handle);
    svr.Put(".*", handle);
    svr.Post(".*", handle);
    svr.Patch(".*", handle);
    svr.Delete(".*", handle);
    svr.Options(".*", handle);

    // Answers the library makes itself (bad request line) get a JSON body too.
    svr.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
            // An answer that already has a body stays as it is; only an empty one is filled from
            // its status.
            if (!res.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            SetJson(res, res.status, ErrorBody(ReasonFor(res.status)));
            return httplib::Server::HandlerResponse::Handled;
        }));
    svr.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        SetJson(res, 500, ErrorBody("internal error"));
    });
    svr.set_post_routing_handler(
        [](const httplib::Request&, httplib::Response& res) { res.set_header("Date", Now()); });
    svr.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        LogLine(req.remote_addr, req.method, req.path, res.status, res.body.size());
    });
}

// Takes the first address that can be bound and listened on, and returns the real port, so port 0
// in the options gives back the one the system chose. -1 means failure.
int HttpServer::Impl::Bind()
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(options.host.c_str(), std::to_string(options.port).c_str(), &hints, &found) != 0)
        return -1;
    for (addrinfo* a = found; a && listenFd < 0; a = a->ai_next) {
        // Non-blocking, because Accept calls accept4 until it fails and would otherwise hang the
        // loop once the queue is empty.
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        const int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 1024) == 0)
            listenFd = fd;
        else
            ::close(fd);
    }
    freeaddrinfo(found);
    if (listenFd < 0)
        return -1;
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (getsockname(listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return -1;
    if (addr.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
}

// Replaces the events asked for. Even with 0, epoll still reports errors and hang-ups, and Run
// handles those for an Answering connection.
void HttpServer::Impl::Watch(Connection& c, std::uint32_t events)
{
    epoll_event ev{};
    ev.events = events;
    ev.data.fd = c.fd;
    epoll_ctl(epollFd, EPOLL_CTL_MOD, c.fd, &ev);
}

// Does nothing for an unknown descriptor. The counter is corrected before the entry goes; without
// that, Open would come out too small or wrap below zero.
void HttpServer::Impl::Close(int fd)
{
    auto found = connections.find(fd);
    if (found == connections.end())
        return;
    if (found->second.phase == Phase::Draining)
        --draining;
    epoll_ctl(epollFd, EPOLL_CTL_DEL, fd, nullptr);
    ::close(fd);
    connections.erase(found);
}

// Makes room by closing the connection that has waited longest between requests. One with bytes in
// its buffer has begun a request and is spared. Returns false when none is idle.
bool HttpServer::Impl::CloseLongestIdle()
{
    Connection* oldest = nullptr;
    for (auto& [fd, c] : connections)
        if (c.phase == Phase::Reading && c.in.empty() && (!oldest || c.idleSince < oldest->idleSince))
            oldest = &c;
    if (!oldest)
        return false;
    Close(oldest->fd);
    return true;
}

void HttpServer::Impl::Accept(Steady::time_point now)
{
    for (;;) {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        const int fd = accept4(listenFd, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        if (stopping) {
            ::close(fd);
            continue;
        }
        const int yes = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        char ip[INET6_ADDRSTRLEN] = "";
        int port = 0;
        if (addr.ss_family == AF_INET6) {
            const auto* a = reinterpret_cast<const sockaddr_in6*>(&addr);
            inet_ntop(AF_INET6, &a->sin6_addr, ip, sizeof ip);
            port = ntohs(a->sin6_port);
        } else if (addr.ss_family == AF_INET) {
            const auto* a = reinterpret_cast<const sockaddr_in*>(&addr);
            inet_ntop(AF_INET, &a->sin_addr, ip, sizeof ip);
            port = ntohs(a->sin_port);
        }
        // With maxConnections at 100, 100 open and one of them idle, the idle one is closed and
        // the newcomer stays. With none idle, full is true and the newcomer is refused.
        const bool full = Open() >= static_cast<std::size_t>(options.maxConnections) && !CloseLongestIdle();
        if (full && draining >= DrainingAllowance) {
            ::close(fd);
            continue;
        }
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        if (epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &ev) != 0) {
            ::close(fd);
            continue;
        }
        Connection& c = connections[fd];
        c = Connection{};
        c.fd = fd;
        c.id = nextId++;
        c.ip = ip;
        c.port = port;
        c.idleSince = now;
        c.deadline = now + std::chrono::seconds(options.idleTimeoutSeconds);
        if (full) {
            // A quick refusal instead of a wait nobody can predict.
            LogLine(c.ip, "-", "-", 503, 0);
            Write(c, FrontAnswer(503), true, now);
        }
    }
}

// Stops when the socket would block, a request is complete or the reads are used up. Whatever is
// left in the socket is reported again, as epoll is level-triggered here.
void HttpServer::Impl::Read(Connection& c, Steady::time_point now)
{
    char buffer[16 * 1024];
    // A few reads per wake-up, so that one fast sender cannot keep the loop from the others.
    for (int reads = 0; reads < 8; ++reads) {
        const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            Close(c.fd);
            return;
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The bytes are thrown away but still read, so that the peer's own close is noticed.
        if (c.phase == Phase::Draining)
            continue;
        // The clock starts with the first byte of a request and later bytes do not move it, so a
        // slow trickle still runs out of time.
        if (c.in.empty())
            c.deadline = now + std::chrono::seconds(options.requestTimeoutSeconds);
        c.in.append(buffer, static_cast<std::size_t>(n));
        // Copied before Scan, which may destroy c. The test below looks the number up before it
        // touches c.phase.
        const int fd = c.fd;
        Scan(c, now);
        // Scanning may answer and close the connection.
        if (!connections.contains(fd) || c.phase != Phase::Reading)
            return;
    }
}

void HttpServer::Impl::Scan(Connection& c, Steady::time_point now)
{
    switch (c.reader.Scan(c.in)) {
    case RequestReader::State::Refused:
        LogLine(c.ip, c.reader.Method(), c.reader.Target().substr(0, c.reader.Target().find('?')),
                c.reader.RefusalStatus(), 0);
        Refuse(c, c.reader.RefusalStatus(), now);
        return;
    case RequestReader::State::Complete:
        Dispatch(c);
        return;
    case RequestReader::State::Incomplete:
        // The client holds the body back until told to go on. This is sent once per request, and
        // not at all when the body came along with the head, since that is Complete.
        if (c.reader.HeadComplete() && c.reader.ExpectsContinue() && !c.continueSent) {
            c.continueSent = true;
            static constexpr char proceed[] = "HTTP/1.1 100 Continue\r\n\r\n";
            (void)!::send(c.fd, proceed, sizeof proceed - 1, MSG_NOSIGNAL);
        }
        return;
    }
}

void HttpServer::Impl::Refuse(Connection& c, int status, Steady::time_point now)
{
    // After a refusal it is not known where another request would start, so the remaining input
    // cannot be used.
    c.in.clear();
    Write(c, FrontAnswer(status), true, now);
}

// Cuts one request off the input and hands it to a pool; pipelined bytes stay in c.in until the
// answer is out. A connection thus has at most one job, and answers keep the order of the
// requests.
void HttpServer::Impl::Dispatch(Connection& c)
{
    const std::size_t size = c.reader.RequestSize();
    std::string request = c.in.substr(0, size);
    c.in.erase(0, size);
    // Must be asked before Reset, which clears the method and the target.
    const bool password = IsPasswordRequest(c.reader.Method(), c.reader.Target());
    c.reader.Reset();
    c.continueSent = false;
    ++c.served;
    // The count already includes this request: with keepAliveRequests at 100, the 100th answer
    // closes the connection.
    const bool close = c.served >= options.keepAliveRequests || stopping;
    c.phase = Phase::Answering;
    // Nothing is read while the answer is made. Further bytes wait in the kernel, which holds back
    // a client that sends ahead.
    Watch(c, 0);
    // The job gets copies, as the Connection belongs to the loop and must not be touched from a
    // pool thread.
    auto job = [this, fd = c.fd, id = c.id, request = std::move(request), ip = c.ip, port = c.port, close] {
        bool closeAfter = close;
        std::string out = AnswerWhole(request, ip, port, closeAfter);
        {
            // Stored before the wake-up is written, so that the loop finds it when it wakes.
            std::lock_guard lock(doneMutex);
            done.push_back(Completion{fd, id, std::move(out), closeAfter});
        }
        const std::uint64_t one = 1;
        (void)!::write(wakeFd, &one, sizeof one);
    };
    (password ? passwords : general).enqueue(std::move(job));
}

// Touches no connection state, so both the pool jobs and HttpServer::Answer can use it.
std::string HttpServer::Impl::AnswerWhole(const std::string& request, const std::string& ip, int port, bool& close)
{
    std::string out;
    bool closed = false;
    BufferStream stream(request, out, ip, port);
    bool ok = false;
    try {
        ok = router.Answer(stream, close, closed);
    } catch (const std::exception&) {
        // Drops a half-written answer. The 400 below takes its place, and with ok still false the
        // connection closes.
        out.clear();
    }
    if (out.empty())
        out = FrontAnswer(400);
    close = close || closed || !ok;
    return out;
}

// Replaces c.out, so the previous answer must be finished. It tries to send at once and falls back
// on epoll only when the kernel's buffer is full.
void HttpServer::Impl::Write(Connection& c, std::string out, bool close, Steady::time_point now)
{
    c.out = std::move(out);
    c.sent = 0;
    c.closeAfter = close;
    c.phase = Phase::Writing;
    c.deadline = now + WriteTimeout;
    Flush(c, now);
}

// Goes on from c.sent, so it can be called again after each EPOLLOUT: if 600 of 1000 bytes were
// taken, the next call starts at byte 600.
void HttpServer::Impl::Flush(Connection& c, Steady::time_point now)
{
    while (c.sent < c.out.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error; without it SIGPIPE could end
        // the process.
        const ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
        if (n > 0) {
            c.sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            Watch(c, EPOLLOUT);
            return;
        }
        Close(c.fd);
        return;
    }
    Finished(c, now);
}

void HttpServer::Impl::Finished(Connection& c, Steady::time_point now)
{
    c.out.clear();
    c.out.shrink_to_fit();
    // Only the sending side is shut, so the client sees the end of the answer while Read still
    // discards what it sends.
    if (c.closeAfter || stopping) {
        ::shutdown(c.fd, SHUT_WR);
        c.phase = Phase::Draining;
        ++draining;
        c.in.clear();
        c.deadline = now + DrainTime;
        Watch(c, EPOLLIN);
        return;
    }
    c.phase = Phase::Reading;
    c.idleSince = now;
    // Leftover bytes are a request already begun and get the request limit, not the idle one.
    c.deadline = now + std::chrono::seconds(c.in.empty() ? options.idleTimeoutSeconds : options.requestTimeoutSeconds);
    Watch(c, EPOLLIN);
    // A pipelined request may already be here.
    if (!c.in.empty())
        Scan(c, now);
}

void HttpServer::Impl::TakeCompletions(Steady::time_point now)
{
    std::vector<Completion> batch;
    {
        // Swaps under the lock and works outside it, so pool threads do not wait while answers are
        // sent.
        std::lock_guard lock(doneMutex);
        batch.swap(done);
    }
    for (auto& completion : batch) {
        auto found = connections.find(completion.fd);
        // Descriptor numbers are reused, so an answer whose id does not match is dropped rather
        // than sent to another client.
        if (found == connections.end() || found->second.id != completion.id)
            continue;
        Connection& c = found->second;
        // The socket stayed open until now, which kept its number from being reused while the job
        // ran.
        if (c.gone) {
            Close(c.fd);
            continue;
        }
        Write(c, std::move(completion.out), completion.close, now);
    }
}

void HttpServer::Impl::CheckDeadlines(Steady::time_point now)
{
    // Collected first, because Refuse and Close can erase from the map and would break a loop over
    // it. Answering is left out, since its job cannot be called back.
    std::vector<int> expired;
    for (auto& [fd, c] : connections)
        if (c.phase != Phase::Answering && now >= c.deadline)
            expired.push_back(fd);
    for (const int fd : expired) {
        Connection& c = connections.at(fd);
        if (c.phase == Phase::Reading && !c.in.empty()) {
            // Started but not finished in time: the whole-request deadline.
            LogLine(c.ip, c.reader.Method(), c.reader.Target().substr(0, c.reader.Target().find('?')), 408, 0);
            Refuse(c, 408, now);
        } else {
            Close(fd);
        }
    }
}

// Blocks the calling thread. Returns false when there is no listener or epoll cannot be set up,
// and true once Stop was called and the last connection is gone.
bool HttpServer::Impl::Run()
{
    if (listenFd < 0 || epollFd < 0 || wakeFd < 0)
        return false;
    for (const int fd : {listenFd, wakeFd}) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        if (epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &ev) != 0)
            return false;
    }
    bool closedForStop = false;
    Steady::time_point lastCheck = Steady::now();
    std::vector<epoll_event> events(256);
    for (;;) {
        // The timeout brings the loop round without traffic, so deadlines still run out. When a
        // signal interrupts the wait, n is -1 and no event is handled.
        const int n = epoll_wait(epollFd, events.data(), static_cast<int>(events.size()),
                                 static_cast<int>(DeadlineCheck.count()));
        const auto now = Steady::now();
        for (int i = 0; i < n; ++i) {
            const int fd = events[static_cast<std::size_t>(i)].data.fd;
            const std::uint32_t what = events[static_cast<std::size_t>(i)].events;
            if (fd == listenFd) {
                Accept(now);
                continue;
            }
            if (fd == wakeFd) {
                // Reading sets the counter back to zero, and several wake-ups may have merged into
                // one, so TakeCompletions takes all there is. Reading comes first: an answer
                // stored after the swap then raises a new wake-up.
                std::uint64_t count = 0;
                (void)!::read(wakeFd, &count, sizeof count);
                TakeCompletions(now);
                continue;
            }
            auto found = connections.find(fd);
            // An earlier event of the same batch may have closed this connection.
            if (found == connections.end())
                continue;
            Connection& c = found->second;
            if (c.phase == Phase::Answering) {
                // Only errors are reported now; keep the socket until the answer comes back.
                c.gone = true;
                // An error or hang-up would be reported on each wait while it lasts. Taking the
                // socket out of the set keeps the loop from spinning until the job is done.
                epoll_ctl(epollFd, EPOLL_CTL_DEL, fd, nullptr);
                continue;
            }
            if (what & (EPOLLERR | EPOLLHUP)) {
                Close(fd);
                continue;
            }
            if ((what & EPOLLIN) && (c.phase == Phase::Reading || c.phase == Phase::Draining))
                Read(c, now);
            else if ((what & EPOLLOUT) && c.phase == Phase::Writing)
                Flush(c, now);
        }
        if (now - lastCheck >= DeadlineCheck) {
            lastCheck = now;
            CheckDeadlines(now);
        }
        if (stopping) {
            if (!closedForStop) {
                closedForStop = true;
                // Done once. The member then goes to -1 so that the destructor does not close the
                // same number again.
                epoll_ctl(epollFd, EPOLL_CTL_DEL, listenFd, nullptr);
                ::close(listenFd);
                listenFd = -1;
            }
            // Idle and half-received connections go at once; answers in flight are written first.
            std::vector<int> idle;
            // Repeated on each pass while stopping: a connection whose last answer has been sent
            // is Draining by now and goes here, until the map is empty.
            for (auto& [fd, c] : connections)
                if (c.phase == Phase::Reading || c.phase == Phase::Draining)
                    idle.push_back(fd);
            for (const int fd : idle)
                Close(fd);
            if (connections.empty())
                return true;
        }
    }
}

HttpServer::HttpServer(const Options& options, Service& service) : impl_(std::make_unique<Impl>(options, service)) {}

HttpServer::~HttpServer() = default;

int HttpServer::Bind()
{
    return impl_->Bind();
}

bool HttpServer::Run()
{
    return impl_->Run();
}

// Works on the caller's thread without sockets, pools or a prior Bind. Whether the connection
// would close afterwards is not reported.
std::string HttpServer::Answer(const std::string& request)
{
    bool close = false;
    return impl_->AnswerWhole(request, "127.0.0.1", 0, close);
}

// Returns without waiting for Run to end. The flag is set before the wake-up, so the loop sees it
// on that pass instead of after its timeout.
void HttpServer::Stop()
{
    impl_->stopping = true;
    if (impl_->wakeFd >= 0) {
        const std::uint64_t one = 1;
        (void)!::write(impl_->wakeFd, &one, sizeof one);
    }
}

} // namespace Tarnwick::Store
