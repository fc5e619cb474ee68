#pragma once
// What the profile records reach outside themselves: the cloud store, the
// network and device clocks, and the two engine settings a profile applies.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/Http.h"

namespace Tarnwick::DB {

class IProfileServices {
public:
    virtual ~IProfileServices() = default;

    // Delivers the record on the main thread when a JSON object arrives. A
    // failed request, `null` or any other non-object delivers nothing and
    // calls `failed` (optional) instead.
    virtual void GetRecord(const std::string& url, std::function<void(const nlohmann::json&)> done,
                           std::function<void()> failed = {}) = 0;
    // Replaces the record; `done` (optional) learns whether the store took it.
    virtual void PutRecord(const std::string& url, std::string body, std::function<void(bool)> done = {}) = 0;
    // Writes a record that must not exist yet; a store that has it refuses.
    virtual void CreateRecord(const std::string& url, std::string body, std::function<void(bool)> done = {}) = 0;

    // Universal time read from the network; year 1 when it cannot be read.
    virtual Platform::DateTime NetworkTime() = 0;
    // The device's local date and time.
    virtual Platform::DateTime LocalTime() = 0;

    virtual void SetQualityLevel(int level) = 0;
    virtual void SetMasterVolume(float volume) = 0;
};

// A whole profile is a few kilobytes; anything near this is not one.
inline constexpr std::size_t kMaxRecordBytes = 1u << 20;
// Parses a record text; nothing for malformed, too deeply nested or too large text.
std::optional<nlohmann::json> ParseRecordText(std::string_view text);

// The store over HTTP. Engine settings are forwarded to hooks until the
// engine layer offers them; an unset hook does nothing.
class HttpProfileServices final : public IProfileServices {
public:
    HttpProfileServices(Platform::HttpClient& http, std::string timeSourceUrl);

    // The signed-in account's token, sent only to the store at `URL_DB`.
    void SetAccessToken(const std::string& URL_DB, std::string token);
    void SetTimeSource(std::string url) { timeSourceUrl_ = std::move(url); }
    void SetLocalClock(std::function<Platform::DateTime()> clock) { localClock_ = std::move(clock); }

    std::function<void(int)> qualityLevelHook;
    std::function<void(float)> masterVolumeHook;

    void GetRecord(const std::string& url, std::function<void(const nlohmann::json&)> done,
                   std::function<void()> failed = {}) override;
    void PutRecord(const std::string& url, std::string body, std::function<void(bool)> done = {}) override;
    void CreateRecord(const std::string& url, std::string body, std::function<void(bool)> done = {}) override;
    Platform::DateTime NetworkTime() override;
    Platform::DateTime LocalTime() override;
    void SetQualityLevel(int level) override;
    void SetMasterVolume(float volume) override;

    static Platform::DateTime DeviceLocalTime();

private:
    Platform::HttpClient& http_;
    std::string timeSourceUrl_;
    std::function<Platform::DateTime()> localClock_;
};

}  // namespace Tarnwick::DB
