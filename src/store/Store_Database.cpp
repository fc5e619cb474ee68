/*
 * Wraps SQLite in cached statements and splits access between one writer thread and a pool of
 * reader connections. Write queues a job and sleeps on its future; the writer thread takes a
 * batch, runs each job in its own savepoint inside one transaction, and hands out the replies
 * afterwards. Reads run on the calling thread with a leased connection and bypass the queue.
 * queueMutex_ guards the queue and the stop flag, readersMutex_ the idle connections, and neither
 * is held while SQL runs.
 */
#include "Store_Database.h"

#include <sqlite3.h>

#include <stdexcept>

namespace Tarnwick::Store {

namespace {

constexpr std::size_t MaxBatch = 256;

[[noreturn]] void Fail(sqlite3* db, const char* what)
{
    throw std::runtime_error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

} // namespace

Statement::~Statement()
{
    sqlite3_finalize(stmt_);
}

Statement& Statement::Bind(int column, std::int64_t value)
{
    if (sqlite3_bind_int64(stmt_, column, value) != SQLITE_OK)
        Fail(sqlite3_db_handle(stmt_), "bind");
    return *this;
}

Statement& Statement::Bind(int column, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the caller's buffer may go
    // away before Step. Parameters count from 1, result columns from 0.
    if (sqlite3_bind_text64(stmt_, column, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
        Fail(sqlite3_db_handle(stmt_), "bind");
    return *this;
}

Statement& Statement::BindBlob(int column, const void* data, std::size_t size)
{
    if (sqlite3_bind_blob64(stmt_, column, data, size, SQLITE_TRANSIENT) != SQLITE_OK)
        Fail(sqlite3_db_handle(stmt_), "bind");
    return *this;
}

bool Statement::Step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    Fail(sqlite3_db_handle(stmt_), "step");
}

void Statement::Run()
{
    while (Step()) {
    }
    Reset();
}

void Statement::Reset()
{
    // sqlite3_reset keeps the bindings, so they are cleared separately; otherwise a cached
    // statement would carry the last values into its next use.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

std::int64_t Statement::Int(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

std::string Statement::Text(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // The size is asked for after the text, because fetching the text may convert the value and
    // change its byte count. NULL becomes an empty string.
    const int size = sqlite3_column_bytes(stmt_, column);
    return text ? std::string(text, static_cast<std::size_t>(size)) : std::string();
}

Connection::Connection(const std::string& file)
{
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        // A failed open can still leave a handle, and the destructor does not run when the
        // constructor throws, so it is closed here. The message belongs to the handle and is
        // copied first.
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error("cannot open " + file + ": " + message);
    }
    sqlite3_busy_timeout(db_, 10000);
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=FULL");
}

Connection::~Connection()
{
    // Statements are finalized first, because sqlite3_close refuses to close a connection that
    // still has some.
    cache_.clear();
    sqlite3_close(db_);
}

void Connection::Exec(const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw std::runtime_error(std::string(sql) + ": " + text);
    }
}

Statement& Connection::Prepare(const char* sql)
{
    // The key is the pointer, not the text: a reused buffer would find the statement made from its
    // earlier contents.
    auto found = cache_.find(sql);
    if (found != cache_.end())
        return *found->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
        Fail(db_, "prepare");
    auto& slot = cache_[sql];
    slot = std::make_unique<Statement>(stmt);
    return *slot;
}

std::int64_t Connection::Changes() const
{
    return sqlite3_changes64(db_);
}

Database::Database(const std::string& file) : file_(file)
{
    writer_ = std::make_unique<Connection>(file_);
    writer_->Exec(R"sql(
        CREATE TABLE IF NOT EXISTS meta(name TEXT PRIMARY KEY, value INTEGER NOT NULL);
        CREATE TABLE IF NOT EXISTS settings(id INTEGER PRIMARY KEY CHECK (id = 0), body TEXT NOT NULL);
        CREATE TABLE IF NOT EXISTS users(idx INTEGER PRIMARY KEY, owner TEXT NOT NULL, body TEXT NOT NULL);
        CREATE INDEX IF NOT EXISTS users_owner ON users(owner);
        CREATE TABLE IF NOT EXISTS accounts(id TEXT PRIMARY KEY, login TEXT NOT NULL UNIQUE,
            pwhash TEXT NOT NULL, nickname TEXT NOT NULL, created INTEGER NOT NULL);
        CREATE TABLE IF NOT EXISTS tokens(hash BLOB PRIMARY KEY, account TEXT NOT NULL, expires INTEGER NOT NULL);
        CREATE INDEX IF NOT EXISTS tokens_account ON tokens(account);
        CREATE TABLE IF NOT EXISTS items(account TEXT NOT NULL, item TEXT NOT NULL, quantity INTEGER NOT NULL,
            PRIMARY KEY(account, item));
    )sql");
    // Started last, once the connection and the tables exist, since the loop uses writer_ without
    // a lock.
    writerThread_ = std::thread([this] { WriterLoop(); });
}

Database::~Database()
{
    Stop();
}

void Database::Stop()
{
    {
        std::lock_guard lock(queueMutex_);
        if (stopping_ && !writerThread_.joinable())
            return;
        // Jobs already queued still run, as the loop returns only on an empty queue; later Write
        // calls get 503.
        stopping_ = true;
    }
    queueReady_.notify_all();
    if (writerThread_.joinable())
        writerThread_.join();
}

// Must not be called from inside a job: the writer thread would wait for a reply that only it can
// produce.
Reply Database::Write(WriteJob job)
{
    std::future<Reply> result;
    {
        std::lock_guard lock(queueMutex_);
        if (stopping_)
            return Reply{503, R"({"error":"store is shutting down"})"};
        queue_.push_back(Pending{std::move(job), {}});
        result = queue_.back().done.get_future();
    }
    queueReady_.notify_one();
    return result.get();
}

void Database::WriterLoop()
{
    std::vector<Pending> batch;
    for (;;) {
        {
            std::unique_lock lock(queueMutex_);
            queueReady_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty())
                return; // stopping and drained
            // With 600 jobs waiting and no more arriving, the batches are 256, 256 and 88.
            const std::size_t take = std::min(queue_.size(), MaxBatch);
            batch.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.begin() + take));
            queue_.erase(queue_.begin(), queue_.begin() + take);
        }
        RunBatch(batch);
        batch.clear();
    }
}

void Database::RunBatch(std::vector<Pending>& batch)
{
    std::vector<Reply> replies(batch.size());
    bool committed = false;
    try {
        // IMMEDIATE takes the write lock at once, so a conflict with another writer shows before
        // any job has run.
        writer_->Exec("BEGIN IMMEDIATE");
        try {
            for (std::size_t i = 0; i < batch.size(); ++i) {
                writer_->Exec("SAVEPOINT job");
                try {
                    replies[i] = batch[i].job(*writer_);
                } catch (const std::exception&) {
                    replies[i] = Reply{500, R"({"error":"storage failure"})"};
                }
                // ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE is
                // needed in both cases.
                if (replies[i].status >= 400)
                    writer_->Exec("ROLLBACK TO job");
                writer_->Exec("RELEASE job");
            }
            writer_->Exec("COMMIT");
            committed = true;
        } catch (const std::exception&) {
            try {
                writer_->Exec("ROLLBACK");
            } catch (const std::exception&) {
            }
        }
    } catch (const std::exception&) {
    }
    // Replies go out only here, so no caller hears of success before the commit. If the
    // transaction failed, even jobs that succeeded answer 500.
    for (std::size_t i = 0; i < batch.size(); ++i) {
        if (!committed)
            replies[i] = Reply{500, R"({"error":"storage failure"})"};
        batch[i].done.set_value(std::move(replies[i]));
    }
}

Database::Lease::Lease(Database& database) : db(database)
{
    {
        std::lock_guard lock(db.readersMutex_);
        if (!db.readers_.empty()) {
            connection = std::move(db.readers_.back());
            db.readers_.pop_back();
        }
    }
    // Opening happens outside the lock, so a slow open does not hold up other readers. The pool
    // grows to the highest number of simultaneous reads and is not shrunk.
    if (!connection)
        connection = std::make_unique<Connection>(db.file_);
}

Database::Lease::~Lease()
{
    std::lock_guard lock(db.readersMutex_);
    db.readers_.push_back(std::move(connection));
}

} // namespace Tarnwick::Store
