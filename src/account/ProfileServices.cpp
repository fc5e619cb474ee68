/*
 * Carries profile records between the game and an HTTP store, and supplies the clocks and engine
 * settings that profiles use. Replies to reads pass through ParseRecordText, which bounds size and
 * nesting before the JSON parser runs, so callers receive an object or the failure callback.
 * Writes report only whether the request succeeded. Callbacks are moved into the request's
 * handler, because they may be needed after the call has returned.
 */
#include "account/ProfileServices.h"

#include <ctime>

#include <nlohmann/json.hpp>

#include "platform/Log.h"

namespace Tarnwick::DB {

namespace {
constexpr int kMaxRecordDepth = 16;

// Copying and dumping deep documents recurse, so depth is bounded before parsing.
bool DepthWithin(std::string_view text, int limit) {
    // Counts open brackets outside strings: "[[1]]" reaches depth 2, while "[\"[[\"]" stays at 1.
    // With a limit of 16, the seventeenth nested bracket refuses the text.
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            // An escaped character never ends the string, so a quote after a backslash is passed
            // over.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '{' || c == '[') {
            if (++depth > limit) return false;
        } else if (c == '}' || c == ']') --depth;
    }
    return true;
}
}  // namespace

std::optional<nlohmann::json> ParseRecordText(std::string_view text) {
    // Size is tested first, so an oversized text is not even scanned.
    if (text.size() > kMaxRecordBytes || !DepthWithin(text, kMaxRecordDepth)) return std::nullopt;
    // With exceptions turned off, malformed text comes back as a discarded value.
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

HttpProfileServices::HttpProfileServices(Platform::HttpClient& http, std::string timeSourceUrl)
    : http_(http), timeSourceUrl_(std::move(timeSourceUrl)) {}

void HttpProfileServices::SetAccessToken(const std::string& URL_DB, std::string token) {
    http_.SetBearerToken(URL_DB, std::move(token));
}

void HttpProfileServices::GetRecord(const std::string& url, std::function<void(const nlohmann::json&)> done,
                                    std::function<void()> failed) {
    http_.Get(url, [url, done = std::move(done), failed = std::move(failed)](const Platform::HttpResponse& r) {
        if (!r.Success()) {
            if (failed) failed();
            return;
        }
        auto j = ParseRecordText(r.body);
        // A bare `null`, number or array parses successfully, so the object test is needed as
        // well.
        if (!j || !j->is_object()) {
            Platform::Log::Debug("Store record " + url + " is not a record");
            if (failed) failed();
            return;
        }
        if (done) done(*j);
    });
}

void HttpProfileServices::PutRecord(const std::string& url, std::string body, std::function<void(bool)> done) {
    http_.PutJson(url, std::move(body), [done = std::move(done)](const Platform::HttpResponse& r) {
        if (done) done(r.Success());
    });
}

void HttpProfileServices::CreateRecord(const std::string& url, std::string body, std::function<void(bool)> done) {
    http_.PutJson(
        url, std::move(body), [done = std::move(done)](const Platform::HttpResponse& r) {
            if (done) done(r.Success());
        },
        true);
}

Platform::DateTime HttpProfileServices::NetworkTime() {
    // Without a source, no request is made and the answer is the same year 1 that stands for an
    // unreadable time.
    if (timeSourceUrl_.empty()) return Platform::DateTime::MinValue();
    return Platform::FetchNetworkTime(http_, timeSourceUrl_);
}

Platform::DateTime HttpProfileServices::LocalTime() {
    return localClock_ ? localClock_() : DeviceLocalTime();
}

void HttpProfileServices::SetQualityLevel(int level) {
    if (qualityLevelHook) qualityLevelHook(level);
}

void HttpProfileServices::SetMasterVolume(float volume) {
    if (masterVolumeHook) masterVolumeHook(volume);
}

Platform::DateTime HttpProfileServices::DeviceLocalTime() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return Platform::DateTime::MinValue();
    // The C library counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

}  // namespace Tarnwick::DB
