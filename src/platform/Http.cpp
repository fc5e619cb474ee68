/*
 * Sends GET and PUT requests from a pool of worker threads, hands results back through a queue,
 * and turns HTTP date texts into universal time. Get and PutJson add a Job to a shared deque; a
 * worker takes it in NextJob, runs it in Execute, and then either puts it back for a later retry
 * or posts its completion. One mutex guards the deque, the reserved URLs, the token and the stop
 * flag, and it is not held while a request runs. GetBlocking bypasses the deque and the retries
 * and uses its own connections on the caller's thread.
 */
#include "platform/Http.h"

#include <httplib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "platform/Log.h"

namespace Tarnwick::Platform {

namespace {

// Protects the game from a misbehaving server sending an endless body.
constexpr std::size_t kMaxResponseBody = 16u * 1024u * 1024u;

// The casts matter: std::tolower is undefined for negative values, which a plain char can hold.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

struct ParsedUrl {
    std::string origin;  // scheme://host[:port]
    std::string path;    // starts with "/"
};

std::optional<ParsedUrl> ParseUrl(std::string_view url) {
    for (char c : url) {
        // Control characters or spaces would let a path smuggle header lines.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return std::nullopt;
    }
    auto sep = url.find("://");
    if (sep == std::string_view::npos) return std::nullopt;
    std::string_view scheme = url.substr(0, sep);
    if (!EqualsNoCase(scheme, "http") && !EqualsNoCase(scheme, "https")) return std::nullopt;
    auto rest = url.substr(sep + 3);
    auto slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    // An "@" would mean user details in front of the host, so such URLs are refused along with
    // those that have no host.
    if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
    ParsedUrl out;
    out.origin.reserve(sep + 3 + authority.size());
    for (char c : scheme) out.origin.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    out.origin += "://";
    out.origin += authority;
    // With no slash, find returned npos: the authority was the whole rest and the path becomes the
    // root.
    out.path = slash == std::string_view::npos ? std::string("/") : std::string(rest.substr(slash));
    return out;
}

// Empty for a URL that ParseUrl refuses, which SetBearerToken takes as "no origin to send the
// token to".
std::string OriginOf(std::string_view url) {
    auto parsed = ParseUrl(url);
    return parsed ? parsed->origin : std::string();
}

// --- HTTP dates -------------------------------------------------------------

constexpr std::array<std::string_view, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                      "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr std::array<std::string_view, 7> kDays = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
constexpr std::array<std::string_view, 7> kLongDays = {"monday", "tuesday",  "wednesday", "thursday",
                                                       "friday", "saturday", "sunday"};

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool IsWeekday(std::string_view token) {
    std::string t = Lower(token);
    return std::find(kDays.begin(), kDays.end(), t) != kDays.end() ||
           std::find(kLongDays.begin(), kLongDays.end(), t) != kLongDays.end();
}

// Returns 1 to 12, or 0 for a word that is no month. Callers use 0 as the failure value, and the
// order of kMonths decides the number.
int MonthNumber(std::string_view token) {
    std::string t = Lower(token);
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
        if (t == kMonths[i]) return static_cast<int>(i) + 1;
    }
    return 0;
}

// Accepts plain digits only, with no sign or space. Callers ask for at most four digits, so the
// sum cannot overflow an int.
std::optional<int> Digits(std::string_view s, std::size_t minLen, std::size_t maxLen) {
    if (s.size() < minLen || s.size() > maxLen) return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Reads "8:49", "08:49" or "08:49:37"; absent seconds count as 0. The fields of dt are written
// only when every part parsed, and their ranges are checked later in ParseHttpDate.
bool ParseClock(std::string_view s, DateTime& dt) {
    auto c1 = s.find(':');
    if (c1 == std::string_view::npos) return false;
    auto c2 = s.find(':', c1 + 1);
    auto h = Digits(s.substr(0, c1), 1, 2);
    auto m = Digits(s.substr(c1 + 1, c2 == std::string_view::npos ? std::string_view::npos : c2 - c1 - 1), 2, 2);
    std::optional<int> sec = 0;
    if (c2 != std::string_view::npos) sec = Digits(s.substr(c2 + 1), 2, 2);
    if (!h || !m || !sec) return false;
    dt.hour = *h;
    dt.minute = *m;
    dt.second = *sec;
    return true;
}

// Offset east of universal time, in minutes.
std::optional<int> ParseZone(std::string_view s) {
    std::string z = Lower(s);
    if (z == "gmt" || z == "utc" || z == "ut" || z == "z") return 0;
    if (z.size() < 3 || (z[0] != '+' && z[0] != '-')) return std::nullopt;
    std::string digits;
    for (std::size_t i = 1; i < z.size(); ++i) {
        // A colon is accepted only between hours and minutes: in "+05:30" it stands at index 3.
        if (z[i] != ':') digits.push_back(z[i]);
        else if (i != 3) return std::nullopt;
    }
    auto hhmm = Digits(digits, 4, 4);
    if (!hhmm) return std::nullopt;
    // The four digits are read as one number and split: "+0530" gives 530, so 5 hours and 30
    // minutes, or 330.
    int hours = *hhmm / 100, minutes = *hhmm % 100;
    if (hours > 14 || minutes > 59) return std::nullopt;
    int total = hours * 60 + minutes;
    return z[0] == '-' ? -total : total;
}

// Runs of separators yield no empty tokens, so the double space in "Nov  6" and the comma in "Sun,
// 06" need no special care. The views point into the caller's text, which must outlive them.
std::vector<std::string_view> Tokens(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == ',' || s[i] == '\t')) ++i;
        std::size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != ',' && s[i] != '\t') ++i;
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

}  // namespace

// Tells three layouts apart by the first token after an optional weekday: one with a hyphen, a
// month name, or otherwise a day number. Anything malformed or left over gives
// DateTime::MinValue(), which callers must treat as failure. The weekday is not checked against
// the date.
DateTime ParseHttpDate(std::string_view text) {
    auto t = Tokens(text);
    std::size_t i = 0;
    if (i < t.size() && IsWeekday(t[i])) ++i;
    if (i >= t.size()) return DateTime::MinValue();

    DateTime dt;
    std::optional<int> zone;
    // Index of the first token behind the date and clock, where a zone may stand.
    std::size_t next;
    if (t[i].find('-') != std::string_view::npos) {
        // RFC 850: 06-Nov-94 08:49:37 GMT
        auto d1 = t[i].find('-');
        auto d2 = t[i].find('-', d1 + 1);
        if (d2 == std::string_view::npos || i + 1 >= t.size()) return DateTime::MinValue();
        auto day = Digits(t[i].substr(0, d1), 1, 2);
        int month = MonthNumber(t[i].substr(d1 + 1, d2 - d1 - 1));
        auto year = Digits(t[i].substr(d2 + 1), 2, 4);
        if (!day || !month || !year || !ParseClock(t[i + 1], dt)) return DateTime::MinValue();
        dt.day = *day;
        dt.month = month;
        // The length of the year text decides, not its value: "94" becomes 1994 and "49" becomes
        // 2049, while a longer year is taken as written.
        dt.year = t[i].size() - d2 - 1 == 2 ? (*year < 50 ? 2000 + *year : 1900 + *year) : *year;
        next = i + 2;
    } else if (MonthNumber(t[i]) != 0) {
        // asctime: Nov  6 08:49:37 1994
        if (i + 3 >= t.size()) return DateTime::MinValue();
        auto day = Digits(t[i + 1], 1, 2);
        auto year = Digits(t[i + 3], 4, 4);
        if (!day || !year || !ParseClock(t[i + 2], dt)) return DateTime::MinValue();
        dt.month = MonthNumber(t[i]);
        dt.day = *day;
        dt.year = *year;
        next = i + 4;
    } else {
        // IMF-fixdate: 06 Nov 1994 08:49:37 GMT
        if (i + 3 >= t.size()) return DateTime::MinValue();
        auto day = Digits(t[i], 1, 2);
        int month = MonthNumber(t[i + 1]);
        auto year = Digits(t[i + 2], 4, 4);
        if (!day || !month || !year || !ParseClock(t[i + 3], dt)) return DateTime::MinValue();
        dt.day = *day;
        dt.month = month;
        dt.year = *year;
        next = i + 4;
    }
    // The zone is optional in all three layouts, and a missing one means universal time.
    if (next < t.size()) {
        zone = ParseZone(t[next]);
        if (!zone) return DateTime::MinValue();
        ++next;
    }
    if (next != t.size()) return DateTime::MinValue();

    using namespace std::chrono;
    const year_month_day date{year{dt.year}, month{static_cast<unsigned>(dt.month)},
                              day{static_cast<unsigned>(dt.day)}};
    // This must come before the conversion below: date.ok() refuses days such as 30 February, and
    // the limits refuse a clock such as 24:00 or a leap second written as 60.
    if (dt.year < 1 || dt.year > 9999 || !date.ok() || dt.hour > 23 || dt.minute > 59 || dt.second > 59)
        return DateTime::MinValue();

    const sys_seconds local = sys_days{date} + hours{dt.hour} + minutes{dt.minute} + seconds{dt.second};
    // The zone counts minutes east, so it is subtracted: 08:00 at "-0500" is 08:00 plus 300
    // minutes, or 13:00.
    const sys_seconds universal = local - minutes{zone.value_or(0)};
    // Flooring to days gives the date again after the offset, which may have moved the time across
    // midnight.
    const sys_days universalDay = floor<days>(universal);
    const year_month_day utcDate{universalDay};
    const hh_mm_ss<seconds> clock{universal - universalDay};
    DateTime utc;
    utc.year = static_cast<int>(utcDate.year());
    // Checked again because the offset can carry a date at the edge out of the year range.
    if (utc.year < 1 || utc.year > 9999) return DateTime::MinValue();
    utc.month = static_cast<int>(static_cast<unsigned>(utcDate.month()));
    utc.day = static_cast<int>(static_cast<unsigned>(utcDate.day()));
    utc.hour = static_cast<int>(clock.hours().count());
    utc.minute = static_cast<int>(clock.minutes().count());
    utc.second = static_cast<int>(clock.seconds().count());
    return utc;
}

// Returns the first match when a header is repeated. An empty result can mean either an absent
// header or an empty value.
std::string HttpResponse::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (EqualsNoCase(key, name)) return value;
    }
    return {};
}

// The status is not looked at, so an error answer such as 404 still supplies the time if it has a
// Date header.
DateTime DateFromResponse(const HttpResponse& response) {
    if (!response.transportOk) return DateTime::MinValue();
    std::string date = response.Header("Date");
    if (date.empty()) return DateTime::MinValue();
    return ParseHttpDate(date);
}

// Blocks the calling thread for the whole request, up to the configured timeouts.
DateTime FetchNetworkTime(HttpClient& client, const std::string& url) {
    return DateFromResponse(client.GetBlocking(url));
}

// --- the client -------------------------------------------------------------

struct HttpClient::Impl {
    struct Job {
        bool put = false;
        std::string url;
        std::string body;
        Completion done;
        bool createOnly = false;
        // Retries made so far; 0 during the first run.
        int attempt = 0;
        // A retry waits until then and keeps its URL reserved meanwhile.
        std::chrono::steady_clock::time_point notBefore{};
        // Tells NextJob that this job already holds its entry in busyUrls.
        bool retrying = false;
    };
    // Each worker keeps its own keep-alive connections: a client object is
    // not safe for concurrent requests.
    struct Worker {
        std::thread thread;
        std::map<std::string, std::unique_ptr<httplib::Client>> clients;
        // The client in use, or null. Read and written under the mutex, so the destructor can stop
        // a request that another thread is running.
        httplib::Client* current = nullptr;
    };

    // Held by reference, so the queue must live at least as long as the client.
    MainThreadQueue& queue;
    HttpSettings settings;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    // URLs of jobs that are running or waiting for a retry. NextJob passes over new jobs for them,
    // which keeps requests to one URL in order and one at a time.
    std::multiset<std::string> busyUrls;
    bool stopping = false;
    // Counts accepted jobs that have not finished, whether queued, running or waiting for a retry.
    std::size_t outstanding = 0;
    std::string tokenOrigin;
    std::string token;
    std::vector<std::unique_ptr<Worker>> workers;

    // Shared by the workers, so it is used only under the mutex.
    std::minstd_rand jitter{std::random_device{}()};

    // Separate from the main mutex because it stays locked for a whole blocking request, which
    // must not hold up the workers.
    std::mutex blockingMutex;
    std::map<std::string, std::unique_ptr<httplib::Client>> blockingClients;

    Impl(MainThreadQueue& q, HttpSettings s) : queue(q), settings(s) {}

    std::unique_ptr<httplib::Client> MakeClient(const std::string& origin) const {
        auto cli = std::make_unique<httplib::Client>(origin);
        cli->set_tcp_nodelay(true);
        cli->set_keep_alive(true);
        cli->set_connection_timeout(settings.connectTimeout);
        cli->set_read_timeout(settings.readTimeout);
        cli->set_write_timeout(settings.writeTimeout);
        return cli;
    }

    // Creates the client on first use and keeps it, so later requests to the same origin can reuse
    // its connection.
    httplib::Client& ClientFor(std::map<std::string, std::unique_ptr<httplib::Client>>& cache,
                               const std::string& origin) {
        auto& slot = cache[origin];
        if (!slot) slot = MakeClient(origin);
        return *slot;
    }

    httplib::Headers HeadersFor(const std::string& origin) {
        httplib::Headers headers;
        std::lock_guard lock(mutex);
        // The token goes only to the origin it was set for, so a request to another host, scheme
        // or port carries none. Takes the mutex, so callers must not hold it.
        if (!token.empty() && origin == tokenOrigin) headers.emplace("Authorization", "Bearer " + token);
        return headers;
    }

    // Runs one request; `failure` receives the log line of an unsuccessful one.
    HttpResponse Execute(httplib::Client& cli, const ParsedUrl& parsed, const Job& job, std::string& failure) {
        HttpResponse out;
        auto headers = HeadersFor(parsed.origin);
        // Asks the server to store the body only if nothing exists at that URL yet.
        if (job.createOnly) headers.emplace("If-None-Match", "*");
        httplib::Result result{nullptr, httplib::Error::Unknown};
        if (job.put) {
            result = cli.Put(parsed.path, headers, job.body, "application/json");
        } else {
            std::string body;
            result = cli.Get(parsed.path, headers, [&](const char* data, std::size_t n) {
                // Returning false cancels the transfer, which then counts as a transport failure
                // rather than a shortened answer.
                if (body.size() + n > kMaxResponseBody) return false;
                body.append(data, n);
                return true;
            });
            // With a content receiver the library leaves the response body empty, so the collected
            // text is put in here.
            if (result) result->body = std::move(body);
        }
        const char* verb = job.put ? "PUT" : "GET";
        if (!result) {
            out.error = httplib::to_string(result.error());
            failure = std::string("HTTP ") + verb + " " + job.url + " failed: " + out.error;
            return out;
        }
        out.transportOk = true;
        out.status = result->status;
        out.body = std::move(result->body);
        for (const auto& [k, v] : result->headers) out.headers.emplace_back(k, v);
        if (!out.Success()) failure = std::string("HTTP ") + verb + " " + job.url + " answered " + std::to_string(out.status);
        return out;
    }

    // Blocks until a job may run and moves it into `job`; returns false once the client is
    // stopping. The deque is scanned from the front, so a job with a busy URL is skipped without
    // holding up the ones behind it.
    bool NextJob(Job& job) {
        std::unique_lock lock(mutex);
        for (;;) {
            if (stopping) return false;
            const auto now = std::chrono::steady_clock::now();
            // Stays at max unless some job is only waiting for its retry time.
            auto earliest = std::chrono::steady_clock::time_point::max();
            for (auto it = jobs.begin(); it != jobs.end(); ++it) {
                if (!it->retrying && busyUrls.contains(it->url)) continue;
                if (it->notBefore > now) {
                    earliest = std::min(earliest, it->notBefore);
                    continue;
                }
                job = std::move(*it);
                jobs.erase(it);
                // A retrying job kept its reservation from the first run, so adding it again would
                // leave an entry behind after the single erase in Run.
                if (!job.retrying) busyUrls.insert(job.url);
                return true;
            }
            // Without a timed job only a notification can change anything: a new job, a released
            // URL or the stop. After any wake the whole deque is scanned again.
            if (earliest == std::chrono::steady_clock::time_point::max()) wake.wait(lock);
            else wake.wait_until(lock, earliest);
        }
    }

    // With settings.retries at 2 a job runs at most three times, as attempts 0 and 1 may be
    // repeated. A PUT is repeated for fewer statuses than a GET: 502 or 429 is final for a PUT.
    bool WorthRetrying(const Job& job, const HttpResponse& r) const {
        if (job.attempt >= settings.retries) return false;
        if (!r.transportOk) return true;
        if (job.put) return r.status == 500 || r.status == 503;
        return r.status == 429 || r.status >= 500;
    }

    std::chrono::milliseconds RetryDelay(int attempt) {
        // Doubles with each attempt up to 32 times. With a retryDelay of 100 ms, attempt 2 has a
        // base of 400 ms, and the result lies between 200 and 600 ms.
        const long long base = settings.retryDelay.count() << std::min(attempt, 5);
        std::lock_guard lock(mutex);
        // Jitter spreads the retries of many clients refused at once.
        return std::chrono::milliseconds(base / 2 + static_cast<long long>(jitter() % static_cast<unsigned>(base + 1)));
    }

    void Run(Worker& worker) {
        Job job;
        while (NextJob(job)) {
            HttpResponse response;
            std::string failure;
            auto parsed = ParseUrl(job.url);
            if (!parsed) {
                response.error = "invalid URL";
                failure = "HTTP request to an invalid URL dropped";
            } else {
                httplib::Client& cli = ClientFor(worker.clients, parsed->origin);
                bool abort;
                {
                    // Setting current and reading the stop flag under one lock leaves no gap:
                    // either this worker sees the stop, or the destructor sees the client and
                    // stops it.
                    std::lock_guard lock(mutex);
                    worker.current = &cli;
                    abort = stopping;
                }
                if (!abort) response = Execute(cli, *parsed, job, failure);
            }
            if (parsed && WorthRetrying(job, response)) {
                // Called before the lock below, since RetryDelay takes the same mutex.
                const auto delay = RetryDelay(job.attempt);
                bool queued = false;
                {
                    std::lock_guard lock(mutex);
                    if (!stopping) {
                        worker.current = nullptr;
                        ++job.attempt;
                        job.retrying = true;
                        job.notBefore = std::chrono::steady_clock::now() + delay;
                        // Goes to the front so that it is considered before newer jobs once its
                        // time comes. The outstanding count stays as it is, because the job is not
                        // finished.
                        jobs.push_front(std::move(job));
                        queued = true;
                    }
                }
                if (queued) {
                    // Workers that wait without a time limit must rescan to learn of the new retry
                    // time.
                    wake.notify_all();
                    job = Job{};
                    continue;
                }
            }
            bool post;
            {
                std::lock_guard lock(mutex);
                worker.current = nullptr;
                // Erasing through find removes a single entry. From here on the next job for this
                // URL may start.
                busyUrls.erase(busyUrls.find(job.url));
                post = !stopping;
            }
            // Wakes workers that passed over jobs because this URL was busy.
            wake.notify_all();
            if (post) {
                // The closure owns all it needs and does not refer to the client, so it can still
                // run after the client is gone. Posted without holding the mutex.
                queue.Post([done = std::move(job.done), response = std::move(response), failure = std::move(failure)] {
                    // Logged here so that the log sink only ever runs on the main thread.
                    if (!failure.empty()) Log::Debug(failure);
                    if (done) done(response);
                });
            }
            {
                std::lock_guard lock(mutex);
                // Lowered only after Post, so when Outstanding reaches 0 in normal running, every
                // completion is already in the queue.
                --outstanding;
            }
            job = Job{};
        }
    }

    // Once the client is stopping the job is dropped and its completion is not called.
    void Enqueue(Job job) {
        {
            std::lock_guard lock(mutex);
            if (stopping) return;
            jobs.push_back(std::move(job));
            ++outstanding;
        }
        wake.notify_all();
    }
};

HttpClient::HttpClient(MainThreadQueue& completions, HttpSettings settings)
    : impl_(std::make_unique<Impl>(completions, settings)) {
    // At least one worker is needed for queued jobs to run at all: a setting of 0 gives 1, and 40
    // gives 16.
    int count = std::clamp(settings.workers, 1, 16);
    for (int i = 0; i < count; ++i) {
        auto worker = std::make_unique<Impl::Worker>();
        // Refers to the heap object, not to the vector slot, so it stays valid while the vector
        // grows.
        Impl::Worker& ref = *worker;
        impl_->workers.push_back(std::move(worker));
        ref.thread = std::thread([this, &ref] { impl_->Run(ref); });
    }
}

// Drops queued jobs without calling their completions, stops running requests and waits for the
// workers. The joins come after the lock is released, because workers need the mutex to finish.
HttpClient::~HttpClient() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
        // Jobs still in the deque were counted by Enqueue and no worker will count them down.
        // Running ones lower the count themselves in Run.
        impl_->outstanding -= impl_->jobs.size();
        impl_->jobs.clear();
        // Abort requests in flight instead of waiting out their timeouts.
        for (auto& w : impl_->workers) {
            if (w->current) w->current->stop();
        }
    }
    impl_->wake.notify_all();
    for (auto& w : impl_->workers) {
        if (w->thread.joinable()) w->thread.join();
    }
}

std::size_t HttpClient::Outstanding() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->outstanding;
}

// Replaces any earlier token. Only the origin of baseUrl counts, not its path, and a base URL that
// does not parse clears the token.
void HttpClient::SetBearerToken(std::string_view baseUrl, std::string token) {
    std::lock_guard lock(impl_->mutex);
    impl_->tokenOrigin = OriginOf(baseUrl);
    impl_->token = impl_->tokenOrigin.empty() ? std::string() : std::move(token);
}

void HttpClient::ClearBearerToken() {
    std::lock_guard lock(impl_->mutex);
    impl_->tokenOrigin.clear();
    impl_->token.clear();
}

void HttpClient::Get(std::string url, Completion done) {
    Impl::Job job;
    job.url = std::move(url);
    job.done = std::move(done);
    impl_->Enqueue(std::move(job));
}

void HttpClient::PutJson(std::string url, std::string body, Completion done, bool createOnly) {
    Impl::Job job;
    job.put = true;
    job.url = std::move(url);
    job.body = std::move(body);
    job.done = std::move(done);
    job.createOnly = createOnly;
    impl_->Enqueue(std::move(job));
}

// Makes one attempt with no retry. Concurrent callers wait for each other, since the cached
// clients cannot serve two requests at once.
HttpResponse HttpClient::GetBlocking(const std::string& url) {
    auto parsed = ParseUrl(url);
    if (!parsed) {
        Log::Debug("HTTP request to an invalid URL dropped");
        HttpResponse out;
        out.error = "invalid URL";
        return out;
    }
    std::lock_guard lock(impl_->blockingMutex);
    std::string failure;
    Impl::Job job;
    job.url = url;
    HttpResponse out = impl_->Execute(impl_->ClientFor(impl_->blockingClients, parsed->origin), *parsed, job, failure);
    if (!failure.empty()) Log::Debug(failure);
    return out;
}

}  // namespace Tarnwick::Platform
