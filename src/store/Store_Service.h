#pragma once

#include "Store_Clock.h"
#include "Store_Database.h"
#include "Store_Json.h"
#include "Store_LoginThrottle.h"
#include "Store_PasswordHasher.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Tarnwick::Store {

inline constexpr std::size_t MaxBodyBytes = 64 * 1024;
// Records per answer of the user list.
inline constexpr std::int64_t MaxListRecords = 200;

struct Request {
    std::string_view method;
    std::string_view path;          // decoded, without the query
    std::string_view authorization; // the Authorization header, may be empty
    std::string_view body;
    // If-None-Match: * — the write may only create the record.
    bool createOnly = false;
    std::vector<std::pair<std::string, std::string>> query;
};

// The store's rules, independent of the HTTP library.
class Service {
public:
    Service(Database& db, PasswordHasher& hasher, std::string adminAccount, long long tokenTtlSeconds,
            const Clock& clock);

    Reply Handle(const Request& request);
    // Creates the settings record (no users, this version) when the store has none.
    void SeedSettings(const std::string& versionGame);
    // Deletes expired tokens; returns how many.
    std::int64_t SweepTokens();

private:
    bool IsAdmin(const std::string& account) const;
    // The account a bearer token belongs to, if the token is known and not expired.
    std::optional<std::string> Authenticate(std::string_view authorization);

    Reply GetRecord(const char* sql, std::int64_t key);
    Reply ListUsers(const Request& request);
    Reply PutSettings(const std::string& account, const Json& body);
    Reply PutUser(std::int64_t index, const std::string& account, const Json& body, bool createOnly);
    Reply Register(const Json& body);
    Reply Login(const Json& body);
    Reply Logout(std::string_view authorization);
    Reply MyItems(const std::string& account);
    Reply ConsumeItem(const std::string& account, const std::string& item, std::string_view body);
    Reply GrantItem(const std::string& account, const std::string& target, const Json& body);

    Database& db_;
    PasswordHasher& hasher_;
    LoginThrottle throttle_;
    std::string admin_;
    long long tokenTtl_;
    const Clock& clock_;
};

} // namespace Tarnwick::Store
