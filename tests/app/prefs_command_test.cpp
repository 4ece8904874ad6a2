// `furrow prefs`: what a person at the terminal sees for each command, value and mistake, and
// that what list prints can be typed back in exactly.
#include "app/prefs_command.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>

#include "app/data_dir.h"
#include "engine/store/sqlite_store.h"
#include "tests/engine/store/temp_dir.h"

namespace furrow {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The two streams are kept apart so that a test can tell a value printed on out from a complaint
// on err.
struct Result {
    int code;
    std::string out;
    std::string err;
};

// Runs the command in this process with exactly the words given. No folder is added, so a test can
// pass its own --data-dir, a malformed one or none.
Result runPrefs(std::vector<std::string> args) {
    std::ostringstream out, err;
    int code = runPrefsCommand(args, out, err);
    return {code, out.str(), err.str()};
}

class PrefsCommandTest : public ::testing::Test {
protected:
    // Puts --data-dir ahead of the command word, so that all calls in a test share one temporary
    // folder. Each call is a run of its own, and a value set by one reaches the next through that
    // folder.
    Result prefs(std::vector<std::string> args) {
        args.insert(args.begin(), {"--data-dir", dir_.str()});
        return runPrefs(std::move(args));
    }
    TempDir dir_;
};

// Sets `Key` to the text; on success list must show `line`, else err must contain `line`.
struct SetCase {
    const char* text;
    int code;
    const char* line;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SetCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const SetCase& c, std::ostream* os) {
    *os << "set Key \"" << c.text << "\"";
}

// In these cases a text with a point or an exponent is read as a float and other text as an
// integer, so "1e3" becomes 1000.0 and "abc" is "not an integer" while "e5" is "not a number". An
// integer past 32 bits is refused, not turned into a float: 2147483647 passes and 2147483648
// fails. For floats, 1e-45 still rounds to the smallest value above zero, 1e-50 would round to
// zero, and 1e39 is above the largest float, about 3.4e38.
const SetCase kSetCases[] = {
    {"120", prefs_exit::kOk, "Key int 120"},
    {"-5", prefs_exit::kOk, "Key int -5"},
    {"+7", prefs_exit::kOk, "Key int 7"},
    {"0", prefs_exit::kOk, "Key int 0"},
    {"2147483647", prefs_exit::kOk, "Key int 2147483647"},
    {"-2147483648", prefs_exit::kOk, "Key int -2147483648"},
    {"0.5", prefs_exit::kOk, "Key float 0.5"},
    {"1e3", prefs_exit::kOk, "Key float 1000.0"},
    {"1E-3", prefs_exit::kOk, "Key float 0.001"},
    {"-0.0", prefs_exit::kOk, "Key float -0.0"},
    {"5.", prefs_exit::kOk, "Key float 5.0"},
    {".25", prefs_exit::kOk, "Key float 0.25"},
    {"0.1", prefs_exit::kOk, "Key float 0.1"},
    {"3.4028235e38", prefs_exit::kOk, "Key float 3.4028235e+38"},
    {"2147483648", prefs_exit::kUsage, "out of range"},
    {"-2147483649", prefs_exit::kUsage, "out of range"},
    {"1e-45", prefs_exit::kOk, "Key float 1e-45"},
    {"1e39", prefs_exit::kUsage, "out of range"},
    {"1e-50", prefs_exit::kUsage, "out of range"},
    {"12abc", prefs_exit::kUsage, "\"12abc\" is not an integer"},
    {"abc", prefs_exit::kUsage, "is not an integer"},
    {"", prefs_exit::kUsage, "is not an integer"},
    {" 5", prefs_exit::kUsage, "is not an integer"},
    {"5 ", prefs_exit::kUsage, "is not an integer"},
    {"0x10", prefs_exit::kUsage, "is not an integer"},
    {"+-5", prefs_exit::kUsage, "is not an integer"},
    {"1.2.3", prefs_exit::kUsage, "is not a number"},
    {"1.5f", prefs_exit::kUsage, "is not a number"},
    {"e5", prefs_exit::kUsage, "is not a number"},
    {"nan", prefs_exit::kUsage, "is not an integer"},
    {"inf", prefs_exit::kUsage, "is not an integer"},
};

// The fixture already derives from ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base and make its members ambiguous.
class PrefsSetTest : public PrefsCommandTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(PrefsSetTest, ReadsTheValueAsAnIntOrAFloatOrRefusesIt) {
    const SetCase& c = GetParam();
    Result set = prefs({"set", "Key", c.text});
    EXPECT_EQ(set.code, c.code) << set.err;
    // A second command reads the value back, so the test sees what was stored and not just what
    // set reported.
    Result list = prefs({"list"});
    ASSERT_EQ(list.code, prefs_exit::kOk);
    if (c.code == prefs_exit::kOk) {
        // On success set prints the same line as list, in normal form: "+7" gives "Key int 7" from
        // both.
        EXPECT_EQ(set.out, std::string(c.line) + "\n");
        EXPECT_EQ(list.out, std::string(c.line) + "\n");
    } else {
        EXPECT_NE(set.err.find(c.line), std::string::npos) << set.err;
        EXPECT_EQ(list.out, "");  // nothing was saved
    }
}

// GoogleTest needs unique names made of letters, digits and underscores. The index keeps them
// unique where the texts fall together: "-5" and " 5" would both be "_5" but become N1__5 and
// N22__5. The cast to unsigned char is needed because isalnum is undefined for negative values.
std::string setCaseName(const ::testing::TestParamInfo<SetCase>& info) {
    std::string name = "N" + std::to_string(info.index) + "_";
    for (char c : std::string(info.param.text))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(PrefsCommand, PrefsSetTest, ::testing::ValuesIn(kSetCases), setCaseName);

// Wrong words: usage on err and exit 2, and nothing is written.
const std::vector<std::vector<std::string>> kUsageMistakes = {
    {},
    {"frobnicate"},
    {"get"},
    {"get", "a", "b"},
    {"set", "Key"},
    {"set", "Key", "1", "2"},
    {"list", "extra"},
    {"reset", "now"},
    {"--data-dir"},
    {"--data-dir="},
    {"--verbose", "list"},
};

// Uses runPrefs and not prefs(), because some of the mistakes are in --data-dir itself, which
// prefs() would supply correctly. Asking for help prints the same usage, but on out and with
// success.
TEST_F(PrefsCommandTest, MistakenWordsShowTheUsageAndChangeNothing) {
    for (const auto& args : kUsageMistakes) {
        Result r = runPrefs(args);
        EXPECT_EQ(r.code, prefs_exit::kUsage) << ::testing::PrintToString(args);
        EXPECT_NE(r.err.find("usage: furrow prefs"), std::string::npos);
        EXPECT_EQ(r.out, "");
    }
    Result help = runPrefs({"--help"});
    EXPECT_EQ(help.code, prefs_exit::kOk);
    EXPECT_NE(help.out.find("usage: furrow prefs"), std::string::npos);
}

// Keys are case-sensitive: "Coins" is saved and "coins" is absent. An absent key leaves out empty,
// so a script cannot take the message for a value.
TEST_F(PrefsCommandTest, GetPrintsTheValueOrExitsOneForAnAbsentKey) {
    ASSERT_EQ(prefs({"set", "Coins", "120"}).code, prefs_exit::kOk);
    ASSERT_EQ(prefs({"set", "Volume", "0.75"}).code, prefs_exit::kOk);
    EXPECT_EQ(prefs({"get", "Coins"}).out, "120\n");
    EXPECT_EQ(prefs({"get", "Volume"}).out, "0.75\n");

    Result absent = prefs({"get", "coins"});
    EXPECT_EQ(absent.code, prefs_exit::kAbsent);
    EXPECT_EQ(absent.out, "");
    EXPECT_NE(absent.err.find("coins"), std::string::npos);
}

TEST_F(PrefsCommandTest, ListPrintsEveryKeyInOrderAndQuotesTheOddOnes) {
    {
        // The store lives in a scope of its own, so it is closed before the command opens the same
        // file.
        SqliteStore store(dir_.str());
        store.setInt("b", 2);
        store.setFloat("a key", 0.1f);
        store.setInt("say \"hi\"\\", 3);
        store.setInt("", 4);
        store.setInt("line\nbreak\x01", 5);
        store.setFloat("Big", 1e20f);
        store.setFloat("Whole", 2.0f);
    }
    Result list = prefs({"list"});
    EXPECT_EQ(list.code, prefs_exit::kOk);
    // Keys come in byte order: the empty key first, then capitals, then small letters. Keys that
    // are empty or hold spaces, quotes or control characters are quoted and escaped. Floats keep a
    // point or an exponent, as in 2.0 and 1e+20, so that typing them back gives a float again.
    EXPECT_EQ(list.out,
              "\"\" int 4\n"
              "Big float 1e+20\n"
              "Whole float 2.0\n"
              "\"a key\" float 0.1\n"
              "b int 2\n"
              "\"line\\nbreak\\x01\" int 5\n"
              "\"say \\\"hi\\\"\\\\\" int 3\n");
    EXPECT_EQ(prefs({"get", "a key"}).out, "0.1\n");
}

TEST_F(PrefsCommandTest, ResetDeletesEveryKey) {
    for (const char* key : {"A", "B", "C"}) ASSERT_EQ(prefs({"set", key, "1"}).code, 0);
    Result reset = prefs({"reset"});
    EXPECT_EQ(reset.code, prefs_exit::kOk);
    EXPECT_EQ(reset.out, "removed 3 keys\n");
    EXPECT_EQ(prefs({"list"}).out, "");
    // Opens the store directly as well, so the result does not rest on what list chooses to print.
    EXPECT_TRUE(SqliteStore(dir_.str()).entries().empty());
}

TEST_F(PrefsCommandTest, ResetKeepsTheRowsTheGameCannotReadAndCountsOnlyWhatItRemoved) {
    for (const char* key : {"A", "B"}) ASSERT_EQ(prefs({"set", key, "1"}).code, 0);
    {
        // The row is written with SQL because set refuses such a number: 5000000000 is past
        // 2147483647. A and B are then the 2 removed keys, and TooBig is the 1 kept.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dir_.db().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "INSERT INTO prefs VALUES('TooBig', 'int', 5000000000)", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    Result reset = prefs({"reset"});
    EXPECT_EQ(reset.code, prefs_exit::kOk);
    EXPECT_EQ(reset.out, "removed 2 keys; kept 1 unreadable row (listed above)\n");
    EXPECT_NE(reset.err.find("\"TooBig\""), std::string::npos) << reset.err;
    EXPECT_EQ(prefs({"list"}).out, "");
    // Still in the file, still reported as unreadable.
    EXPECT_NE(prefs({"list"}).err.find(store_errc::kBadEntry), std::string::npos);
}

// Changes the working folder for one test and goes back.
class ScopedCwd {
public:
    // The old folder is read in the initializer, before the body changes it.
    explicit ScopedCwd(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
    // The working folder belongs to the whole process, so leaving it changed would affect later
    // tests. A local guard also goes back before the fixture's dir_ is destroyed.
    ~ScopedCwd() { fs::current_path(old_); }
    // A copy would go back to the old folder when it died, while the first guard was still in use.
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

private:
    fs::path old_;
};

// SQLite can read a name starting with "file:" as a URI, in which "?mode=memory" asks for a
// database without a file and "%41" means "A". The names must be relative to begin that way, which
// is why the test moves into the temporary folder first.
TEST_F(PrefsCommandTest, AFolderNameIsAlwaysAFolderNeverAnSqliteUri) {
    ScopedCwd here(dir_.path());
    for (const char* folder : {"file:saves", "file:x?mode=memory&y=", "file:%41?vfs=unix-none"}) {
        SCOPED_TRACE(folder);
        ASSERT_EQ(runPrefs({"--data-dir", folder, "set", "Coins", "5"}).code, prefs_exit::kOk);
        EXPECT_TRUE(fs::is_regular_file(dir_.path() / folder / "prefs.db"));
        EXPECT_EQ(runPrefs({"--data-dir", folder, "get", "Coins"}).out, "5\n");
    }
    // These are the names a URI reading would have used, with "file:" and the query cut off.
    EXPECT_FALSE(fs::exists(dir_.path() / "saves"));
    EXPECT_FALSE(fs::exists(dir_.path() / "x"));
}

// The link's target starts empty, and SQLite takes an empty file for a new database, so following
// the link would show up as content in it.
TEST_F(PrefsCommandTest, ALinkInPlaceOfTheFileIsRefusedAndNothingIsWrittenThroughIt) {
    TempDir outside;
    fs::path victim = outside.path() / "victim";
    test::writeFile(victim, "");
    fs::create_symlink(victim, dir_.db());
    Result set = prefs({"set", "Coins", "5"});
    EXPECT_EQ(set.code, prefs_exit::kNotSaved);
    EXPECT_NE(set.err.find("symbolic link"), std::string::npos) << set.err;
    EXPECT_EQ(test::readFile(victim), "");
}

// Opening a pipe to read normally blocks until someone writes to it, so a command that tried would
// hang. Here the pipe is moved away, a fresh file takes its place and err says so.
TEST_F(PrefsCommandTest, APipeInPlaceOfTheFileIsMovedAsideNotRead) {
    ASSERT_EQ(mkfifo(dir_.db().c_str(), 0644), 0);
    Result set = prefs({"set", "Coins", "5"});
    EXPECT_EQ(set.code, prefs_exit::kOk) << set.err;
    EXPECT_NE(set.err.find(store_errc::kMovedAside), std::string::npos) << set.err;
    EXPECT_EQ(prefs({"get", "Coins"}).out, "5\n");
}

TEST_F(PrefsCommandTest, FloatsThatListPrintsReadBackToTheSameBits) {
    // A fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        // Random bits, not random numbers, reach tiny, huge and negative floats alike.
        float value = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
        // NaN and the infinities are skipped, because set refuses them as text.
        if (!std::isfinite(value)) continue;
        std::string text = formatPrefFloat(value);
        Store::Entry entry;
        std::string error;
        ASSERT_TRUE(parsePrefValue(text, entry, error)) << text << ": " << error;
        ASSERT_EQ(entry.kind, Store::Kind::Float) << text;
        // Bits are compared because -0.0 == 0.0 holds by value, and a lost sign would go
        // unnoticed.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(entry.floatValue),
                  std::bit_cast<std::uint32_t>(value))
            << text;
    }
    EXPECT_EQ(formatPrefFloat(-std::numeric_limits<float>::infinity()), "-inf");
}

// "a-file" is a regular file, so no folder can be made below it. The value set by the first
// command is gone when that command ends, which is why get then finds the key absent.
TEST_F(PrefsCommandTest, AFolderThatCannotHoldTheFileFailsSetWithExitThree) {
    test::writeFile(dir_.path() / "a-file", "x");
    std::string dir = (dir_.path() / "a-file" / "data").string();
    Result set = runPrefs({"--data-dir", dir, "set", "Coins", "5"});
    EXPECT_EQ(set.code, prefs_exit::kNotSaved);
    EXPECT_NE(set.err.find(store_errc::kMemoryOnly), std::string::npos) << set.err;
    EXPECT_EQ(runPrefs({"--data-dir=" + dir, "reset"}).code, prefs_exit::kNotSaved);
    EXPECT_EQ(runPrefs({"--data-dir", dir, "get", "Coins"}).code, prefs_exit::kAbsent);
}

// The problem appears on err alone. The damaged file is moved aside, so list succeeds with nothing
// to show.
TEST_F(PrefsCommandTest, ADamagedFileIsReportedOnStandardError) {
    test::writeFile(dir_.db(), "not a database at all, just text");
    Result list = prefs({"list"});
    EXPECT_EQ(list.code, prefs_exit::kOk);
    EXPECT_EQ(list.out, "");
    EXPECT_NE(list.err.find(store_errc::kMovedAside), std::string::npos) << list.err;
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // The old value is copied into a string, because the pointer from getenv may stop being
        // valid once setenv runs.
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        // A variable that was unset is removed again, since set-but-empty is a different state
        // from unset.
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive this object; string literals do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST_F(PrefsCommandTest, WithoutDataDirTheCommandUsesThePerUserFolder) {
    // Points the per-user folder into the temporary one, so the test does not write to the real
    // user's data.
    ScopedEnv xdg("XDG_DATA_HOME", dir_.str());
    EXPECT_EQ(defaultDataDir(), dir_.str() + "/Furrow/furrow/");
    ASSERT_EQ(runPrefs({"set", "Coins", "3"}).code, prefs_exit::kOk);
    EXPECT_TRUE(fs::exists(dir_.path() / "Furrow" / "furrow" / "prefs.db"));
    EXPECT_EQ(runPrefs({"get", "Coins"}).out, "3\n");
}

// "share" would lie below a regular file and so cannot be created. The fallback is one level deep
// and has no closing slash, unlike the path in the test above.
TEST_F(PrefsCommandTest, WhenSdlHasNoFolderTheDataDirFallsBackUnderXdgDataHome) {
    test::writeFile(dir_.path() / "a-file", "x");
    std::string blocked = (dir_.path() / "a-file" / "share").string();
    ScopedEnv xdg("XDG_DATA_HOME", blocked);
    EXPECT_EQ(defaultDataDir(), blocked + "/furrow");
}

}  // namespace
}  // namespace furrow
