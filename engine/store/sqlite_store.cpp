// The settings store backed by <dir>/prefs.db: opening, checking and moving aside the file, and
// durable writes with an in-memory fallback.
#include "engine/store/sqlite_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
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
// How often the retrier tries pending changes again; its tries never wait for a lock.
constexpr std::chrono::milliseconds kRetryInterval{200};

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

// A key for a log line: in double quotes, with control characters escaped so that a key can
// never break or forge a line.
std::string quoteKey(std::string_view key) {
    std::string text = "\"";
    for (unsigned char c : key) {
        if (c == '"' || c == '\\') {
            text += '\\';
            text += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            text += buf;
        } else {
            text += static_cast<char>(c);
        }
    }
    return text + "\"";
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

// What sits at a path, looked at without following a link.
enum class Found { Nothing, File, Link, Other, Unknown };

Found inspect(const std::string& path, struct stat* out = nullptr) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? Found::Nothing : Found::Unknown;
    if (out) *out = st;
    if (S_ISLNK(st.st_mode)) return Found::Link;
    return S_ISREG(st.st_mode) ? Found::File : Found::Other;
}

std::string kindOf(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return "something unreadable";
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISFIFO(st.st_mode)) return "a named pipe";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
    return "not a regular file";
}

std::string linkTarget(const std::string& path) {
    std::error_code ec;
    fs::path target = fs::read_symlink(path, ec);
    return ec ? std::string("?") : target.string();
}

// Whether this process may write the file, by its effective identity.
bool writable(const std::string& path) {
    return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// Whether another connection has the database open: SQLite holds a read lock on the -shm file's
// dead-man-switch byte for as long as a connection uses it.
bool shmInUse(const std::string& shm) {
    int fd = ::open(shm.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 128;  // the dead-man-switch byte of SQLite's unix VFS
    probe.l_len = 1;
    bool locked = fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return locked;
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
    Stmt begin, commit, rollback, upsert, remove, readAll;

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
    std::size_t unreadable = 0;  // rows that hold no usable value
    bool loaded = false;
    bool writeRefused = false;  // the file opened, but SQLite refuses to start a write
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
    if ((rc & 0xff) == SQLITE_READONLY) a.writeRefused = true;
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

// Turns one row (key, kind, value) into an entry; false for a value that does not fit its kind.
bool decodeRow(sqlite3_stmt* stmt, Store::Entry& entry, std::string& kind) {
    auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    entry.key.assign(keyText ? keyText : "",
                     static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
    auto* kindText = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    kind = kindText ? kindText : "";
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
    return false;
}

// decodeRow, with a log line for a row that does not fit.
bool readRow(sqlite3_stmt* stmt, const std::string& path, Store::Entry& entry) {
    std::string kind;
    if (decodeRow(stmt, entry, kind)) return true;
    logLine("store: " + path + ": key " + quoteKey(entry.key) + " of kind " + quoteKey(kind) +
            " holds a value that does not fit it; ignored and left in the file [" +
            store_errc::kBadEntry + "]");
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
        if (readRow(stmt.get(), path, entry))
            a.entries.push_back(std::move(entry));
        else
            ++a.unreadable;
    }
    if (rc != SQLITE_DONE && failed(a, rc, "reading its settings")) return;
    a.loaded = true;
}

// Whether a write transaction can start. Another writer holding the lock says nothing about this
// file, so that counts as yes.
int probeWrite(sqlite3* conn) {
    sqlite3_busy_timeout(conn, 0);
    int rc = sqlite3_exec(conn, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(conn, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(conn, kBusyTimeoutMs);
    return (rc & 0xff) == SQLITE_BUSY ? SQLITE_OK : rc;
}

// Opens path and checks it; in Write mode an empty file gets our tables and the pragmas for
// durable writes. Ends with the connection open in a.conn whatever the verdict. The path is
// absolute with its folder resolved, so no link is followed and it never reads as a URI.
void openFile(Attempt& a, const std::string& path, OpenMode mode) {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW;
    std::string name = path;
    if (mode == OpenMode::ReadOnly) flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW;
    if (mode == OpenMode::Immutable) {
        flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW;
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
    if (a.verdict != Verdict::Ok || mode != OpenMode::Write) return;
    if (sqlite3_db_readonly(a.conn, "main"))
        return fail(a, Verdict::Unavailable, "the file is read-only");
    rc = probeWrite(a.conn);
    if (rc != SQLITE_OK) {
        a.writeRefused = (rc & 0xff) == SQLITE_READONLY;
        fail(a, Verdict::Unavailable, "starting a write: " + describe(a.conn, rc));
        return;
    }
    sqlite3_db_config(a.conn, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
}

// The write-ahead log may hold the file's latest writes, so it goes along with the file; an
// empty log holds nothing and the -shm index is rebuilt from the log, so those are removed.
// SQLite discards a log left next to an empty file, so a failure here cannot spoil the new one.
void moveCompanions(const std::string& path, const std::string& target) {
    std::error_code ec;
    fs::remove(path + "-shm", ec);
    const std::string wal = path + "-wal";
    if (!pathExists(wal)) return;
    if (inspect(wal) == Found::File && fs::file_size(wal, ec) == 0 && !ec) {
        fs::remove(wal, ec);
        return;
    }
    fs::rename(wal, target + "-wal", ec);
}

// Renames the file (and its write-ahead log) to a name no earlier copy has; the new path, or none.
// Renaming never opens the file, so it is safe for a pipe or a device as well.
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

// Loads what a file that cannot be written still holds, so the game starts with those settings,
// and leaves no file behind: with no write-ahead log to read the file is read as it stands;
// otherwise SQLite needs a -shm index, which is removed again when this read made it.
std::vector<Store::Entry> readWhatRemains(const std::string& path) {
    const std::string wal = path + "-wal", shm = path + "-shm";
    std::error_code ec;
    bool walHoldsData = inspect(wal) == Found::File && fs::file_size(wal, ec) > 0 && !ec;
    bool hadShm = pathExists(shm);
    bool hadWal = pathExists(wal);
    Attempt a;
    openFile(a, path, walHoldsData ? OpenMode::ReadOnly : OpenMode::Immutable);
    sqlite3_close_v2(a.conn);
    if (!hadShm && inspect(shm) == Found::File && !shmInUse(shm)) fs::remove(shm, ec);
    if (!hadWal && inspect(wal) == Found::File && fs::file_size(wal, ec) == 0 && !ec)
        fs::remove(wal, ec);
    if (a.verdict == Verdict::Ok && a.loaded) return std::move(a.entries);
    return {};
}

// A -shm or -wal that a run against a read-only prefs.db left read-only makes SQLite refuse every
// write once the file is writable again. Ours: given the file's own permissions back. Not ours:
// a -shm is only an index rebuilt from the log, so an unused one is removed. Empty on success,
// else what still stands in the way.
std::string repairCompanions(const std::string& path, std::vector<std::string>& repaired) {
    struct stat file {};
    if (stat(path.c_str(), &file) != 0) return path + " cannot be inspected";
    for (const char* suffix : {"-shm", "-wal"}) {
        const std::string companion = path + suffix;
        struct stat st {};
        if (inspect(companion, &st) != Found::File || writable(companion)) continue;
        if (st.st_uid == geteuid() && chmod(companion.c_str(), file.st_mode & 0777) == 0 &&
            writable(companion)) {
            repaired.push_back(companion);
            continue;
        }
        std::error_code ec;
        if (std::string(suffix) == "-shm" && !shmInUse(companion) && fs::remove(companion, ec)) {
            repaired.push_back(companion);
            continue;
        }
        return companion + " is read-only and cannot be made writable";
    }
    return {};
}

// The text of one pending change for the not-saved line.
std::string describeChange(const std::string& key, const std::optional<Store::Entry>& entry) {
    return quoteKey(key) + (entry ? "" : " (removed)");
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
    if (rc == SQLITE_OK) rc = prepare(open, "SELECT key, kind, value FROM prefs", readAll);
    return rc;
}

SqliteStore::SqliteStore(const std::string& dir)
    : path_((fs::path(dir) / kPrefsFileName).string()) {
    openOrFallBack(dir);
}

SqliteStore::~SqliteStore() {
    close();
}

void SqliteStore::openOrFallBack(const std::string& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        runInMemory("cannot create the settings folder " + dir + ": " + ec.message());
        return;
    }
    // The folder may be reached through links (a linked home); the file inside it is opened by
    // that resolved, absolute path, where no link is followed.
    fs::path folder = fs::canonical(dir, ec);
    if (ec) {
        runInMemory("cannot resolve the settings folder " + dir + ": " + ec.message());
        return;
    }
    const std::string file = (folder / kPrefsFileName).string();
    switch (inspect(file)) {
        case Found::Link:
            return runInMemory(path_ + " is a symbolic link (to " + linkTarget(file) +
                               "); the game does not follow links in its data folder, so it "
                               "neither reads nor writes through it");
        case Found::Other: {
            std::string what = kindOf(file), error;
            auto target = moveAside(file, "not-a-file", error);
            if (!target)
                return runInMemory(path_ + " is " + what +
                                   ", not a settings file, and cannot be "
                                   "moved aside (" +
                                   error + ")");
            logLine("store: " + path_ + " is " + what + ", not a settings file; moved it to " +
                    *target + " and started with empty settings [" + store_errc::kMovedAside + "]");
            break;
        }
        case Found::Unknown:
            return runInMemory("cannot inspect " + path_ + ": " + std::strerror(errno));
        default:
            break;
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::string companion = file + suffix;
        Found found = inspect(companion);
        if (found == Found::Link)
            return runInMemory(path_ + suffix + " is a symbolic link (to " + linkTarget(companion) +
                               "); the game does not follow links in its data folder");
        if (found == Found::Other)
            return runInMemory(path_ + suffix + " is " + kindOf(companion) +
                               ", not a file SQLite can use");
    }
    if (inspect(file) == Found::File && !writable(file)) {
        for (const Entry& e : readWhatRemains(file)) values_.put(e);
        return runInMemory("cannot open " + path_ + " for writing (the file is read-only)");
    }
    std::vector<Entry> loaded;
    if (!openChecked(file, loaded)) return;
    for (const Entry& e : loaded) values_.put(e);
}

// Opens the file for writing, moving a damaged or foreign one aside and repairing companions left
// read-only; false when the store has to run in memory (logged, with what could be read kept).
bool SqliteStore::openChecked(const std::string& file, std::vector<Entry>& loaded) {
    Attempt a;
    openFile(a, file, OpenMode::Write);
    Conn conn(a.conn);
    if (a.verdict == Verdict::Damaged || a.verdict == Verdict::Foreign) {
        conn.reset();
        bool damaged = a.verdict == Verdict::Damaged;
        std::string error;
        auto target = moveAside(file, damaged ? "corrupt" : "foreign", error);
        if (!target) {
            runInMemory(path_ + " cannot be read (" + a.reason + ") nor moved aside (" + error +
                        ")");
            return false;
        }
        logLine("store: " + path_ +
                (damaged ? " is damaged (" : " is not Furrow's settings file (") + a.reason +
                "); moved it to " + *target + " and started with empty settings [" +
                store_errc::kMovedAside + "]");
        a = Attempt{};
        openFile(a, file, OpenMode::Write);
        conn.reset(a.conn);
    }
    if (a.writeRefused) {
        conn.reset();
        std::vector<std::string> repaired;
        std::string blocked = repairCompanions(file, repaired);
        for (const std::string& r : repaired)
            logLine("store: " + r +
                    " was left read-only by an earlier run; made it usable again [" +
                    store_errc::kRepaired + "]");
        if (!blocked.empty()) a.reason += "; " + blocked;
        if (!repaired.empty() && blocked.empty()) {
            a = Attempt{};
            openFile(a, file, OpenMode::Write);
            conn.reset(a.conn);
        }
    }
    if (a.verdict != Verdict::Ok) {
        std::vector<Entry> kept = a.loaded ? std::move(a.entries) : std::vector<Entry>{};
        conn.reset();
        if (!a.loaded && a.verdict == Verdict::Unavailable) kept = readWhatRemains(file);
        for (const Entry& e : kept) values_.put(e);
        runInMemory("cannot open " + path_ + " for writing (" + a.reason + ")");
        return false;
    }
    auto db = std::make_unique<Db>();
    int rc = db->prepareWrites(conn.get());
    if (rc != SQLITE_OK) {
        for (const Entry& e : a.entries) values_.put(e);
        runInMemory("cannot prepare writes to " + path_ + " (" + describe(conn.get(), rc) + ")");
        return false;
    }
    db->conn = std::move(conn);
    db_ = std::move(db);
    unreadableRows_ = a.unreadable;
    loaded = std::move(a.entries);
    return true;
}

void SqliteStore::runInMemory(const std::string& why) {
    logLine("store: " + why +
            "; settings changed this run are kept in memory only and lost at exit [" +
            store_errc::kMemoryOnly + "]");
}

bool SqliteStore::isPersistent() const {
    std::lock_guard lock(mutex_);
    return db_ != nullptr;
}

bool SqliteStore::hasUnsavedChanges() const {
    std::lock_guard lock(mutex_);
    reportBackgroundSave();
    return hasPending();
}

std::size_t SqliteStore::unreadableRows() const {
    std::lock_guard lock(mutex_);
    return unreadableRows_;
}

std::int32_t SqliteStore::getInt(std::string_view key, std::int32_t fallback) const {
    std::lock_guard lock(mutex_);
    reportBackgroundSave();
    return values_.getInt(key, fallback);
}

float SqliteStore::getFloat(std::string_view key, float fallback) const {
    std::lock_guard lock(mutex_);
    reportBackgroundSave();
    return values_.getFloat(key, fallback);
}

void SqliteStore::setInt(std::string_view key, std::int32_t value) {
    std::lock_guard lock(mutex_);
    values_.setInt(key, value);
    markPending(key);
    persist();
}

void SqliteStore::setFloat(std::string_view key, float value) {
    std::lock_guard lock(mutex_);
    values_.setFloat(key, value);
    markPending(key);
    persist();
}

bool SqliteStore::hasKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    reportBackgroundSave();
    return values_.hasKey(key);
}

std::vector<Store::Entry> SqliteStore::entries() const {
    std::lock_guard lock(mutex_);
    reportBackgroundSave();
    return values_.entries();
}

void SqliteStore::deleteKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    values_.deleteKey(key);
    markPending(key);
    persist();
}

void SqliteStore::deleteAll() {
    std::lock_guard lock(mutex_);
    values_.deleteAll();
    pending_.clear();
    pendingDeleteAll_ = true;
    lossLogged_ = false;
    persist();
}

void SqliteStore::markPending(std::string_view key) {
    lossLogged_ = false;
    auto it = pending_.find(key);
    if (it == pending_.end()) it = pending_.emplace(std::string(key), std::nullopt).first;
    it->second = values_.find(key);
}

void SqliteStore::persist() {
    reportBackgroundSave();
    if (!db_) return;
    std::string problem = writePending();
    settle(problem);
    if (problem.empty()) return;
    if (problem != lastProblem_) {
        logLine("store: could not save settings to " + path_ + ": " + problem +
                "; keeping them in memory and trying again until they are saved [" +
                store_errc::kWriteFailed + "]");
    }
    lastProblem_ = problem;
    if (retrier_.joinable())
        retryWake_.notify_one();
    else
        retrier_ = std::thread([this] { retryUntilSaved(); });
}

// After a try at writing: on success nothing is pending any more, and a recovery after a failure
// is logged.
void SqliteStore::settle(const std::string& problem) {
    if (!problem.empty()) return;
    if (!lastProblem_.empty()) {
        logLine("store: settings are being saved to " + path_ + " again [" +
                store_errc::kWritesSaved + "]");
    }
    lastProblem_.clear();
    pending_.clear();
    pendingDeleteAll_ = false;
}

// The game's log belongs to the game's thread, so what the retrier saved is told from there.
void SqliteStore::reportBackgroundSave() const {
    if (!savedInBackground_) return;
    savedInBackground_ = false;
    logLine("store: settings are being saved to " + path_ + " again [" + store_errc::kWritesSaved +
            "]");
}

// The retrier's loop: while changes are pending, tries them again every kRetryInterval without
// waiting for a lock; sleeps while nothing is pending; ends when the store closes.
void SqliteStore::retryUntilSaved() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!hasPending() || !db_) {
            retryWake_.wait(lock, [this] { return stopping_ || (hasPending() && db_); });
            continue;
        }
        if (retryWake_.wait_for(lock, kRetryInterval, [this] { return stopping_; })) break;
        if (!hasPending() || !db_) continue;
        sqlite3* conn = db_->conn.get();
        sqlite3_busy_timeout(conn, 0);
        std::string problem = writePending();
        sqlite3_busy_timeout(conn, kBusyTimeoutMs);
        if (!problem.empty()) continue;
        lastProblem_.clear();
        pending_.clear();
        pendingDeleteAll_ = false;
        savedInBackground_ = true;
    }
}

std::string SqliteStore::pendingKeys() const {
    std::string text = pendingDeleteAll_ ? "the removal of every key" : "";
    for (const auto& [key, entry] : pending_)
        text += (text.empty() ? "" : ", ") + describeChange(key, entry);
    return text;
}

void SqliteStore::close() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    retryWake_.notify_all();
    if (retrier_.joinable()) retrier_.join();
    std::lock_guard lock(mutex_);
    reportBackgroundSave();
    if (db_ && hasPending()) {
        std::string problem = writePending();
        settle(problem);
        if (!problem.empty()) lastProblem_ = problem;
    }
    if (hasPending() && !lossLogged_) {
        std::string why = db_ ? lastProblem_ : "the settings were kept in memory only this run";
        logLine("store: these changes were not saved to " + path_ + " and are lost (" + why +
                "): " + pendingKeys() + " [" + store_errc::kNotSaved + "]");
        lossLogged_ = true;
    }
    db_.reset();
}

namespace {

// Removes every row that holds a usable value; rows the store could not read stay as they are.
int removeReadableRows(sqlite3_stmt* select, sqlite3_stmt* remove) {
    std::vector<std::string> keys;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        Store::Entry entry;
        std::string kind;
        if (decodeRow(select, entry, kind)) keys.push_back(std::move(entry.key));
    }
    sqlite3_reset(select);
    if (rc != SQLITE_DONE) return rc;
    for (const std::string& key : keys) {
        sqlite3_bind_text(remove, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        rc = run(remove);
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

}  // namespace

// Writes every pending change in one transaction; empty on success, else what went wrong.
std::string SqliteStore::writePending() {
    sqlite3* conn = db_->conn.get();
    int rc = run(db_->begin.get());
    if (rc == SQLITE_OK && pendingDeleteAll_)
        rc = removeReadableRows(db_->readAll.get(), db_->remove.get());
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
