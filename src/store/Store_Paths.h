#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Tarnwick::Store {

inline constexpr std::int64_t MaxUserIndex = 10'000'000;

enum class RouteKind {
    None,          // not a path of this server: 404
    GameSettings,  // /GameSettings/.json
    User,          // /Users/<i>.json or /Users/<i>/.json
    UserList,      // /Users/.json: a page of user records in index order
    Register,      // /accounts/register
    Login,         // /accounts/login
    Logout,        // /accounts/logout
    MyItems,       // /accounts/me/items
    ConsumeItem,   // /accounts/me/items/<itemId>/consume
    GrantItem,     // /accounts/<accountId>/items
};

struct Route {
    RouteKind kind = RouteKind::None;
    std::int64_t index = -1;
    std::string accountId;
    std::string itemId;
};

// Strict grammar over the decoded request path; nothing here ever names a file.
Route MatchRoute(std::string_view path);

// The methods a route answers to, for the Allow header of a 405.
const char* AllowedMethods(RouteKind kind);

// Decimal index without sign or leading zeros, 0..MaxUserIndex.
bool ParseUserIndex(std::string_view text, std::int64_t& index);

bool IsItemId(std::string_view text);
bool IsAccountId(std::string_view text);

} // namespace Tarnwick::Store
