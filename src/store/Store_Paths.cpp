/*
 * Turns a request path into a Route and says which methods each kind of route answers. MatchRoute
 * compares fixed paths first, then cuts the variable piece out of the longer ones. That piece must
 * pass its own strict check before the kind is set, so a path with a bad index comes back as
 * RouteKind::None. The functions share no state, so several threads may call them at once.
 */
#include "Store_Paths.h"

namespace Tarnwick::Store {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

} // namespace

bool ParseUserIndex(std::string_view text, std::int64_t& index)
{
    // At most 8 digits keep value below 100,000,000, so it cannot overflow before the range check.
    // A leading zero is refused except in "0" itself, which gives each index one spelling: "7"
    // passes, "07" does not.
    if (text.empty() || text.size() > 8 || (text.size() > 1 && text.front() == '0'))
        return false;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    // 10000001 also has 8 digits and fails only here. On failure index keeps the value the caller
    // gave it.
    if (value > MaxUserIndex)
        return false;
    index = value;
    return true;
}

bool IsItemId(std::string_view text)
{
    if (text.empty() || text.size() > 64)
        return false;
    for (char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
            || c == '-' || c == '.';
        if (!ok)
            return false;
    }
    // Dots are allowed inside an id, so the two names that mean a directory need their own
    // refusal.
    return text != "." && text != "..";
}

bool IsAccountId(std::string_view text)
{
    if (text.size() != 32)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

Route MatchRoute(std::string_view path)
{
    Route route;
    if (path == "/GameSettings/.json") {
        route.kind = RouteKind::GameSettings;
        return route;
    }
    // Must come before the "/Users/" branch, where this path would leave an empty index and end as
    // None.
    if (path == "/Users/.json") {
        route.kind = RouteKind::UserList;
        return route;
    }
    if (StartsWith(path, "/Users/")) {
        std::string_view rest = path.substr(7);
        // The longer ending is tried first: "5/.json" also ends in ".json", and cutting only that
        // would leave "5/", which is no index.
        if (EndsWith(rest, "/.json"))
            rest.remove_suffix(6);
        else if (EndsWith(rest, ".json"))
            rest.remove_suffix(5);
        else
            return route;
        if (ParseUserIndex(rest, route.index))
            route.kind = RouteKind::User;
        return route;
    }
    if (path == "/accounts/register") {
        route.kind = RouteKind::Register;
    } else if (path == "/accounts/login") {
        route.kind = RouteKind::Login;
    } else if (path == "/accounts/logout") {
        route.kind = RouteKind::Logout;
    } else if (path == "/accounts/me/items") {
        route.kind = RouteKind::MyItems;
    } else if (StartsWith(path, "/accounts/me/items/") && EndsWith(path, "/consume")) {
        std::string_view item = path.substr(19);
        item.remove_suffix(8);
        if (IsItemId(item)) {
            route.kind = RouteKind::ConsumeItem;
            route.itemId = std::string(item);
        }
    } else if (StartsWith(path, "/accounts/") && EndsWith(path, "/items")) {
        std::string_view id = path.substr(10);
        id.remove_suffix(6);
        if (IsAccountId(id)) {
            route.kind = RouteKind::GrantItem;
            route.accountId = std::string(id);
        }
    }
    return route;
}

const char* AllowedMethods(RouteKind kind)
{
    switch (kind) {
    case RouteKind::GameSettings:
    case RouteKind::User:
        return "GET, HEAD, PUT";
    case RouteKind::UserList:
    case RouteKind::MyItems:
        return "GET, HEAD";
    case RouteKind::Register:
    case RouteKind::Login:
    case RouteKind::Logout:
    case RouteKind::ConsumeItem:
    case RouteKind::GrantItem:
        return "POST";
    case RouteKind::None:
        break;
    }
    return "";
}

} // namespace Tarnwick::Store
