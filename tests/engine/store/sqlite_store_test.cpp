// The SQLite settings file: what survives a restart, what happens to damaged or foreign files,
// and how the store keeps the game running when the folder or the disk refuses writes.
#include "engine/store/sqlite_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <ctime>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <thread>

#include "engine/core/log.h"
#include "tests/engine/store/plain_user.h"
#include "tests/engine/store/temp_dir.h"

namespace furrow {
namespace {

using test::AsPlainUser;
using test::namesContaining;
using test::readFile;
namespace fs = std::filesystem;
using test::TempDir;
using test::writeFile;

// Runs SQL on a file with a plain connection, the way another program would.
void runSql(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // SQLite allocates the message, so it is copied before being freed.
    std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    // Asserted last, because a failing ASSERT returns at once and would leave the connection open.
    ASSERT_EQ(rc, SQLITE_OK) << message << " in: " << sql;
}

// Gives the first column of the first row as text, or "<error>" when the SQL does not compile or
// yields no row. The connection is read-only, so looking at a file cannot change its data.
std::string queryText(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    std::string result = "<error>";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return result;
}

std::string randomBytes(std::size_t size, unsigned seed) {
    // The standard fixes this generator's sequence, so a seed gives the same bytes on each run and
    // platform.
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(rng() & 0xff);
    return bytes;
}

// A settings file with enough keys to span many pages, closed cleanly.
void writeBigStore(const TempDir& dir) {
    // The keys are 45 to 47 characters long, so 400 of them hold about 18 KB of text, more than
    // four pages of 4096 bytes.
    SqliteStore store(dir.str());
    for (int i = 0; i < 400; ++i)
        store.setInt("key-" + std::string(40, 'x') + std::to_string(i), i);
}

std::size_t linesContaining(const LogCapture& log, std::string_view text) {
    std::size_t n = 0;
    // Adds 1 for each matching line, however often the text occurs in it.
    for (const auto& line : log.lines()) n += line.find(text) != std::string::npos;
    return n;
}

// Compares position by position, so both lists must also be in the same order.
bool sameEntries(const std::vector<Store::Entry>& a, const std::vector<Store::Entry>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].key != b[i].key || a[i].kind != b[i].kind) return false;
        if (a[i].kind == Store::Kind::Int && a[i].intValue != b[i].intValue) return false;
        // Compares bits, not values: == would take -0.0 for 0.0 and would call a NaN different
        // from itself.
        if (a[i].kind == Store::Kind::Float && std::bit_cast<std::uint32_t>(a[i].floatValue) !=
                                                   std::bit_cast<std::uint32_t>(b[i].floatValue)) {
            return false;
        }
    }
    return true;
}

class SqliteStoreTest : public ::testing::Test {
protected:
    TempDir dir_;
};

TEST_F(SqliteStoreTest, EverySettingSurvivesReopeningExactly) {
    using F = std::numeric_limits<float>;
    // Declared outside the block so that it outlives the first store, whose end closes the file.
    std::vector<Store::Entry> written;
    {
        SqliteStore store(dir_.str());
        store.setInt("Coins", 120);
        // Replaces the integer 120 under the same key. After reopening, getInt() must therefore
        // give its default, -1, rather than the old number.
        store.setFloat("Coins", 3.5f);  // the later kind wins
        store.setFloat("Volume", -0.0f);
        store.setFloat("Tiny", F::denorm_min());
        store.setFloat("Huge", -F::infinity());
        store.setInt("Min", std::numeric_limits<std::int32_t>::min());
        // Quotes and a semicolon would break SQL pasted together from text; the key has to come
        // back unchanged.
        store.setInt("it's \"quoted\"; DROP TABLE prefs", 7);
        // The length is given because a plain literal would end at the NUL: 3 + 1 + 3 = 7
        // characters.
        store.setInt(std::string("nul\0key", 7), 8);
        store.setInt("Gone", 9);
        store.deleteKey("Gone");
        // Nothing is pending while the store is still open, so changes do not wait for the close.
        EXPECT_FALSE(store.hasUnsavedChanges());
        written = store.entries();
    }
    // Captures from before the reopening: an undamaged file must load without a single log line.
    LogCapture log;
    SqliteStore reopened(dir_.str());
    EXPECT_TRUE(reopened.isPersistent());
    EXPECT_TRUE(sameEntries(reopened.entries(), written));
    EXPECT_EQ(reopened.getFloat("Coins"), 3.5f);
    EXPECT_EQ(reopened.getInt("Coins", -1), -1);
    EXPECT_FALSE(reopened.hasKey("Gone"));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(SqliteStoreTest, ResetSurvivesReopeningAndNanStaysAFloat) {
    {
        SqliteStore store(dir_.str());
        store.setInt("A", 1);
        store.setInt("B", 2);
        store.deleteAll();
        // SQLite turns a bound NaN into NULL, so this value cannot simply come back as the number
        // that was stored.
        store.setFloat("Speed", std::numeric_limits<float>::quiet_NaN());
    }
    SqliteStore reopened(dir_.str());
    ASSERT_EQ(reopened.entries().size(), 1u);
    EXPECT_TRUE(std::isnan(reopened.getFloat("Speed")));
    EXPECT_EQ(reopened.getInt("Speed", -1), -1);
}

TEST_F(SqliteStoreTest, CreatesItsFolderAndMarksTheFileAsFurrows) {
    TempDir root;
    // Two levels are missing, and the space shows that the path is used as it is.
    fs::path dir = root.path() / "deep" / "data dir";
    { SqliteStore store(dir.string()); }
    fs::path db = dir / "prefs.db";
    ASSERT_TRUE(fs::exists(db));
    EXPECT_EQ(queryText(db, "PRAGMA application_id"), std::to_string(kPrefsApplicationId));
    EXPECT_EQ(queryText(db, "SELECT value FROM furrow_meta WHERE name = 'schema'"),
              std::to_string(kPrefsSchemaVersion));
    // WAL mode is recorded in the file itself, so a plain connection sees it too.
    EXPECT_EQ(queryText(db, "PRAGMA journal_mode"), "wal");
}

TEST_F(SqliteStoreTest, RowsThatDoNotFitTheirKindAreIgnoredAndNamed) {
    { SqliteStore store(dir_.str()); }
    // 5000000000 is beyond the 32-bit maximum of 2147483647, and 'abc' is no number. The two rows
    // that fit show that a bad row does not spoil its neighbours.
    runSql(dir_.db(),
           "INSERT INTO prefs VALUES('Good', 'int', 5), ('TooBig', 'int', 5000000000),"
           " ('Text', 'float', 'abc'), ('Half', 'float', 0.5)");
    LogCapture log;
    SqliteStore store(dir_.str());
    EXPECT_EQ(store.getInt("Good"), 5);
    EXPECT_EQ(store.getFloat("Half"), 0.5f);
    EXPECT_FALSE(store.hasKey("TooBig"));
    EXPECT_FALSE(store.hasKey("Text"));
    EXPECT_EQ(linesContaining(log, store_errc::kBadEntry), 2u);
    EXPECT_TRUE(log.contains("\"TooBig\""));
    EXPECT_TRUE(store.isPersistent());
}

// A file that is not ours, or no longer readable: moved aside byte for byte, a fresh file started.
struct BadFile {
    const char* name;
    const char* label;  // the word in the moved-aside name
    // Builds the bad prefs.db in the given folder and leaves it closed.
    std::function<void(const TempDir&)> make;
};

// GoogleTest finds this by argument-dependent lookup; without it, failures would print the
// struct's raw bytes.
void PrintTo(const BadFile& f, std::ostream* os) {
    *os << f.name;
}

void corruptPage(const TempDir& dir) {
    writeBigStore(dir);
    std::string bytes = readFile(dir.db());
    // Ensures that several pages follow the first, since the loop below starts at the second.
    ASSERT_GT(bytes.size(), 3 * 4096u);
    // Page headers (type, cell count, content start) of every page after the first.
    for (std::size_t page = 4096; page < bytes.size(); page += 4096) {
        // A b-tree page header takes up to 12 bytes. Page one stays whole, so the file still looks
        // like a valid database until its other pages are read.
        for (std::size_t i = page; i < page + 12; ++i) bytes[i] = static_cast<char>(0xA5);
    }
    writeFile(dir.db(), bytes);
}

// Keeps the larger of minBytes and size × fraction: (0.5, 0) leaves half the file, (0.0, 4096)
// exactly one page, and (0.0, 60) less than SQLite's 100-byte header.
void truncateTo(const TempDir& dir, double fraction, std::size_t minBytes) {
    writeBigStore(dir);
    auto size = fs::file_size(dir.db());
    fs::resize_file(dir.db(),
                    std::max<std::size_t>(
                        minBytes, static_cast<std::size_t>(static_cast<double>(size) * fraction)));
}

const BadFile kBadFiles[] = {
    {"RandomBytes", "corrupt", [](const TempDir& d) { writeFile(d.db(), randomBytes(8192, 1)); }},
    {"FewRandomBytes", "corrupt", [](const TempDir& d) { writeFile(d.db(), randomBytes(11, 2)); }},
    {"TextFile", "corrupt", [](const TempDir& d) { writeFile(d.db(), "Coins=120\n"); }},
    {"HeaderWithGarbageAfter", "corrupt",
     [](const TempDir& d) {
         // The explicit 16 keeps the NUL that ends SQLite's magic text. With 4080 random bytes
         // after it, the file is exactly 4096 long.
         writeFile(d.db(), std::string("SQLite format 3\0", 16) + randomBytes(4080, 3));
     }},
    {"TruncatedToHalf", "corrupt", [](const TempDir& d) { truncateTo(d, 0.5, 0); }},
    {"TruncatedToOnePage", "corrupt", [](const TempDir& d) { truncateTo(d, 0.0, 4096); }},
    {"TruncatedInsideTheHeader", "corrupt", [](const TempDir& d) { truncateTo(d, 0.0, 60); }},
    {"DamagedPage", "corrupt", corruptPage},
    {"OtherProgramsDatabase", "foreign",
     [](const TempDir& d) { runSql(d.db(), "CREATE TABLE scores(name TEXT, points INT)"); }},
    {"OtherApplicationId", "foreign",
     [](const TempDir& d) {
         // A table called prefs does not make the file ours when the id is another program's.
         runSql(d.db(), "PRAGMA application_id = 1234; CREATE TABLE prefs(key, kind, value)");
     }},
    {"OurIdWithoutMetaTable", "foreign",
     [](const TempDir& d) {
         // The right id is not enough either: furrow_meta must be there as well.
         runSql(d.db(), "PRAGMA application_id = " + std::to_string(kPrefsApplicationId) +
                            "; CREATE TABLE prefs(key, kind, value)");
     }},
    {"NewerSchemaVersion", "foreign",
     [](const TempDir& d) {
         { SqliteStore store(d.str()); }
         // Made by the store itself, then given another schema number, so the version alone
         // decides this case.
         runSql(d.db(), "UPDATE furrow_meta SET value = 2 WHERE name = 'schema'");
     }},
};

class BadFileTest : public ::testing::TestWithParam<BadFile> {
protected:
    TempDir dir_;
};

TEST_P(BadFileTest, IsMovedAsideWholeAndAFreshFileStarts) {
    GetParam().make(dir_);
    // With a log beside it, prefs.db might not hold all the data, and comparing that one file
    // would prove too little.
    ASSERT_FALSE(fs::exists(dir_.path() / "prefs.db-wal"));
    // Read before the store opens, since opening moves the file away.
    const std::string original = readFile(dir_.db());
    {
        LogCapture log;
        SqliteStore store(dir_.str());
        EXPECT_TRUE(store.isPersistent());
        EXPECT_TRUE(store.entries().empty());

        auto copies = namesContaining(dir_.path(), std::string("prefs.db.") + GetParam().label);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(readFile(dir_.path() / copies[0]), original);
        ASSERT_EQ(linesContaining(log, store_errc::kMovedAside), 1u);
        // The space after the path matters: without it, the moved copy's longer name, which begins
        // with the same text, would match too.
        EXPECT_TRUE(log.contains(dir_.db().string() + " "));
        EXPECT_TRUE(log.contains((dir_.path() / copies[0]).string()));
        store.setInt("Coins", 5);
    }
    // The second opening must find an ordinary file and have nothing to report.
    LogCapture log;
    SqliteStore again(dir_.str());
    EXPECT_EQ(again.getInt("Coins"), 5);
    EXPECT_TRUE(log.lines().empty());
}

INSTANTIATE_TEST_SUITE_P(SqliteStore, BadFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqliteStoreTest, AnUnreadableFileTakesItsWriteAheadLogAside) {
    writeFile(dir_.db(), randomBytes(4096, 7));
    // The log is random as well. Left in place, it would lie beside a fresh database that it does
    // not belong to.
    const std::string wal = randomBytes(3000, 8);
    writeFile(dir_.path() / "prefs.db-wal", wal);
    SqliteStore store(dir_.str());
    auto logs = namesContaining(dir_.path(), ".corrupt-");
    ASSERT_EQ(logs.size(), 2u);  // the file and its -wal
    // Relies on the order in which namesContaining returns the names: the database first, its log
    // second.
    EXPECT_EQ(readFile(dir_.path() / logs[1]), wal);
    store.setInt("Coins", 5);
    EXPECT_FALSE(store.hasUnsavedChanges());
}

// Must give the same local-time stamp as the store puts into its names. If the two formats drift
// apart, the decoys no longer stand in the way. The text is 8 + 1 + 6 = 15 characters, well within
// the buffer.
std::string stampAt(std::time_t t) {
    std::tm parts{};
    localtime_r(&t, &parts);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &parts);
    return buf;
}

TEST_F(SqliteStoreTest, AnEarlierMovedAsideCopyIsNeverOverwritten) {
    // Decoys hold the names the next moves would take in the coming seconds.
    std::time_t now = std::time(nullptr);
    std::set<std::string> decoys;
    // Covers the current second and the two after it, so that the first move meets a taken name
    // even if the clock ticks on.
    for (int s = 0; s < 3; ++s) {
        std::string name = "prefs.db.corrupt-" + stampAt(now + s);
        // Each decoy contains its own name, so an overwritten one shows.
        writeFile(dir_.path() / name, "decoy " + name);
        decoys.insert(name);
    }
    std::set<std::string> originals;
    // Four quick rounds can fall into one second, so the moved copies must avoid each other as
    // well as the decoys. Sizes 1000 to 1003 and seeds 100 to 103 make every content different.
    for (unsigned round = 0; round < 4; ++round) {
        std::string bytes = randomBytes(1000 + round, 100 + round);
        originals.insert(bytes);
        writeFile(dir_.db(), bytes);
        SqliteStore store(dir_.str());
        EXPECT_TRUE(store.isPersistent());
    }
    std::set<std::string> moved;
    for (const auto& name : namesContaining(dir_.path(), ".corrupt-")) {
        std::string bytes = readFile(dir_.path() / name);
        if (decoys.contains(name)) {
            EXPECT_EQ(bytes, "decoy " + name);
        } else {
            moved.insert(bytes);
        }
    }
    // Equal sets mean that all four originals are still there, byte for byte, and that nothing
    // else was moved.
    EXPECT_EQ(moved, originals);
}

TEST_F(SqliteStoreTest, AFolderThatCannotBeCreatedKeepsSettingsInMemory) {
    // A regular file stands where a parent folder is needed. That fails for root too, so no
    // permissions need changing.
    writeFile(dir_.path() / "a-file", "x");
    const std::string dir = (dir_.path() / "a-file" / "data").string();
    LogCapture log;
    SqliteStore store(dir);
    EXPECT_FALSE(store.isPersistent());
    ASSERT_EQ(linesContaining(log, store_errc::kMemoryOnly), 1u);
    EXPECT_TRUE(log.contains(dir));

    store.setInt("Coins", 30);
    store.setFloat("Volume", 0.5f);
    EXPECT_EQ(store.getInt("Coins"), 30);
    EXPECT_EQ(store.getFloat("Volume"), 0.5f);
    EXPECT_TRUE(store.hasUnsavedChanges());
    // Still one line after two changes: the message belongs to the opening, not to each change,
    // and the changes do not count as failed writes.
    EXPECT_EQ(linesContaining(log, store_errc::kMemoryOnly), 1u);
    EXPECT_EQ(linesContaining(log, store_errc::kWriteFailed), 0u);
}

// Locks a settings file or its folder against writing.
struct Lock {
    const char* what;
    // True locks the folder, so nothing can be created beside prefs.db; false locks just the file
    // itself.
    bool folder;
};

TEST_F(SqliteStoreTest, AFileThatCannotBeWrittenKeepsWhatWasSavedAndChangesInMemory) {
    // Comes before any lock is set: root's capabilities would otherwise let the store write
    // regardless of file modes.
    AsPlainUser plain;
    if (!plain.binds()) GTEST_SKIP() << "file modes cannot be made to bind this user";
    for (Lock lock : {Lock{"folder", true}, Lock{"file", false}}) {
        SCOPED_TRACE(lock.what);
        TempDir dir;
        {
            SqliteStore store(dir.str());
            store.setInt("Coins", 120);
        }
        // Taken after the store has closed, when the value 120 is in the file.
        const std::string before = readFile(dir.db());
        const fs::path locked = lock.folder ? dir.path() : dir.db();
        fs::permissions(locked, fs::perms::owner_write, fs::perm_options::remove);
        {
            LogCapture log;
            SqliteStore store(dir.str());
            EXPECT_FALSE(store.isPersistent());
            EXPECT_EQ(store.getInt("Coins"), 120);
            EXPECT_EQ(linesContaining(log, store_errc::kMemoryOnly), 1u);
            // A file that merely cannot be written is not damaged, so it must stay where it is.
            EXPECT_EQ(linesContaining(log, store_errc::kMovedAside), 0u);
            store.setInt("Coins", 5);
            EXPECT_EQ(store.getInt("Coins"), 5);
            EXPECT_TRUE(store.hasUnsavedChanges());
        }
        // Put back before the last reopening, and before TempDir has to delete the folder's
        // contents.
        fs::permissions(locked, fs::perms::owner_write, fs::perm_options::add);
        EXPECT_EQ(readFile(dir.db()), before);
        // The 5 existed in memory alone and went with its store.
        EXPECT_EQ(SqliteStore(dir.str()).getInt("Coins"), 120);
    }
}

// While it lives, every write to a regular file fails as on a full disk (EFBIG instead of
// ENOSPC); it works for root too.
class DiskRefusesWrites {
public:
    DiskRefusesWrites() {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // Crossing the limit raises SIGXFSZ, which ends the process by default. Once it is
        // ignored, the write returns an error instead.
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit none = saved_;
        // Lowers the soft limit only; with the hard one untouched, an ordinary user may raise it
        // again afterwards. The limit covers the whole process, including other threads.
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~DiskRefusesWrites() {
        // The limit goes first: restoring the handler while writes still fail could let the signal
        // end the test run.
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, oldHandler_);
    }
    DiskRefusesWrites(const DiskRefusesWrites&) = delete;
    DiskRefusesWrites& operator=(const DiskRefusesWrites&) = delete;

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST_F(SqliteStoreTest, FailedWritesAreKeptInMemoryLoggedOnceAndSavedOnALaterWrite) {
    SqliteStore store(dir_.str());
    store.setInt("A", 1);
    store.setInt("B", 2);
    {
        LogCapture log;
        DiskRefusesWrites full;
        // All four changes fail, yet reads must follow them in order: B is gone, A is a float
        // instead of an integer, and C holds 4 rather than 3.
        store.deleteAll();
        store.setInt("C", 3);
        store.setFloat("A", 0.5f);
        store.setInt("C", 4);
        EXPECT_TRUE(store.hasUnsavedChanges());
        EXPECT_EQ(store.getFloat("A"), 0.5f);
        EXPECT_FALSE(store.hasKey("B"));
        EXPECT_EQ(store.getInt("C"), 4);
        // One line for four failed changes, so a full disk does not flood the log.
        EXPECT_EQ(linesContaining(log, store_errc::kWriteFailed), 1u);
        EXPECT_TRUE(log.contains(store.path()));
    }
    {
        LogCapture log;
        // Nothing repeats the earlier changes. By the time this call returns, the clearing, A and
        // C must be in the file along with D.
        store.setInt("D", 5);
        EXPECT_FALSE(store.hasUnsavedChanges());
        EXPECT_EQ(linesContaining(log, store_errc::kWritesSaved), 1u);
    }
    {
        // A new failure after a recovery is reported again.
        LogCapture log;
        DiskRefusesWrites full;
        store.setInt("E", 6);
        EXPECT_EQ(linesContaining(log, store_errc::kWriteFailed), 1u);
    }
    // The limit is lifted, so this can be written. E failed to save a moment ago and must not turn
    // up after the reopening.
    store.deleteKey("E");
    std::vector<Store::Entry> expected = store.entries();
    // The first store is still open, so this reads what has been committed, not what a close might
    // add.
    SqliteStore reopened(dir_.str());
    EXPECT_TRUE(sameEntries(reopened.entries(), expected));
    EXPECT_EQ(reopened.getFloat("A"), 0.5f);
    EXPECT_EQ(reopened.getInt("C"), 4);
    EXPECT_EQ(reopened.getInt("D"), 5);
    EXPECT_FALSE(reopened.hasKey("B"));
    EXPECT_FALSE(reopened.hasKey("E"));
}

// ---- files left behind by a read-only run ----

bool isThere(const fs::path& p) {
    std::error_code ec;
    // Looks at the link itself, so a link whose target is missing still counts as there. A lookup
    // that fails counts as not there.
    return fs::exists(fs::symlink_status(p, ec));
}

void makeReadOnly(const fs::path& p, bool readOnly) {
    // Changes the owner's write bit alone and leaves the other mode bits as they are.
    fs::permissions(p, fs::perms::owner_write,
                    readOnly ? fs::perm_options::remove : fs::perm_options::add);
}

// Commits a write through a plain connection and closes it without folding the log into the
// file, so the latest value lives only in prefs.db-wal.
void writeIntoTheLogOnly(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // The last connection to close normally copies the log into the database and deletes it; this
    // setting prevents that.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

struct ReadOnlyCase {
    const char* name;
    bool logHoldsWrites;  // the newest value is only in prefs.db-wal
};

void PrintTo(const ReadOnlyCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadOnlyFileTest : public ::testing::TestWithParam<ReadOnlyCase> {
protected:
    TempDir dir_;
};

TEST_P(ReadOnlyFileTest, IsReadWithoutLeavingFilesThatBlockLaterSaves) {
    // Has to outlive every store below, as the file mode means nothing to a thread with root's
    // capabilities.
    AsPlainUser plain;
    if (!plain.binds()) GTEST_SKIP() << "file modes cannot be made to bind this user";
    { SqliteStore(dir_.str()).setInt("Coins", 120); }
    if (GetParam().logHoldsWrites) {
        writeIntoTheLogOnly(dir_.db(), "UPDATE prefs SET value = 130 WHERE key = 'Coins'");
        // The index can be rebuilt from the log. Removing it makes the store read a log that has
        // no index, beside a file it may not write.
        fs::remove(dir_.path() / "prefs.db-shm");
    }
    // Remembered so that the run can be held to both rules: it must not leave a new log behind,
    // nor delete one that holds the newest value.
    const bool hadWal = isThere(dir_.path() / "prefs.db-wal");
    makeReadOnly(dir_.db(), true);
    {
        LogCapture log;
        SqliteStore store(dir_.str());
        EXPECT_FALSE(store.isPersistent());
        // 130 is in the log and 120 in the main file, so reading prefs.db alone would give the
        // older value.
        EXPECT_EQ(store.getInt("Coins"), GetParam().logHoldsWrites ? 130 : 120);
        EXPECT_EQ(linesContaining(log, store_errc::kMemoryOnly), 1u);
    }
    EXPECT_FALSE(isThere(dir_.path() / "prefs.db-shm"));
    EXPECT_EQ(isThere(dir_.path() / "prefs.db-wal"), hadWal);

    // The same folder is now opened for writing. A read-only companion left by the run above would
    // make these saves fail.
    makeReadOnly(dir_.db(), false);
    {
        LogCapture log;
        SqliteStore store(dir_.str());
        EXPECT_TRUE(store.isPersistent());
        store.setInt("Coins", 5);
        EXPECT_FALSE(store.hasUnsavedChanges());
        EXPECT_EQ(linesContaining(log, store_errc::kWriteFailed), 0u);
    }
    EXPECT_EQ(SqliteStore(dir_.str()).getInt("Coins"), 5);
}

INSTANTIATE_TEST_SUITE_P(SqliteStore, ReadOnlyFileTest,
                         ::testing::Values(ReadOnlyCase{"NoLog", false},
                                           ReadOnlyCase{"LogHoldingWrites", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// What a read-only run of an earlier build left: SQLite's own read-only connection makes the -shm
// and -wal with the file's read-only mode.
void leaveReadOnlyCompanions(const TempDir& dir) {
    { SqliteStore(dir.str()).setInt("Coins", 120); }
    // Must come before the connection below, as SQLite gives the companions it creates the
    // database's own mode.
    makeReadOnly(dir.db(), true);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(dir.db().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // Opening alone does not touch the file; it takes a real read to create the companions.
    ASSERT_EQ(sqlite3_exec(db, "SELECT * FROM prefs", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // Only the database becomes writable again. The companions keep their read-only mode, which is
    // the state the callers need.
    makeReadOnly(dir.db(), false);
    ASSERT_TRUE(isThere(dir.path() / "prefs.db-shm"));
}

TEST_F(SqliteStoreTest, ReadOnlyCompanionsLeftByAnEarlierRunAreMadeWritableAgain) {
    AsPlainUser plain;
    if (!plain.binds()) GTEST_SKIP() << "file modes cannot be made to bind this user";
    leaveReadOnlyCompanions(dir_);
    {
        LogCapture log;
        SqliteStore store(dir_.str());
        EXPECT_TRUE(store.isPersistent());
        EXPECT_EQ(store.getInt("Coins"), 120);
        // At least one, since the index and the log may each be reported.
        EXPECT_GE(linesContaining(log, store_errc::kRepaired), 1u);
        store.setInt("Coins", 5);
        EXPECT_FALSE(store.hasUnsavedChanges());
        EXPECT_EQ(linesContaining(log, store_errc::kWriteFailed), 0u);
    }
    EXPECT_EQ(SqliteStore(dir_.str()).getInt("Coins"), 5);
}

TEST_F(SqliteStoreTest, ACompanionThatCannotBeRepairedIsReportedOnceAtStart) {
    {
        // Confined to this block so that root has its capabilities back for the chown below, which
        // needs them.
        AsPlainUser plain;
        if (!plain.binds()) GTEST_SKIP() << "file modes cannot be made to bind this user";
        leaveReadOnlyCompanions(dir_);
    }
    // Another account's read-only index and log in a folder this account cannot change.
    fs::path shm = dir_.path() / "prefs.db-shm", wal = dir_.path() / "prefs.db-wal";
    // An ordinary user may not give files away, so the test is skipped there.
    if (chown(shm.c_str(), 65534, 65534) != 0 || chown(wal.c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "cannot give the files away";
    // Deleting or replacing a file takes write permission on its folder. Without it, the store
    // cannot swap the companions for new ones.
    makeReadOnly(dir_.path(), true);
    // Dropped again only now, after the steps that needed the capabilities and before the store
    // opens.
    AsPlainUser plain;
    LogCapture log;
    SqliteStore store(dir_.str());
    EXPECT_FALSE(store.isPersistent());
    EXPECT_EQ(store.getInt("Coins"), 120);
    ASSERT_EQ(linesContaining(log, store_errc::kMemoryOnly), 1u);
    // The message has to name the file that stands in the way, not just the database.
    EXPECT_TRUE(log.contains(shm.string()));
}

// ---- links and other things in place of the file ----

struct PlantedFile {
    const char* name;
    const char* at;  // the name in the data folder
    // Puts something at `at`; returns the outside file a link points to ("" for none).
    std::function<fs::path(const TempDir& data, const TempDir& outside, const fs::path& at)> plant;
};

void PrintTo(const PlantedFile& f, std::ostream* os) {
    *os << f.name;
}

const PlantedFile kLinks[] = {
    {"ToAnEmptyFile", "prefs.db",
     [](const TempDir&, const TempDir& outside, const fs::path& at) {
         // SQLite takes an empty file for a new database, so following the link would fill this
         // one.
         fs::path target = outside.path() / "victim";
         writeFile(target, "");
         fs::create_symlink(target, at);
         return target;
     }},
    {"ToAMissingPath", "prefs.db",
     [](const TempDir&, const TempDir& outside, const fs::path& at) {
         // The target does not exist: opening through the link with permission to create would
         // make a file outside the data folder.
         fs::path target = outside.path() / "created-through-the-link";
         fs::create_symlink(target, at);
         return target;
     }},
    {"ToAnotherFilesLog", "prefs.db-wal",
     [](const TempDir& data, const TempDir& outside, const fs::path& at) {
         { SqliteStore(data.str()).setInt("Coins", 1); }
         // Here prefs.db is a proper store and just its log's name is a link, so checking the main
         // file alone would not be enough.
         fs::path target = outside.path() / "victim-wal";
         writeFile(target, "");
         fs::create_symlink(target, at);
         return target;
     }},
};

class LinkedFileTest : public ::testing::TestWithParam<PlantedFile> {
protected:
    // Targets lie in a folder of their own, so anything written outside the data folder shows up.
    TempDir dir_, outside_;
};

TEST_P(LinkedFileTest, IsNeverFollowedAndNothingIsWrittenThroughIt) {
    const fs::path at = dir_.path() / GetParam().at;
    const fs::path target = GetParam().plant(dir_, outside_, at);
    // False for the missing path and true for the two empty files; the later check then catches a
    // target that was created as well as one that was deleted.
    const bool targetExisted = isThere(target);
    {
        LogCapture log;
        SqliteStore store(dir_.str());
        EXPECT_FALSE(store.isPersistent());
        ASSERT_EQ(linesContaining(log, store_errc::kMemoryOnly), 1u);
        EXPECT_TRUE(log.contains("symbolic link"));
        EXPECT_TRUE(log.contains(at.string()));
        store.setInt("Coins", 5);
    }
    // Unlike a damaged file, the link is neither moved aside nor replaced.
    EXPECT_TRUE(fs::is_symlink(at));
    EXPECT_EQ(isThere(target), targetExisted);
    if (targetExisted) EXPECT_EQ(readFile(target), "");
}

INSTANTIATE_TEST_SUITE_P(SqliteStore, LinkedFileTest, ::testing::ValuesIn(kLinks),
                         [](const auto& info) { return std::string(info.param.name); });

// Opening a pipe can block until something opens its other end, so the store has to look at the
// kind of file before opening it. Unlike a link, such an entry is moved away and saving works
// again.
TEST_F(SqliteStoreTest, APipeOrAFolderNamedLikeTheFileIsMovedAsideUnopened) {
    using Make = std::function<void(const fs::path&)>;
    const std::pair<const char*, Make> kinds[] = {
        {"pipe", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }},
    };
    for (const auto& [what, make] : kinds) {
        SCOPED_TRACE(what);
        TempDir dir;
        make(dir.db());
        LogCapture log;
        SqliteStore store(dir.str());
        EXPECT_TRUE(store.isPersistent());
        EXPECT_EQ(linesContaining(log, store_errc::kMovedAside), 1u);
        store.setInt("Coins", 5);
        EXPECT_FALSE(store.hasUnsavedChanges());
        EXPECT_EQ(namesContaining(dir.path(), "prefs.db.not-a-file-").size(), 1u);
        // The name now belongs to a real file, not to the pipe or folder that was there.
        EXPECT_TRUE(fs::is_regular_file(dir.db()));
    }
}

// ---- another process holding the write lock ----

// A second connection that holds the file's write lock until released, as another process
// writing would.
class WriteLock {
public:
    explicit WriteLock(const fs::path& file) {
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
        // IMMEDIATE takes the write lock at once; a plain BEGIN would wait for the first write.
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~WriteLock() {
        release();
        sqlite3_close(db_);
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    void release() {
        // The flag lets a test release early and the destructor call this again without a second
        // COMMIT.
        if (held_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        held_ = false;
    }

private:
    sqlite3* db_ = nullptr;
    bool held_ = true;
};

TEST_F(SqliteStoreTest, AChangeBlockedByAnotherWriterLandsOnceTheLockIsFreeWithNoFurtherChange) {
    SqliteStore store(dir_.str());
    {
        LogCapture log;
        // Taken after the store has opened and given up at the end of the block, while the store
        // lives on to try again.
        WriteLock lock(dir_.db());
        store.setInt("Coins", 5);
        EXPECT_TRUE(store.hasUnsavedChanges());
        EXPECT_EQ(linesContaining(log, store_errc::kWriteFailed), 1u);
    }
    // No wall-clock limit: the retrier gets there when it gets there; the suite's timeout stands
    // for a hang.
    while (store.hasUnsavedChanges()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Asks the file through another connection, as the store's own answer would not prove that the
    // value arrived.
    EXPECT_EQ(queryText(dir_.db(), "SELECT value FROM prefs WHERE key = 'Coins'"), "5");
}

TEST_F(SqliteStoreTest, AChangeBlockedUntilJustBeforeExitIsSavedAtClose) {
    {
        SqliteStore store(dir_.str());
        WriteLock lock(dir_.db());
        store.setInt("Coins", 5);
        store.setFloat("Volume", 0.5f);
        // No change follows the release, so both values depend on a retry or on the close itself.
        lock.release();
    }
    SqliteStore reopened(dir_.str());
    EXPECT_EQ(reopened.getInt("Coins"), 5);
    EXPECT_EQ(reopened.getFloat("Volume"), 0.5f);
}

TEST_F(SqliteStoreTest, WhatNeverReachedTheFileIsNamedKeyByKeyAtClose) {
    { SqliteStore(dir_.str()).setInt("Old", 1); }
    LogCapture log;
    {
        WriteLock lock(dir_.db());
        // In WAL mode a held write lock does not keep others from reading, so the store can still
        // load "Old".
        SqliteStore store(dir_.str());
        store.setInt("Coins", 5);
        store.deleteKey("Old");
        // Closed by hand while the lock is still held, so that the store can be asked afterwards
        // what it failed to save.
        store.close();
        EXPECT_TRUE(store.hasUnsavedChanges());
    }
    // The destructor has run as well by now; a store already closed must not report the same
    // changes twice.
    ASSERT_EQ(linesContaining(log, store_errc::kNotSaved), 1u);
    EXPECT_TRUE(log.contains("\"Coins\""));
    EXPECT_TRUE(log.contains("\"Old\" (removed)"));
    EXPECT_TRUE(log.contains(dir_.db().string()));
}

TEST_F(SqliteStoreTest, ChangesKeptInMemoryOnlyAreNamedAtClose) {
    writeFile(dir_.path() / "a-file", "x");
    LogCapture log;
    {
        // With a file in the folder's place, nothing could be saved from the start. Here the
        // destructor, not a call to close(), has to give the report.
        SqliteStore store((dir_.path() / "a-file" / "data").string());
        store.setInt("Coins", 5);
    }
    ASSERT_EQ(linesContaining(log, store_errc::kNotSaved), 1u);
    EXPECT_TRUE(log.contains("\"Coins\""));
}

// ---- unreadable rows ----

TEST_F(SqliteStoreTest, DeletingEveryKeyKeepsTheRowsTheStoreCouldNotRead) {
    { SqliteStore(dir_.str()).setInt("Good", 1); }
    // Too large for 32 bits, so the store counts the row but does not load it.
    runSql(dir_.db(), "INSERT INTO prefs VALUES('TooBig', 'int', 5000000000)");
    {
        SqliteStore store(dir_.str());
        EXPECT_EQ(store.unreadableRows(), 1u);
        // Clears the keys the store knows. Emptying the whole table would also destroy a row that
        // it merely could not read.
        store.deleteAll();
        EXPECT_FALSE(store.hasUnsavedChanges());
    }
    // Joins all remaining keys into one text, so this shows both that "Good" is gone and that
    // "TooBig" is still there.
    EXPECT_EQ(queryText(dir_.db(), "SELECT group_concat(key) FROM prefs"), "TooBig");
}

TEST_F(SqliteStoreTest, OpenStoreGivesTheFileStore) {
    {
        auto store = openStore(dir_.str());
        store->setInt("Coins", 9);
    }
    // Reading the value back with SqliteStore proves that openStore() wrote to the same file and
    // was not keeping it in memory.
    EXPECT_EQ(SqliteStore(dir_.str()).getInt("Coins"), 9);
}

}  // namespace
}  // namespace furrow
