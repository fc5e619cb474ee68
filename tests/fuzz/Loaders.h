#pragma once
// Every reader of outside text the game has, behind one signature, for the
// malformed-input tables and the fuzz targets: the designer data loaders and
// the decoders of stored profile and game-settings records.
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace Fuzz {

// A property of what a reader accepted does not hold: a bug, never bad input.
struct Broken : std::logic_error {
    using std::logic_error::logic_error;
};

struct Loader {
    const char* name;
    std::string file;    // the name its problems carry
    std::string sample;  // a good input: the shipped file or a stored record
    // Reads `text` as the game reads it and throws Platform::DataError for
    // input it refuses (record decoders refuse only what is not a record and
    // clamp the rest). Anything else thrown is a bug.
    std::function<void(std::string_view text)> read;
};

const std::vector<Loader>& Loaders();
// What damaged documents put in place of a value: the wrong types, and numbers
// huge, tiny, negative, fractional and past the 32- and 64-bit limits.
const std::vector<nlohmann::json>& DamagedValues();
// Pointers to every value of a document, the root first, in document order.
std::vector<nlohmann::json::json_pointer> Pointers(const nlohmann::json& doc);
const Loader* FindLoader(std::string_view name);
std::string ReadWhole(const std::string& path);

}  // namespace Fuzz
