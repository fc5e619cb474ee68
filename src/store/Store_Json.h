#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace Tarnwick::Store {

// Records keep the member order the client wrote.
using Json = nlohmann::ordered_json;

inline constexpr int MaxJsonDepth = 32;

// Deepest nesting of arrays and objects in `text` (strings are skipped); the parser recurses,
// so depth is checked on the raw bytes first.
int JsonDepth(std::string_view text);

// Parses a request body that must be one JSON object no deeper than MaxJsonDepth.
// On failure returns nullopt and sets `error` to a message for the client.
std::optional<Json> ParseObject(std::string_view body, std::string& error);

// {"error": message}
std::string ErrorBody(std::string_view message);

} // namespace Tarnwick::Store
