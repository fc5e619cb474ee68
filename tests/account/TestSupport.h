/*
 * Captures log output and imitates the profile store over loopback HTTP, so that tests can look at
 * what was logged and sent. Both fixtures work through their lifetime: the constructor installs
 * the log sink or starts the server thread, and the destructor undoes it. Lines and requests may
 * arrive on other threads, so they are recorded under a mutex and handed out as copies. The store
 * answers a GET from records that a test has set or an earlier PUT has left, and one path can be
 * held back to examine a request still under way.
 */
#pragma once
// Loopback fixtures shared by the account tests: a log recorder and a tiny
// store server speaking the profile store's paths.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SceneLoop.h"
#include "platform/Log.h"
#include "platform/MainThreadQueue.h"

namespace TestSupport {

using Tarnwick::Platform::LogLevel;

class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    LogCapture() {
        // The new sink replaces the previous one, so captured lines are not passed on to it. The
        // old sink is kept and put back by the destructor, which means nested captures must end in
        // reverse order.
        previous_ = Tarnwick::Platform::Log::SetSink([this](LogLevel level, std::string_view m) {
            std::lock_guard lock(mutex_);
            lines_.push_back({level, std::string(m)});
        });
    }
    ~LogCapture() { Tarnwick::Platform::Log::SetSink(std::move(previous_)); }
    std::vector<Line> Lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (auto& l : Lines()) out.push_back(l.text);
        return out;
    }
    bool Contains(const std::string& needle) const {
        for (auto& l : Lines())
            if (l.text.find(needle) != std::string::npos) return true;
        return false;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
    Tarnwick::Platform::Log::Sink previous_;
};

// Builds a Date header value: HttpDate(2024, 3, 5) gives "Mon, 05 Mar 2024 12:00:00 GMT". The
// month counts from 1 and must lie within 1 to 12, as it indexes the table. The weekday is fixed
// text and is not worked out from the date.
inline std::string HttpDate(int y, int mo, int d, int h = 12, int mi = 0, int s = 0) {
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[64];
    std::snprintf(buf, sizeof buf, "Mon, %02d %s %04d %02d:%02d:%02d GMT", d, months[mo - 1], y, h, mi, s);
    return buf;
}

// Records are kept by path; "Users/7/.json" and "Users/7.json" name the same one.
class FakeStore {
public:
    struct Request {
        std::string method, path, body, authorization;
    };

    FakeStore() {
        server_.set_tcp_nodelay(true);
        auto handler = [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); };
        server_.Get(".*", handler);
        server_.Put(".*", handler);
        // The system picks a free port before the thread starts, so Base() and Port() are valid
        // once the constructor returns. The wait below makes sure that requests can be served by
        // then too.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FakeStore() {
        // A handler waiting on a held path would delay the shutdown until its wait runs out, so it
        // is let go before the server stops and the thread is joined.
        Release();
        server_.stop();
        thread_.join();
    }

    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    int Port() const { return port_; }

    void SetRecord(const std::string& path, const std::string& body) {
        std::lock_guard lock(mutex_);
        records_[Key(path)] = body;
    }
    std::string Record(const std::string& path) const {
        std::lock_guard lock(mutex_);
        auto it = records_.find(Key(path));
        return it == records_.end() ? std::string() : it->second;
    }
    void SetDate(std::string date) {
        std::lock_guard lock(mutex_);
        date_ = std::move(date);
    }
    // Requests to `path` wait until Release (or the bound) before answering.
    void HoldPath(const std::string& path) {
        std::lock_guard lock(mutex_);
        held_ = path;
    }
    void Release() {
        {
            std::lock_guard lock(mutex_);
            held_.clear();
        }
        cv_.notify_all();
    }
    std::vector<Request> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::vector<Request> Puts() const {
        std::vector<Request> out;
        for (auto& r : Requests())
            if (r.method == "PUT") out.push_back(r);
        return out;
    }
    // Counts finished answers, whereas Requests() also includes a request that is still held.
    std::size_t Answered() const {
        std::lock_guard lock(mutex_);
        return answered_;
    }

private:
    // Brings the spellings of a path to one key: "Users/7/.json" first gets its leading slash,
    // then the six characters "/.json" shrink to ".json", giving "/Users/7.json". Paths under
    // /GameSettings keep their "/.json".
    static std::string Key(std::string path) {
        if (path.empty() || path[0] != '/') {
            std::string rooted(1, '/');
            rooted += path;
            path.swap(rooted);
        }
        auto pos = path.find("/.json");
        if (pos != std::string::npos && path.rfind("/GameSettings", 0) != 0) path.replace(pos, 6, ".json");
        return path;
    }

    void Handle(const httplib::Request& req, httplib::Response& res) {
        std::unique_lock lock(mutex_);
        // The request is recorded before any hold, so a test can see that it has arrived while its
        // answer is still pending.
        requests_.push_back({req.method, req.path, req.body, req.get_header_value("Authorization")});
        // The comparison uses the path as the server received it, not the key, so HoldPath needs
        // the exact spelling with its leading slash. Waiting releases the mutex, so other requests
        // and the test can go on meanwhile.
        if (!held_.empty() && req.path == held_) {
            cv_.wait_for(lock, std::chrono::seconds(5), [&] { return held_.empty(); });
        }
        if (!date_.empty()) res.set_header("Date", date_);
        auto key = Key(req.path);
        if (req.method == "PUT") {
            records_[key] = req.body;
            res.set_content("{}", "application/json");
        } else {
            auto it = records_.find(key);
            // A path without a record answers with the JSON value null and not with an error
            // status.
            res.set_content(it == records_.end() ? "null" : it->second, "application/json");
        }
        ++answered_;
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::map<std::string, std::string> records_;
    std::vector<Request> requests_;
    std::string date_;
    std::string held_;
    std::size_t answered_ = 0;
};

}  // namespace TestSupport
