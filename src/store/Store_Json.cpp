/*
 * Turns request bodies into JSON objects, refusing them by depth, then syntax, then type, and
 * formats error replies.
 */
#include "Store_Json.h"

namespace Tarnwick::Store {

int JsonDepth(std::string_view text)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > deepest)
                deepest = depth;
        } else if (c == '}' || c == ']') {
            // An unmatched closer can take the count below zero, but the parser stops with an
            // error there or earlier, so what follows is not parsed.
            --depth;
        }
    }
    return deepest;
}

std::optional<Json> ParseObject(std::string_view body, std::string& error)
{
    // Depth 32 passes, 33 is refused.
    if (JsonDepth(body) > MaxJsonDepth) {
        error = "JSON nested deeper than " + std::to_string(MaxJsonDepth) + " levels";
        return std::nullopt;
    }
    // The false turns a syntax error into a discarded value instead of an exception.
    Json value = Json::parse(body, nullptr, false);
    if (value.is_discarded()) {
        error = "body is not valid JSON";
        return std::nullopt;
    }
    if (!value.is_object()) {
        error = "body must be a JSON object";
        return std::nullopt;
    }
    return value;
}

std::string ErrorBody(std::string_view message)
{
    nlohmann::json body;
    body["error"] = std::string(message);
    // Invalid UTF-8 in the message is replaced with U+FFFD; the default handler would throw.
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace Tarnwick::Store
