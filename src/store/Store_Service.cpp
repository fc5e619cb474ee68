/*
 * Applies the store's rules to one request at a time and turns it into a reply, with all lasting
 * state in the database. Handle picks a route, refuses wrong methods and oversized bodies, answers
 * public reads and sign-in routes, and asks for a bearer token before the rest. Body checks that
 * need no stored data come first; whatever depends on current rows is then checked and changed
 * inside a single Write callback, so the decision and the change stay together. The user count in
 * the meta table is the authority for the next free index, and the settings record carries a copy
 * of it.
 */
#include "Store_Service.h"

#include "Store_Paths.h"
#include "Store_Tokens.h"

#include <algorithm>
#include <charconv>

namespace Tarnwick::Store {

namespace {

// Upper bound for one grant and equally for one consumption; both error texts spell the number out
// and must change with it.
constexpr std::int64_t MaxItemGrant = 1'000'000;
// Ceiling for the stored quantity of one item on one account. It keeps the sum in GrantItem far
// inside 64 bits.
constexpr std::int64_t MaxItemTotal = 1'000'000'000;

Reply Error(int status, std::string_view message)
{
    return Reply{status, ErrorBody(message)};
}

// Takes any status, not just successes: refusals that carry data beside the message, such as the
// remaining quantity, are built here too.
Reply Ok(int status, const nlohmann::json& body)
{
    return Reply{status, body.dump()};
}

Reply NeedToken()
{
    Reply reply = Error(401, "missing, unknown or expired bearer token");
    reply.challenge = true;
    return reply;
}

// Compares explicit ASCII ranges instead of using the locale-dependent character functions, so the
// accepted set is the same everywhere. Case is kept, not folded.
bool IsLogin(std::string_view text)
{
    if (text.size() < 3 || text.size() > 64)
        return false;
    for (char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
            || c == '-' || c == '.' || c == '@';
        if (!ok)
            return false;
    }
    return true;
}

bool IsNickname(std::string_view text)
{
    if (text.empty() || text.size() > 64)
        return false;
    // The bytes are read as unsigned because plain char may be signed: a UTF-8 byte such as 0xC3
    // would then be negative, fall below 0x20 and be refused as a control character.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}

// The pointer leads into body and is valid only while body lives unchanged, so the callbacks given
// to Write capture copies of the string instead. A missing member and one of another type both
// give null.
const std::string* StringMember(const Json& body, const char* name)
{
    auto found = body.find(name);
    if (found == body.end() || !found->is_string())
        return nullptr;
    return found->get_ptr<const std::string*>();
}

// Gives nullopt for a missing member and for anything that is not an integer, including 3.0, so
// callers that treat absence differently test contains first.
std::optional<std::int64_t> IntMember(const Json& body, const char* name)
{
    auto found = body.find(name);
    if (found == body.end())
        return std::nullopt;
    // Unsigned must be tested first, since is_number_integer is also true for unsigned values.
    // Values over the signed range are clamped: 9223372036854775808 becomes INT64_MAX, which then
    // fails the callers' upper limits instead of wrapping to a negative number.
    if (found->is_number_unsigned()) {
        const auto value = found->get<std::uint64_t>();
        return value > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(value);
    }
    if (found->is_number_integer())
        return found->get<std::int64_t>();
    return std::nullopt;
}

// Number of allocated user indexes, which is also the next free index. A store without the row
// counts as empty, so the first record gets index 0.
std::int64_t UserCount(Connection& c)
{
    Connection::Query q(c.Prepare("SELECT value FROM meta WHERE name = 'userCount'"));
    return q->Step() ? q->Int(0) : 0;
}

std::optional<std::string> SettingsBody(Connection& c)
{
    Connection::Query q(c.Prepare("SELECT body FROM settings WHERE id = 0"));
    if (!q->Step())
        return std::nullopt;
    return q->Text(0);
}

// The settings live in a single row with id 0; the upsert creates it the first time and replaces
// the whole text afterwards.
void SaveSettings(Connection& c, const std::string& body)
{
    Connection::Query q(c.Prepare(
        "INSERT INTO settings(id, body) VALUES(0, ?1) ON CONFLICT(id) DO UPDATE SET body = excluded.body"));
    q->Bind(1, body).Run();
}

// The settings record always reports the allocated count.
void SetUserCount(Connection& c, std::int64_t count)
{
    {
        Connection::Query q(c.Prepare("INSERT INTO meta(name, value) VALUES('userCount', ?1) "
                                      "ON CONFLICT(name) DO UPDATE SET value = excluded.value"));
        q->Bind(1, count).Run();
    }
    // The count is patched into the stored record so that its other members survive. Both writes
    // use the caller's connection, so call this inside a Write callback to keep the two counts in
    // step.
    Json settings;
    if (auto stored = SettingsBody(c)) {
        settings = Json::parse(*stored);
    } else {
        settings["versionGame"] = "";
        settings["userCount"] = 0;
        settings["isGetAllUsers"] = false;
        settings["itemsRewardBattlepass"] = Json::array();
    }
    settings["userCount"] = count;
    SaveSettings(c, settings.dump());
}

// Members a player may send with any value: the count is the store's, the flag is runtime state.
nlohmann::json ComparableSettings(const Json& settings)
{
    // Each value is dumped and parsed again into nlohmann::json, whose objects keep their keys
    // sorted. Two records that differ only in the order of members, at any depth, therefore
    // compare equal.
    nlohmann::json out = nlohmann::json::object();
    for (auto it = settings.begin(); it != settings.end(); ++it)
        if (it.key() != "userCount" && it.key() != "isGetAllUsers")
            out[it.key()] = nlohmann::json::parse(it.value().dump());
    return out;
}

// A decimal query parameter within [low, high]; `fallback` when absent, nullopt when malformed.
std::optional<std::int64_t> QueryNumber(const Request& request, const char* name, std::int64_t fallback,
                                        std::int64_t low, std::int64_t high)
{
    // The first parameter with the name decides; later duplicates are ignored.
    for (const auto& [key, value] : request.query) {
        if (key != name)
            continue;
        std::int64_t number = 0;
        const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
        // Checking ptr against the end refuses trailing text, so "10x" fails although from_chars
        // reads the 10. Overflow comes back through ec, and a leading space or plus sign is not
        // accepted either.
        if (ec != std::errc() || ptr != value.data() + value.size() || value.empty() || number < low
            || number > high)
            return std::nullopt;
        return number;
    }
    return fallback;
}

// Refusal for a write aimed at the wrong index. It carries the current count, read on the same
// connection as the failed check, so the client learns the next free index from the answer itself.
Reply Taken(Connection& c, std::string_view message, int status)
{
    nlohmann::json error;
    error["error"] = std::string(message);
    error["userCount"] = UserCount(c);
    return Ok(status, error);
}

} // namespace

// The database, the hasher and the clock are kept as references and must outlive the service.
Service::Service(Database& db, PasswordHasher& hasher, std::string adminAccount, long long tokenTtlSeconds,
                 const Clock& clock)
    : db_(db), hasher_(hasher), admin_(std::move(adminAccount)), tokenTtl_(tokenTtlSeconds), clock_(clock)
{
}

bool Service::IsAdmin(const std::string& account) const
{
    // An empty administrator name means that nobody is administrator; without the first test an
    // empty account id would match it.
    return !admin_.empty() && account == admin_;
}

// Accepts the scheme in any letter case, then looks the token up by its hash, as the table holds
// no plain tokens. Malformed, unknown and expired tokens all give nullopt, so callers cannot tell
// them apart.
std::optional<std::string> Service::Authenticate(std::string_view authorization)
{
    constexpr std::string_view scheme = "bearer ";
    if (authorization.size() <= scheme.size())
        return std::nullopt;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        const char c = authorization[i];
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != scheme[i])
            return std::nullopt;
    }
    const std::string_view token = authorization.substr(scheme.size());
    if (!IsTokenSyntax(token))
        return std::nullopt;
    const std::string hash = TokenHash(token);
    return db_.Read([&](Connection& c) -> std::optional<std::string> {
        // A token is valid strictly before its expiry second. SweepTokens deletes with the exact
        // complement, expires <= now, so it never removes a token this query would still accept.
        Connection::Query q(c.Prepare("SELECT account FROM tokens WHERE hash = ?1 AND expires > ?2"));
        q->BindBlob(1, hash.data(), hash.size()).Bind(2, clock_.UnixSeconds());
        if (!q->Step())
            return std::nullopt;
        return q->Text(0);
    });
}

std::int64_t Service::SweepTokens()
{
    std::int64_t removed = 0;
    // The callback reports through a reference to the local variable, which is read after Write
    // returns. Changes has to be asked right after the DELETE, before another statement replaces
    // its value.
    db_.Write([&removed, now = clock_.UnixSeconds()](Connection& c) {
        Connection::Query q(c.Prepare("DELETE FROM tokens WHERE expires <= ?1"));
        q->Bind(1, now).Run();
        removed = c.Changes();
        return Reply{};
    });
    return removed;
}

void Service::SeedSettings(const std::string& versionGame)
{
    db_.Write([&](Connection& c) {
        // An existing record is left untouched, even if it names another version, so repeated
        // calls do no harm to settings changed since. The test and the insert share one Write.
        if (!SettingsBody(c)) {
            Json settings;
            settings["versionGame"] = versionGame;
            settings["userCount"] = UserCount(c);
            settings["isGetAllUsers"] = false;
            settings["itemsRewardBattlepass"] = Json::array();
            SaveSettings(c, settings.dump());
        }
        return Reply{};
    });
}

// The order of checks decides which error wins: unknown path, then method, then body size, then
// token, then the content of the body. A PUT with neither a token nor valid JSON is thus answered
// with 401, not 400.
Reply Service::Handle(const Request& request)
{
    const Route route = MatchRoute(request.path);
    if (route.kind == RouteKind::None)
        return Error(404, "no such path");

    const std::string_view method = request.method;
    // HEAD takes the same path as GET and yields the same reply, body included.
    const bool get = method == "GET" || method == "HEAD";
    const bool wantsGet = route.kind == RouteKind::GameSettings || route.kind == RouteKind::User
        || route.kind == RouteKind::UserList || route.kind == RouteKind::MyItems;
    const bool wantsPut = route.kind == RouteKind::GameSettings || route.kind == RouteKind::User;
    // Every route that cannot be read takes POST only, so a new readable route kind must be added
    // to wantsGet or it will be treated as a POST route.
    const bool wantsPost = !wantsGet;
    if (!((get && wantsGet) || (method == "PUT" && wantsPut) || (method == "POST" && wantsPost))) {
        Reply reply = Error(405, "method not allowed");
        reply.allow = AllowedMethods(route.kind);
        return reply;
    }
    if (request.body.size() > MaxBodyBytes)
        return Error(413, "body larger than 64 KiB");

    // These three reads need no token. MyItems is also a GET but is private, so it falls through
    // to the authentication below.
    if (get) {
        if (route.kind == RouteKind::GameSettings)
            return GetRecord("SELECT body FROM settings WHERE id = ?1", 0);
        if (route.kind == RouteKind::User)
            return GetRecord("SELECT body FROM users WHERE idx = ?1", route.index);
        if (route.kind == RouteKind::UserList)
            return ListUsers(request);
    }
    if (route.kind == RouteKind::Logout)
        return Logout(request.authorization);

    std::string error;
    if (route.kind == RouteKind::Register || route.kind == RouteKind::Login) {
        auto body = ParseObject(request.body, error);
        if (!body)
            return Error(400, error);
        return route.kind == RouteKind::Register ? Register(*body) : Login(*body);
    }

    // Everything below writes or reads private data and needs a token.
    const auto account = Authenticate(request.authorization);
    if (!account)
        return NeedToken();
    if (route.kind == RouteKind::MyItems)
        return MyItems(*account);
    // Handled before the common parsing because this body may be empty, which ParseObject would
    // not be asked to accept here; ConsumeItem receives the raw text and decides.
    if (route.kind == RouteKind::ConsumeItem)
        return ConsumeItem(*account, route.itemId, request.body);

    auto body = ParseObject(request.body, error);
    if (!body)
        return Error(400, error);
    switch (route.kind) {
    case RouteKind::GameSettings:
        return PutSettings(*account, *body);
    case RouteKind::User:
        return PutUser(route.index, *account, *body, request.createOnly);
    case RouteKind::GrantItem:
        return GrantItem(*account, route.accountId, *body);
    default:
        break;
    }
    return Error(404, "no such path");
}

// The statement must take its key as ?1 and select the record text as its first column. A missing
// record is not an error: the answer is 200 with the JSON text null.
Reply Service::GetRecord(const char* sql, std::int64_t key)
{
    return db_.Read([&](Connection& c) {
        Connection::Query q(c.Prepare(sql));
        q->Bind(1, key);
        return Reply{200, q->Step() ? q->Text(0) : std::string("null")};
    });
}

Reply Service::ListUsers(const Request& request)
{
    const auto start = QueryNumber(request, "start", 0, 0, MaxUserIndex);
    const auto limit = QueryNumber(request, "limit", MaxListRecords, 1, MaxListRecords);
    if (!start || !limit)
        return Error(400, "start must be an index and limit a number from 1 to " + std::to_string(MaxListRecords));
    return db_.Read([&](Connection& c) {
        // Records are only ever added below the count, so reading the count first keeps the page whole.
        const std::int64_t count = UserCount(c);
        // The end is exclusive and cut at the count. With count 5, start 3 and limit 10 it is 5,
        // so indexes 3 and 4 are listed; a start beyond the count gives an empty list.
        const std::int64_t end = std::min(count, *start + *limit);
        std::string body = "{\"userCount\":" + std::to_string(count) + ",\"start\":" + std::to_string(*start)
            + ",\"users\":[";
        std::int64_t next = *start;
        // Puts a comma before every element but the first. It judges by next, so it has to be
        // called before next is advanced.
        auto separate = [&] {
            if (next != *start)
                body += ',';
        };
        Connection::Query q(c.Prepare("SELECT idx, body FROM users WHERE idx >= ?1 AND idx < ?2 ORDER BY idx"));
        q->Bind(1, *start).Bind(2, end);
        while (q->Step()) {
            // Fills indexes without a row with null, so that the element at position i always
            // belongs to index start + i. If the page starts at 3 and the first row is 5, two
            // nulls precede it.
            for (; next < q->Int(0); ++next) {
                separate();
                body += "null";
            }
            separate();
            body += q->Text(1);
            ++next;
        }
        // Does the same for missing rows after the last one found, so the list has exactly end -
        // start elements whenever start is below end.
        for (; next < end; ++next) {
            separate();
            body += "null";
        }
        body += "]}";
        return Reply{200, std::move(body)};
    });
}

// The client may send a count but cannot set it. With a stored count of 12, a claim of 13 gets
// 409, while 10 is tolerated and an administrator's record is saved with 12.
Reply Service::PutSettings(const std::string& account, const Json& body)
{
    std::optional<std::int64_t> claimed;
    if (body.contains("userCount")) {
        claimed = IntMember(body, "userCount");
        if (!claimed)
            return Error(400, "userCount must be an integer");
    }
    const bool admin = IsAdmin(account);
    return db_.Write([body, claimed, admin](Connection& c) -> Reply {
        const std::int64_t count = UserCount(c);
        if (claimed && *claimed > count)
            return Error(409, "userCount is raised by the store when a user record is created");
        const auto stored = SettingsBody(c);
        if (admin) {
            Json record = body;
            record["userCount"] = count;
            std::string text = record.dump();
            SaveSettings(c, text);
            return Reply{200, std::move(text)};
        }
        // A player's client re-sends the settings after registering; accept that as long as it
        // changes nothing the store does not already own.
        const Json current = stored ? Json::parse(*stored) : Json::object();
        // Nothing is written on this path; a match is answered with the stored text, so the player
        // gets the store's count rather than the one sent.
        if (ComparableSettings(body) != ComparableSettings(current))
            return Error(403, "only the administrator may change the game settings");
        return Reply{200, stored ? *stored : std::string("null")};
    });
}

// Creates or replaces the record at an index. The owner and index inside the body must agree with
// the caller and the path, then the callback separates replacing an existing record from taking
// the next free index.
Reply Service::PutUser(std::int64_t index, const std::string& account, const Json& body, bool createOnly)
{
    const std::string* owner = StringMember(body, "userIdXsolla");
    if (!owner || owner->empty())
        return Error(400, "userIdXsolla must be a non-empty string");
    const std::string* userIndex = StringMember(body, "userIndex");
    const std::string expectedIndex = std::to_string(index);
    // The index is compared as text, so for record 7 only the string "7" passes; "07" and the
    // number 7 are refused.
    if (!userIndex || *userIndex != expectedIndex)
        return Error(400, "userIndex must be \"" + expectedIndex + "\", the index of the record");
    const bool admin = IsAdmin(account);
    if (!admin && *owner != account)
        return Error(403, "userIdXsolla must be your own account id");

    return db_.Write([index, account, admin, createOnly, owner = *owner, text = body.dump()](Connection& c) -> Reply {
        std::optional<std::string> storedOwner;
        {
            Connection::Query q(c.Prepare("SELECT owner FROM users WHERE idx = ?1"));
            q->Bind(1, index);
            if (q->Step())
                storedOwner = q->Text(0);
        }
        if (storedOwner) {
            // A registration never replaces a record, not even one of its own account.
            if (createOnly)
                return Taken(c, "this record exists; reload the user records", 412);
            if (!admin && *storedOwner != account) {
                // An account without a record is registering from a stale count: tell it to reload.
                Connection::Query q(c.Prepare("SELECT 1 FROM users WHERE owner = ?1 LIMIT 1"));
                q->Bind(1, account);
                if (!q->Step())
                    return Taken(c, "this index is taken; reload userCount and use the next free index", 409);
                return Error(403, "this record belongs to another account");
            }
            // Only an administrator can change the owner here: for a player, the stored owner and
            // the one in the body have both been checked against the account.
            Connection::Query q(c.Prepare("UPDATE users SET owner = ?2, body = ?3 WHERE idx = ?1"));
            q->Bind(1, index).Bind(2, owner).Bind(3, text).Run();
            return Reply{200, text};
        }
        // Keeps indexes dense. With a count of 5 only index 5 can be created, after which the
        // count becomes 6; index 6 would leave a gap and is refused.
        if (index != UserCount(c))
            return Taken(c, "a new record must take the next free index", 409);
        // A player may hold one record. An administrator skips this test and can create several
        // for the same owner.
        if (!admin) {
            Connection::Query q(c.Prepare("SELECT 1 FROM users WHERE owner = ?1 LIMIT 1"));
            q->Bind(1, owner);
            if (q->Step())
                return Error(409, "this account already has a user record");
        }
        {
            Connection::Query q(c.Prepare("INSERT INTO users(idx, owner, body) VALUES(?1, ?2, ?3)"));
            q->Bind(1, index).Bind(2, owner).Bind(3, text).Run();
        }
        // Must happen in the same Write as the insert, or the next registration would be offered
        // an index that is already used.
        SetUserCount(c, index + 1);
        return Reply{200, text};
    });
}

Reply Service::Register(const Json& body)
{
    const std::string* login = StringMember(body, "login");
    const std::string* password = StringMember(body, "password");
    const std::string* nickname = StringMember(body, "nickname");
    if (!login || !IsLogin(*login))
        return Error(400, "login must be 3 to 64 characters of letters, digits, '_', '-', '.', '@'");
    if (!password || password->size() < 8 || password->size() > 256)
        return Error(400, "password must be 8 to 256 bytes");
    if (!nickname || !IsNickname(*nickname))
        return Error(400, "nickname must be 1 to 64 bytes without control characters");

    // An early look that spares the costly hash for a login already in use. It reserves nothing;
    // the insert below settles the matter.
    const bool taken = db_.Read([&](Connection& c) {
        Connection::Query q(c.Prepare("SELECT 1 FROM accounts WHERE login = ?1"));
        q->Bind(1, *login);
        return q->Step();
    });
    if (taken)
        return Error(409, "login is already taken");

    // Hashing is slow by design and runs before Write, so the database is not held for it.
    const std::string hash = hasher_.Hash(*password);
    const std::string id = RandomHex(16);
    return db_.Write([id, hash, login = *login, nickname = *nickname, created = clock_.UnixSeconds()](Connection& c) -> Reply {
        Connection::Query q(c.Prepare("INSERT INTO accounts(id, login, pwhash, nickname, created) "
                                      "VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(login) DO NOTHING"));
        q->Bind(1, id).Bind(2, login).Bind(3, hash).Bind(4, nickname).Bind(5, created).Run();
        // If two registrations for one login both passed the early look, the conflict clause makes
        // the later insert change no row, and that caller gets the same 409.
        if (c.Changes() == 0)
            return Error(409, "login is already taken");
        nlohmann::json reply;
        reply["accountId"] = id;
        return Ok(201, reply);
    });
}

Reply Service::Login(const Json& body)
{
    const std::string* login = StringMember(body, "login");
    const std::string* password = StringMember(body, "password");
    if (!login || !password)
        return Error(400, "login and password must be strings");
    // Counted before the password is checked, so concurrent attempts cannot pass the lock.
    if (const long long wait = throttle_.Attempt(*login, clock_.Now()); wait > 0) {
        Reply reply = Error(429, "too many failed sign-ins; try again later");
        reply.retryAfter = std::to_string(wait);
        return reply;
    }

    struct Account {
        std::string id, hash, nickname;
    };
    const auto account = db_.Read([&](Connection& c) -> std::optional<Account> {
        Connection::Query q(c.Prepare("SELECT id, pwhash, nickname FROM accounts WHERE login = ?1"));
        q->Bind(1, *login);
        if (!q->Step())
            return std::nullopt;
        return Account{q->Text(0), q->Text(1), q->Text(2)};
    });
    // An unknown login still goes through the hasher and ends in the same answer as a wrong
    // password. The code below dereferences account, so ok may be true only when the account was
    // found.
    const bool ok = account ? hasher_.Verify(account->hash, *password) : hasher_.VerifyDummy(*password);
    if (!ok)
        return Error(401, "invalid login or password");
    throttle_.Succeeded(*login);

    const std::string token = RandomHex(32);
    const std::string hash = TokenHash(token);
    const std::int64_t now = clock_.UnixSeconds();
    // Stores the hash and clears this account's expired tokens on the way; live ones stay, so
    // several sign-ins can coexist. With now 1000 and a lifetime of 3600 the token expires at 4600
    // and last works at 4599.
    Reply stored = db_.Write([hash, id = account->id, now, ttl = tokenTtl_](Connection& c) -> Reply {
        {
            Connection::Query q(c.Prepare("DELETE FROM tokens WHERE account = ?1 AND expires <= ?2"));
            q->Bind(1, id).Bind(2, now).Run();
        }
        Connection::Query q(c.Prepare("INSERT INTO tokens(hash, account, expires) VALUES(?1, ?2, ?3)"));
        q->BindBlob(1, hash.data(), hash.size()).Bind(2, id).Bind(3, now + ttl).Run();
        return Reply{200, {}};
    });
    // The token is handed out only once its hash is stored. This reply is the one place where its
    // plain text appears.
    if (stored.status != 200)
        return stored;
    nlohmann::json reply;
    reply["accountId"] = account->id;
    reply["nickname"] = account->nickname;
    reply["token"] = token;
    return Ok(200, reply);
}

Reply Service::Logout(std::string_view authorization)
{
    if (!Authenticate(authorization))
        return NeedToken();
    // Seven is the length of "bearer " with its space; Authenticate has already checked that
    // prefix and that a token follows. Only the presented token is deleted, and other sign-ins of
    // the account go on.
    const std::string hash = TokenHash(authorization.substr(7));
    return db_.Write([hash](Connection& c) -> Reply {
        Connection::Query q(c.Prepare("DELETE FROM tokens WHERE hash = ?1"));
        q->BindBlob(1, hash.data(), hash.size()).Run();
        return Reply{200, "{}"};
    });
}

Reply Service::MyItems(const std::string& account)
{
    return db_.Read([&](Connection& c) {
        // Consuming the last item leaves a row with quantity 0, so such rows are filtered out
        // here.
        Connection::Query q(
            c.Prepare("SELECT item, quantity FROM items WHERE account = ?1 AND quantity > 0 ORDER BY item"));
        q->Bind(1, account);
        nlohmann::json items = nlohmann::json::array();
        while (q->Step())
            items.push_back({{"itemId", q->Text(0)}, {"quantity", q->Int(1)}});
        return Ok(200, nlohmann::json{{"items", items}});
    });
}

Reply Service::ConsumeItem(const std::string& account, const std::string& item, std::string_view body)
{
    // One item is consumed when the body is empty or has no quantity member; a quantity of the
    // wrong type is refused, not replaced by the default.
    std::int64_t quantity = 1;
    if (!body.empty()) {
        std::string error;
        auto parsed = ParseObject(body, error);
        if (!parsed)
            return Error(400, error);
        if (parsed->contains("quantity")) {
            auto value = IntMember(*parsed, "quantity");
            if (!value || *value < 1 || *value > MaxItemGrant)
                return Error(400, "quantity must be an integer from 1 to 1000000");
            quantity = *value;
        }
    }
    return db_.Write([account, item, quantity](Connection& c) -> Reply {
        std::int64_t have = 0;
        {
            Connection::Query q(c.Prepare("SELECT quantity FROM items WHERE account = ?1 AND item = ?2"));
            q->Bind(1, account).Bind(2, item);
            if (q->Step())
                have = q->Int(0);
        }
        // The stock is read and lowered in the same Write, so it cannot go below zero. Holding 5,
        // a request for 3 leaves 2 and one for 6 gets 409 with 5; a missing row counts as 0.
        if (have < quantity) {
            nlohmann::json error;
            error["error"] = "not enough items";
            error["quantity"] = have;
            return Ok(409, error);
        }
        Connection::Query q(c.Prepare("UPDATE items SET quantity = ?3 WHERE account = ?1 AND item = ?2"));
        q->Bind(1, account).Bind(2, item).Bind(3, have - quantity).Run();
        return Ok(200, nlohmann::json{{"itemId", item}, {"quantity", have - quantity}});
    });
}

Reply Service::GrantItem(const std::string& account, const std::string& target, const Json& body)
{
    if (!IsAdmin(account))
        return Error(403, "only the administrator may grant items");
    const std::string* item = StringMember(body, "itemId");
    if (!item || !IsItemId(*item))
        return Error(400, "itemId must be 1 to 64 characters of letters, digits, '_', '-', '.'");
    const auto quantity = IntMember(body, "quantity");
    if (!quantity || *quantity < 1 || *quantity > MaxItemGrant)
        return Error(400, "quantity must be an integer from 1 to 1000000");
    return db_.Write([target, item = *item, quantity = *quantity](Connection& c) -> Reply {
        {
            // Checked first so that items are not credited to an id without an account.
            Connection::Query q(c.Prepare("SELECT 1 FROM accounts WHERE id = ?1"));
            q->Bind(1, target);
            if (!q->Step())
                return Error(404, "no such account");
        }
        std::int64_t have = 0;
        {
            Connection::Query q(c.Prepare("SELECT quantity FROM items WHERE account = ?1 AND item = ?2"));
            q->Bind(1, target).Bind(2, item);
            if (q->Step())
                have = q->Int(0);
        }
        // The ceiling itself is allowed: 999500000 plus 500000 is accepted, one more is refused
        // and nothing is changed.
        if (have + quantity > MaxItemTotal)
            return Error(409, "item quantity would exceed 1000000000");
        // The upsert stores the finished total, not an increment, which is right only because have
        // was read within this same Write.
        Connection::Query q(c.Prepare("INSERT INTO items(account, item, quantity) VALUES(?1, ?2, ?3) "
                                      "ON CONFLICT(account, item) DO UPDATE SET quantity = excluded.quantity"));
        q->Bind(1, target).Bind(2, item).Bind(3, have + quantity).Run();
        return Ok(200, nlohmann::json{{"accountId", target}, {"itemId", item}, {"quantity", have + quantity}});
    });
}

} // namespace Tarnwick::Store
