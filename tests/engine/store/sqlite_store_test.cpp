// The SQLite settings file: what survives a restart, what happens to damaged or foreign files,
// and how the store keeps the game running when the folder or the disk refuses writes.
#include "engine/store/sqlite_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <bit>
#include <ctime>
#include <functional>
#include <limits>
#include <random>
#include <set>

#include "engine/core/log.h"
#include "tests/engine/store/temp_dir.h"

namespace furrow {
namespace {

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
    std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message << " in: " << sql;
}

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
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(rng() & 0xff);
    return bytes;
}

// A settings file with enough keys to span many pages, closed cleanly.
void writeBigStore(const TempDir& dir) {
    SqliteStore store(dir.str());
    for (int i = 0; i < 400; ++i)
        store.setInt("key-" + std::string(40, 'x') + std::to_string(i), i);
}

std::size_t linesContaining(const LogCapture& log, std::string_view text) {
    std::size_t n = 0;
    for (const auto& line : log.lines()) n += line.find(text) != std::string::npos;
    return n;
}

bool sameEntries(const std::vector<Store::Entry>& a, const std::vector<Store::Entry>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].key != b[i].key || a[i].kind != b[i].kind) return false;
        if (a[i].kind == Store::Kind::Int && a[i].intValue != b[i].intValue) return false;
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
    std::vector<Store::Entry> written;
    {
        SqliteStore store(dir_.str());
        store.setInt("Coins", 120);
        store.setFloat("Coins", 3.5f);  // the later kind wins
        store.setFloat("Volume", -0.0f);
        store.setFloat("Tiny", F::denorm_min());
        store.setFloat("Huge", -F::infinity());
        store.setInt("Min", std::numeric_limits<std::int32_t>::min());
        store.setInt("it's \"quoted\"; DROP TABLE prefs", 7);
        store.setInt(std::string("nul\0key", 7), 8);
        store.setInt("Gone", 9);
        store.deleteKey("Gone");
        EXPECT_FALSE(store.hasUnsavedChanges());
        written = store.entries();
    }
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
        store.setFloat("Speed", std::numeric_limits<float>::quiet_NaN());
    }
    SqliteStore reopened(dir_.str());
    ASSERT_EQ(reopened.entries().size(), 1u);
    EXPECT_TRUE(std::isnan(reopened.getFloat("Speed")));
    EXPECT_EQ(reopened.getInt("Speed", -1), -1);
}

TEST_F(SqliteStoreTest, CreatesItsFolderAndMarksTheFileAsFurrows) {
    TempDir root;
    fs::path dir = root.path() / "deep" / "data dir";
    { SqliteStore store(dir.string()); }
    fs::path db = dir / "prefs.db";
    ASSERT_TRUE(fs::exists(db));
    EXPECT_EQ(queryText(db, "PRAGMA application_id"), std::to_string(kPrefsApplicationId));
    EXPECT_EQ(queryText(db, "SELECT value FROM furrow_meta WHERE name = 'schema'"),
              std::to_string(kPrefsSchemaVersion));
    EXPECT_EQ(queryText(db, "PRAGMA journal_mode"), "wal");
}

TEST_F(SqliteStoreTest, RowsThatDoNotFitTheirKindAreIgnoredAndNamed) {
    { SqliteStore store(dir_.str()); }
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
    std::function<void(const TempDir&)> make;
};

void PrintTo(const BadFile& f, std::ostream* os) {
    *os << f.name;
}

void corruptPage(const TempDir& dir) {
    writeBigStore(dir);
    std::string bytes = readFile(dir.db());
    ASSERT_GT(bytes.size(), 3 * 4096u);
    // Page headers (type, cell count, content start) of every page after the first.
    for (std::size_t page = 4096; page < bytes.size(); page += 4096) {
        for (std::size_t i = page; i < page + 12; ++i) bytes[i] = static_cast<char>(0xA5);
    }
    writeFile(dir.db(), bytes);
}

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
         runSql(d.db(), "PRAGMA application_id = 1234; CREATE TABLE prefs(key, kind, value)");
     }},
    {"OurIdWithoutMetaTable", "foreign",
     [](const TempDir& d) {
         runSql(d.db(), "PRAGMA application_id = " + std::to_string(kPrefsApplicationId) +
                            "; CREATE TABLE prefs(key, kind, value)");
     }},
    {"NewerSchemaVersion", "foreign",
     [](const TempDir& d) {
         { SqliteStore store(d.str()); }
         runSql(d.db(), "UPDATE furrow_meta SET value = 2 WHERE name = 'schema'");
     }},
};

class BadFileTest : public ::testing::TestWithParam<BadFile> {
protected:
    TempDir dir_;
};

TEST_P(BadFileTest, IsMovedAsideWholeAndAFreshFileStarts) {
    GetParam().make(dir_);
    ASSERT_FALSE(fs::exists(dir_.path() / "prefs.db-wal"));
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
        EXPECT_TRUE(log.contains(dir_.db().string() + " "));
        EXPECT_TRUE(log.contains((dir_.path() / copies[0]).string()));
        store.setInt("Coins", 5);
    }
    LogCapture log;
    SqliteStore again(dir_.str());
    EXPECT_EQ(again.getInt("Coins"), 5);
    EXPECT_TRUE(log.lines().empty());
}

INSTANTIATE_TEST_SUITE_P(SqliteStore, BadFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqliteStoreTest, AnUnreadableFileTakesItsWriteAheadLogAside) {
    writeFile(dir_.db(), randomBytes(4096, 7));
    const std::string wal = randomBytes(3000, 8);
    writeFile(dir_.path() / "prefs.db-wal", wal);
    SqliteStore store(dir_.str());
    auto logs = namesContaining(dir_.path(), ".corrupt-");
    ASSERT_EQ(logs.size(), 2u);  // the file and its -wal
    EXPECT_EQ(readFile(dir_.path() / logs[1]), wal);
    store.setInt("Coins", 5);
    EXPECT_FALSE(store.hasUnsavedChanges());
}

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
    for (int s = 0; s < 3; ++s) {
        std::string name = "prefs.db.corrupt-" + stampAt(now + s);
        writeFile(dir_.path() / name, "decoy " + name);
        decoys.insert(name);
    }
    std::set<std::string> originals;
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
    EXPECT_EQ(moved, originals);
}

TEST_F(SqliteStoreTest, AFolderThatCannotBeCreatedKeepsSettingsInMemory) {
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
    EXPECT_EQ(linesContaining(log, store_errc::kMemoryOnly), 1u);
    EXPECT_EQ(linesContaining(log, store_errc::kWriteFailed), 0u);
}

// Locks a settings file or its folder against writing.
struct Lock {
    const char* what;
    bool folder;
};

TEST_F(SqliteStoreTest, AFileThatCannotBeWrittenKeepsWhatWasSavedAndChangesInMemory) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only files and folders";
    for (Lock lock : {Lock{"folder", true}, Lock{"file", false}}) {
        SCOPED_TRACE(lock.what);
        TempDir dir;
        {
            SqliteStore store(dir.str());
            store.setInt("Coins", 120);
        }
        const std::string before = readFile(dir.db());
        const fs::path locked = lock.folder ? dir.path() : dir.db();
        fs::permissions(locked, fs::perms::owner_write, fs::perm_options::remove);
        {
            LogCapture log;
            SqliteStore store(dir.str());
            EXPECT_FALSE(store.isPersistent());
            EXPECT_EQ(store.getInt("Coins"), 120);
            EXPECT_EQ(linesContaining(log, store_errc::kMemoryOnly), 1u);
            EXPECT_EQ(linesContaining(log, store_errc::kMovedAside), 0u);
            store.setInt("Coins", 5);
            EXPECT_EQ(store.getInt("Coins"), 5);
            EXPECT_TRUE(store.hasUnsavedChanges());
        }
        fs::permissions(locked, fs::perms::owner_write, fs::perm_options::add);
        EXPECT_EQ(readFile(dir.db()), before);
        EXPECT_EQ(SqliteStore(dir.str()).getInt("Coins"), 120);
    }
}

// While it lives, every write to a regular file fails as on a full disk (EFBIG instead of
// ENOSPC); it works for root too.
class DiskRefusesWrites {
public:
    DiskRefusesWrites() {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit none = saved_;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~DiskRefusesWrites() {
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
        store.deleteAll();
        store.setInt("C", 3);
        store.setFloat("A", 0.5f);
        store.setInt("C", 4);
        EXPECT_TRUE(store.hasUnsavedChanges());
        EXPECT_EQ(store.getFloat("A"), 0.5f);
        EXPECT_FALSE(store.hasKey("B"));
        EXPECT_EQ(store.getInt("C"), 4);
        EXPECT_EQ(linesContaining(log, store_errc::kWriteFailed), 1u);
        EXPECT_TRUE(log.contains(store.path()));
    }
    {
        LogCapture log;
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
    store.deleteKey("E");
    std::vector<Store::Entry> expected = store.entries();
    SqliteStore reopened(dir_.str());
    EXPECT_TRUE(sameEntries(reopened.entries(), expected));
    EXPECT_EQ(reopened.getFloat("A"), 0.5f);
    EXPECT_EQ(reopened.getInt("C"), 4);
    EXPECT_EQ(reopened.getInt("D"), 5);
    EXPECT_FALSE(reopened.hasKey("B"));
    EXPECT_FALSE(reopened.hasKey("E"));
}

TEST_F(SqliteStoreTest, OpenStoreGivesTheFileStore) {
    {
        auto store = openStore(dir_.str());
        store->setInt("Coins", 9);
    }
    EXPECT_EQ(SqliteStore(dir_.str()).getInt("Coins"), 9);
}

}  // namespace
}  // namespace furrow
