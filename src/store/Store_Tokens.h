#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Tarnwick::Store {

std::string RandomHex(std::size_t bytes);
// Tokens are stored only as this hash.
std::string TokenHash(std::string_view token);
bool IsTokenSyntax(std::string_view token);

} // namespace Tarnwick::Store
