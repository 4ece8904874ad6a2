// The settings store backed by <dir>/prefs.db: opening, checking and moving aside the file, and
// durable writes with an in-memory fallback.
#include "engine/store/sqlite_store.h"

#include <sqlite3.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>

#include "engine/core/log.h"

namespace furrow {
namespace {

namespace fs = std::filesystem;

// How long a write waits for another process (the prefs command) to finish its own write.
constexpr int kBusyTimeoutMs = 1000;

constexpr const char* kKindInt = "int";
constexpr const char* kKindFloat = "float";

constexpr const char* kCreateTables =
    "CREATE TABLE furrow_meta(name TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;"
    "INSERT INTO furrow_meta(name, value) VALUES('schema', 1);"
    // value has no declared type so SQLite keeps an integer an integer and a float a float
    // (a NaN float is stored as NULL).
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL,"
    " kind TEXT NOT NULL CHECK(kind IN ('int', 'float')), value) WITHOUT ROWID;";

struct StmtDeleter {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

struct ConnDeleter {
    void operator()(sqlite3* conn) const { sqlite3_close_v2(conn); }
};
using Conn = std::unique_ptr<sqlite3, ConnDeleter>;

// Damage means the bytes of the file are wrong; anything else (locks, permissions, a full disk)
// is a problem of the moment and never a reason to move the file.
bool isDamage(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

std::string describe(sqlite3* conn, int rc) {
    std::string text = sqlite3_errstr(rc);
    int sysErr = conn ? sqlite3_system_errno(conn) : 0;
    if (sysErr != 0) text += std::string(" (") + std::strerror(sysErr) + ")";
    return text;
}

std::string quoteKey(std::string_view key) {
    return "\"" + std::string(key) + "\"";
}

// Steps a statement that returns no rows and resets it; SQLITE_OK on success.
int run(sqlite3_stmt* stmt) {
    int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

int prepare(sqlite3* conn, const char* sql, Stmt& out) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(conn, sql, -1, &raw, nullptr);
    out.reset(raw);
    return rc;
}

// Runs a query whose first column of the first row is an integer; no row leaves value unchanged.
int queryInt(sqlite3* conn, const char* sql, std::int64_t& value) {
    Stmt stmt;
    int rc = prepare(conn, sql, stmt);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW) value = sqlite3_column_int64(stmt.get(), 0);
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int queryText(sqlite3* conn, const char* sql, std::string& value) {
    Stmt stmt;
    int rc = prepare(conn, sql, stmt);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW) {
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
        value = text ? text : "";
    }
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string hex32(std::int64_t value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08x", static_cast<unsigned>(value & 0xffffffffu));
    return buf;
}

std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &parts);
    return buf;
}

bool pathExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Percent-encodes the characters that a file: URI gives a meaning to.
std::string fileUri(const std::string& path) {
    std::string uri = "file:";
    for (char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
            uri += buf;
        } else {
            uri += c;
        }
    }
    return uri;
}

enum class Verdict { Ok, Damaged, Foreign, Unavailable };

enum class OpenMode { Write, ReadOnly, Immutable };

}  // namespace

struct SqliteStore::Db {
    Conn conn;  // declared first so the statements below are finalized before it closes
    Stmt begin, commit, rollback, upsert, remove, removeAll;

    // Prepares the statements every write uses, once, on an open connection.
    int prepareWrites(sqlite3* open);
};

namespace {

// One try at opening the file: what was found, and on success the connection and the entries.
struct Attempt {
    Verdict verdict = Verdict::Ok;
    std::string reason;
    sqlite3* conn = nullptr;  // the caller closes it, whatever the verdict
    std::vector<Store::Entry> entries;
    bool loaded = false;
};

Verdict classify(int rc) {
    return isDamage(rc) ? Verdict::Damaged : Verdict::Unavailable;
}

void fail(Attempt& a, Verdict verdict, std::string reason) {
    a.verdict = verdict;
    a.reason = std::move(reason);
}

bool failed(Attempt& a, int rc, const char* doing) {
    if (rc == SQLITE_OK) return false;
    fail(a, classify(rc), std::string(doing) + ": " + describe(a.conn, rc));
    return true;
}

// Creates the tables in an empty file. Another process may do the same at the same moment, so the
// emptiness is checked again inside the write transaction.
int initialise(sqlite3* conn) {
    int rc = sqlite3_exec(conn, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    std::int64_t tables = 0;
    rc = queryInt(conn, "SELECT count(*) FROM sqlite_schema", tables);
    if (rc == SQLITE_OK && tables == 0) {
        std::string sql = "PRAGMA application_id = " + std::to_string(kPrefsApplicationId) + ";";
        sql += kCreateTables;
        rc = sqlite3_exec(conn, sql.c_str(), nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK) rc = sqlite3_exec(conn, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK && !sqlite3_get_autocommit(conn)) {
        sqlite3_exec(conn, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    return rc;
}

// Checks that an existing file is ours: the application id and the schema version.
void checkIdentity(Attempt& a, std::int64_t appId) {
    if (appId != kPrefsApplicationId) {
        fail(a, Verdict::Foreign,
             appId == 0 ? "it is an SQLite database of another program (no application_id)"
                        : "its application_id is " + hex32(appId) + ", Furrow's is " +
                              hex32(kPrefsApplicationId));
        return;
    }
    std::int64_t schema = -1;
    int rc = queryInt(a.conn, "SELECT value FROM furrow_meta WHERE name = 'schema'", schema);
    if (rc != SQLITE_OK && isDamage(rc)) {
        fail(a, Verdict::Damaged, "reading its schema version: " + describe(a.conn, rc));
    } else if (rc != SQLITE_OK && (rc & 0xff) == SQLITE_ERROR) {
        fail(a, Verdict::Foreign, "it has no furrow_meta table");
    } else if (rc != SQLITE_OK) {
        failed(a, rc, "reading its schema version");
    } else if (schema != kPrefsSchemaVersion) {
        fail(a, Verdict::Foreign,
             "its schema version is " + std::to_string(schema) + ", this game reads version " +
                 std::to_string(kPrefsSchemaVersion));
    }
}

void checkIntegrity(Attempt& a) {
    std::string result;
    int rc = queryText(a.conn, "PRAGMA quick_check", result);
    if (failed(a, rc, "checking it")) return;
    if (result != "ok") fail(a, Verdict::Damaged, "integrity check: " + result);
}

// Turns one row into an entry; false (and a log line) for a value that does not fit its kind.
bool readRow(sqlite3_stmt* stmt, const std::string& path, Store::Entry& entry) {
    auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    entry.key.assign(keyText ? keyText : "",
                     static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
    auto* kindText = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    std::string kind = kindText ? kindText : "";
    int type = sqlite3_column_type(stmt, 2);
    if (kind == kKindInt && type == SQLITE_INTEGER) {
        std::int64_t v = sqlite3_column_int64(stmt, 2);
        if (v >= std::numeric_limits<std::int32_t>::min() &&
            v <= std::numeric_limits<std::int32_t>::max()) {
            entry.kind = Store::Kind::Int;
            entry.intValue = static_cast<std::int32_t>(v);
            return true;
        }
    } else if (kind == kKindFloat && type == SQLITE_NULL) {
        entry.kind = Store::Kind::Float;
        entry.floatValue = std::numeric_limits<float>::quiet_NaN();
        return true;
    } else if (kind == kKindFloat && (type == SQLITE_FLOAT || type == SQLITE_INTEGER)) {
        double v = sqlite3_column_double(stmt, 2);
        if (!std::isfinite(v) || std::fabs(v) <= std::numeric_limits<float>::max()) {
            entry.kind = Store::Kind::Float;
            entry.floatValue = static_cast<float>(v);
            return true;
        }
    }
    logLine("store: " + path + ": key " + quoteKey(entry.key) + " of kind \"" + kind +
            "\" holds a value that does not fit it; ignored [" + store_errc::kBadEntry + "]");
    return false;
}

void loadEntries(Attempt& a, const std::string& path) {
    Stmt stmt;
    int rc = prepare(a.conn, "SELECT key, kind, value FROM prefs ORDER BY key", stmt);
    if (rc != SQLITE_OK && (rc & 0xff) == SQLITE_ERROR) {
        fail(a, Verdict::Foreign, "it has no prefs table");
        return;
    }
    if (failed(a, rc, "reading its settings")) return;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        Store::Entry entry;
        if (readRow(stmt.get(), path, entry)) a.entries.push_back(std::move(entry));
    }
    if (rc != SQLITE_DONE && failed(a, rc, "reading its settings")) return;
    a.loaded = true;
}

// Opens path and checks it; in Write mode an empty file gets our tables and the pragmas for
// durable writes. Ends with the connection open in a.conn whatever the verdict.
void openFile(Attempt& a, const std::string& path, OpenMode mode) {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    std::string name = path;
    if (mode == OpenMode::ReadOnly) flags = SQLITE_OPEN_READONLY;
    if (mode == OpenMode::Immutable) {
        flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        name = fileUri(path) + "?immutable=1";
    }
    int rc = sqlite3_open_v2(name.c_str(), &a.conn, flags, nullptr);
    if (a.conn) {
        sqlite3_extended_result_codes(a.conn, 1);
        sqlite3_busy_timeout(a.conn, kBusyTimeoutMs);
        // Until the file proves to be ours and sound, closing must not fold its -wal into it:
        // a file that gets moved aside keeps the bytes it was found with.
        sqlite3_db_config(a.conn, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    if (failed(a, rc, "opening it")) return;

    std::int64_t appId = 0;
    std::int64_t tables = 0;
    rc = queryInt(a.conn, "PRAGMA application_id", appId);
    if (rc == SQLITE_OK) rc = queryInt(a.conn, "SELECT count(*) FROM sqlite_schema", tables);
    if (failed(a, rc, "reading it")) return;
    bool empty = appId == 0 && tables == 0;
    if (empty && mode != OpenMode::Write) {
        a.loaded = true;
        return;
    }
    if (empty) {
        // journal_mode cannot change inside a transaction, so WAL is set before the tables.
        rc = sqlite3_exec(a.conn, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) rc = initialise(a.conn);
        if (failed(a, rc, "creating it")) return;
        rc = queryInt(a.conn, "PRAGMA application_id", appId);
        if (failed(a, rc, "reading it")) return;
    }
    checkIdentity(a, appId);
    if (a.verdict != Verdict::Ok) return;
    if (mode == OpenMode::Write) {
        rc = sqlite3_exec(a.conn, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL", nullptr,
                          nullptr, nullptr);
        if (failed(a, rc, "setting it up")) return;
    }
    checkIntegrity(a);
    if (a.verdict != Verdict::Ok) return;
    loadEntries(a, path);
    if (a.verdict == Verdict::Ok && mode == OpenMode::Write &&
        sqlite3_db_readonly(a.conn, "main")) {
        fail(a, Verdict::Unavailable, "the file is read-only");
    }
    if (a.verdict == Verdict::Ok && mode == OpenMode::Write) {
        sqlite3_db_config(a.conn, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    }
}

// The write-ahead log may hold the file's latest writes, so it goes along with the file; an
// empty log holds nothing and the -shm index is rebuilt from the log, so those are removed.
// SQLite discards a log left next to an empty file, so a failure here cannot spoil the new one.
void moveCompanions(const std::string& path, const std::string& target) {
    std::error_code ec;
    fs::remove(path + "-shm", ec);
    const std::string wal = path + "-wal";
    if (!pathExists(wal)) return;
    if (fs::file_size(wal, ec) == 0 && !ec) {
        fs::remove(wal, ec);
        return;
    }
    fs::rename(wal, target + "-wal", ec);
}

// Renames the file (and its write-ahead log) to a name no earlier copy has; the new path, or none.
std::optional<std::string> moveAside(const std::string& path, const char* label,
                                     std::string& error) {
    std::string base = path + "." + label + "-" + timestamp();
    for (int n = 1; n < 10000; ++n) {
        std::string target = n == 1 ? base : base + "-" + std::to_string(n);
        if (pathExists(target) || pathExists(target + "-wal")) continue;
        std::error_code ec;
        fs::rename(path, target, ec);
        if (ec) {
            error = ec.message();
            return std::nullopt;
        }
        moveCompanions(path, target);
        return target;
    }
    error = "no free name next to it";
    return std::nullopt;
}

// Loads what a file that cannot be written still holds, so the game starts with those settings.
std::vector<Store::Entry> readWhatRemains(const std::string& path) {
    for (OpenMode mode : {OpenMode::ReadOnly, OpenMode::Immutable}) {
        Attempt a;
        openFile(a, path, mode);
        Conn closer(a.conn);
        if (a.verdict == Verdict::Ok && a.loaded) return std::move(a.entries);
    }
    return {};
}

}  // namespace

int SqliteStore::Db::prepareWrites(sqlite3* open) {
    int rc = prepare(open, "BEGIN IMMEDIATE", begin);
    if (rc == SQLITE_OK) rc = prepare(open, "COMMIT", commit);
    if (rc == SQLITE_OK) rc = prepare(open, "ROLLBACK", rollback);
    if (rc == SQLITE_OK) {
        rc = prepare(open, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)",
                     upsert);
    }
    if (rc == SQLITE_OK) rc = prepare(open, "DELETE FROM prefs WHERE key = ?1", remove);
    if (rc == SQLITE_OK) rc = prepare(open, "DELETE FROM prefs", removeAll);
    return rc;
}

SqliteStore::SqliteStore(const std::string& dir)
    : path_((fs::path(dir) / kPrefsFileName).string()) {
    openOrFallBack(dir);
}

SqliteStore::~SqliteStore() = default;

void SqliteStore::openOrFallBack(const std::string& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        runInMemory("cannot create the settings folder " + dir + ": " + ec.message());
        return;
    }
    Attempt a;
    openFile(a, path_, OpenMode::Write);
    Conn conn(a.conn);
    if (a.verdict == Verdict::Damaged || a.verdict == Verdict::Foreign) {
        conn.reset();
        bool damaged = a.verdict == Verdict::Damaged;
        std::string error;
        auto target = moveAside(path_, damaged ? "corrupt" : "foreign", error);
        if (!target) {
            runInMemory(path_ + " cannot be read (" + a.reason + ") nor moved aside (" + error +
                        ")");
            return;
        }
        logLine("store: " + path_ +
                (damaged ? " is damaged (" : " is not Furrow's settings file (") + a.reason +
                "); moved it to " + *target + " and started with empty settings [" +
                store_errc::kMovedAside + "]");
        a = Attempt{};
        openFile(a, path_, OpenMode::Write);
        conn.reset(a.conn);
    }
    if (a.verdict != Verdict::Ok) {
        std::vector<Entry> kept = a.loaded ? std::move(a.entries) : std::vector<Entry>{};
        conn.reset();
        if (!a.loaded && a.verdict == Verdict::Unavailable) kept = readWhatRemains(path_);
        for (const Entry& e : kept) values_.put(e);
        runInMemory("cannot open " + path_ + " for writing (" + a.reason + ")");
        return;
    }
    auto db = std::make_unique<Db>();
    int rc = db->prepareWrites(conn.get());
    if (rc != SQLITE_OK) {
        for (const Entry& e : a.entries) values_.put(e);
        runInMemory("cannot prepare writes to " + path_ + " (" + describe(conn.get(), rc) + ")");
        return;
    }
    db->conn = std::move(conn);
    db_ = std::move(db);
    for (const Entry& e : a.entries) values_.put(e);
}

void SqliteStore::runInMemory(const std::string& why) {
    logLine("store: " + why +
            "; settings changed this run are kept in memory only and lost at exit [" +
            store_errc::kMemoryOnly + "]");
}

std::int32_t SqliteStore::getInt(std::string_view key, std::int32_t fallback) const {
    return values_.getInt(key, fallback);
}

float SqliteStore::getFloat(std::string_view key, float fallback) const {
    return values_.getFloat(key, fallback);
}

void SqliteStore::setInt(std::string_view key, std::int32_t value) {
    values_.setInt(key, value);
    markPending(key);
    persist();
}

void SqliteStore::setFloat(std::string_view key, float value) {
    values_.setFloat(key, value);
    markPending(key);
    persist();
}

bool SqliteStore::hasKey(std::string_view key) const {
    return values_.hasKey(key);
}

std::vector<Store::Entry> SqliteStore::entries() const {
    return values_.entries();
}

void SqliteStore::deleteKey(std::string_view key) {
    values_.deleteKey(key);
    markPending(key);
    persist();
}

void SqliteStore::deleteAll() {
    values_.deleteAll();
    pending_.clear();
    pendingDeleteAll_ = true;
    persist();
}

void SqliteStore::markPending(std::string_view key) {
    auto it = pending_.find(key);
    if (it == pending_.end()) it = pending_.emplace(std::string(key), std::nullopt).first;
    it->second = values_.find(key);
}

void SqliteStore::persist() {
    if (!db_) return;
    std::string problem = writePending();
    if (problem.empty()) {
        if (!lastProblem_.empty()) {
            logLine("store: settings are being saved to " + path_ + " again [" +
                    store_errc::kWritesSaved + "]");
        }
        lastProblem_.clear();
        pending_.clear();
        pendingDeleteAll_ = false;
        return;
    }
    if (problem != lastProblem_) {
        logLine("store: could not save settings to " + path_ + ": " + problem +
                "; keeping them in memory and trying again on the next change [" +
                store_errc::kWriteFailed + "]");
    }
    lastProblem_ = problem;
}

// Writes every pending change in one transaction; empty on success, else what went wrong.
std::string SqliteStore::writePending() {
    sqlite3* conn = db_->conn.get();
    int rc = run(db_->begin.get());
    if (rc == SQLITE_OK && pendingDeleteAll_) rc = run(db_->removeAll.get());
    for (auto it = pending_.begin(); rc == SQLITE_OK && it != pending_.end(); ++it) {
        const std::string& key = it->first;
        const std::optional<Entry>& entry = it->second;
        sqlite3_stmt* stmt = entry ? db_->upsert.get() : db_->remove.get();
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (entry && entry->kind == Kind::Int) {
            sqlite3_bind_text(stmt, 2, kKindInt, -1, SQLITE_STATIC);
            sqlite3_bind_int64(stmt, 3, entry->intValue);
        } else if (entry) {
            sqlite3_bind_text(stmt, 2, kKindFloat, -1, SQLITE_STATIC);
            sqlite3_bind_double(stmt, 3, static_cast<double>(entry->floatValue));
        }
        rc = run(stmt);
    }
    if (rc == SQLITE_OK) rc = run(db_->commit.get());
    if (rc == SQLITE_OK) return {};
    std::string problem = describe(conn, rc);
    if (!sqlite3_get_autocommit(conn)) run(db_->rollback.get());
    return problem;
}

std::unique_ptr<Store> openStore(const std::string& dir) {
    return std::make_unique<SqliteStore>(dir);
}

}  // namespace furrow
