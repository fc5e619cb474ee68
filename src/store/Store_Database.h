#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Tarnwick::Store {

class Statement {
public:
    explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    Statement& Bind(int column, std::int64_t value);
    Statement& Bind(int column, std::string_view text);
    Statement& BindBlob(int column, const void* data, std::size_t size);
    // True while a row is available; throws on error.
    bool Step();
    void Run(); // steps to completion and resets
    void Reset();
    std::int64_t Int(int column) const;
    std::string Text(int column) const;

private:
    sqlite3_stmt* stmt_;
};

// One connection; used by one thread at a time.
class Connection {
public:
    explicit Connection(const std::string& file);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    void Exec(const char* sql);
    // Prepared once per connection and kept; `sql` must be a string literal.
    Statement& Prepare(const char* sql);
    // Resets the statement when the scope ends, so no read snapshot stays open.
    struct Query {
        Statement& stmt;
        explicit Query(Statement& s) : stmt(s) {}
        Query(const Query&) = delete;
        Query& operator=(const Query&) = delete;
        ~Query() { stmt.Reset(); }
        Statement* operator->() { return &stmt; }
    };
    std::int64_t Changes() const;

private:
    sqlite3* db_ = nullptr;
    std::unordered_map<const char*, std::unique_ptr<Statement>> cache_;
};

struct Reply {
    Reply() = default;
    Reply(int s, std::string b) : status(s), body(std::move(b)) {}

    int status = 200;
    std::string body;
    std::string retryAfter; // seconds, for 429
    std::string allow;      // methods, for 405
    bool challenge = false; // 401 asking for a bearer token
};

// A unit of work run inside the shared write transaction. A reply with status >= 400 undoes
// everything the job changed; the others are kept.
using WriteJob = std::function<Reply(Connection&)>;

// SQLite in WAL mode with synchronous=FULL. One writer thread owns the only writing connection
// and commits the jobs queued meanwhile as one transaction, so each fsync acknowledges a batch.
class Database {
public:
    explicit Database(const std::string& file);
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    // Blocks until the job's transaction has committed (or failed).
    Reply Write(WriteJob job);

    template <class F>
    auto Read(F&& f)
    {
        Lease lease(*this);
        return f(*lease.connection);
    }

    void Stop();

private:
    struct Pending {
        WriteJob job;
        std::promise<Reply> done;
    };
    struct Lease {
        explicit Lease(Database& db);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Database& db;
        std::unique_ptr<Connection> connection;
    };

    void WriterLoop();
    void RunBatch(std::vector<Pending>& batch);

    std::string file_;
    std::unique_ptr<Connection> writer_;

    std::mutex queueMutex_;
    std::condition_variable queueReady_;
    std::vector<Pending> queue_;
    bool stopping_ = false;
    std::thread writerThread_;

    std::mutex readersMutex_;
    std::vector<std::unique_ptr<Connection>> readers_;
};

} // namespace Tarnwick::Store
