// What every settings store promises the game: fallbacks, one kind per key, exact values and keys,
// key order, deletes. Runs on the memory store and on the SQLite store.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "engine/store/memory_store.h"
#include "engine/store/sqlite_store.h"
#include "tests/engine/store/temp_dir.h"

namespace furrow {
namespace {

// The general form has no body, so a backend added to Backends without its own specialization
// fails to build instead of running against the wrong store.
template <typename T>
std::unique_ptr<Store> makeStore(const test::TempDir& dir);
template <>
std::unique_ptr<Store> makeStore<MemoryStore>(const test::TempDir&) {
    return std::make_unique<MemoryStore>();
}
template <>
std::unique_ptr<Store> makeStore<SqliteStore>(const test::TempDir& dir) {
    return std::make_unique<SqliteStore>(dir.str());
}

template <typename T>
class StoreContractTest : public ::testing::Test {
protected:
    // Members are built in declaration order and destroyed in reverse: the folder must exist
    // before makeStore uses its path, and the store must be gone before the folder is removed.
    // Swapping these two lines breaks both.
    test::TempDir dir_;
    std::unique_ptr<Store> store_ = makeStore<T>(dir_);
};

using Backends = ::testing::Types<MemoryStore, SqliteStore>;
TYPED_TEST_SUITE(StoreContractTest, Backends);

// Keys the game or a hand-edited file might hold: each must come back byte for byte, and keys
// that differ only in case, in a trailing NUL or in quoting stay distinct.
const std::vector<std::string>& oddKeys() {
    // The explicit length 10 (3 + 1 + 6 bytes) keeps the NUL inside its key. Built from the bare
    // literal, that key would end at "nul" and collide with the separate "nul" entry.
    static const std::vector<std::string> keys = {
        "",
        " ",
        "with space",
        "trailing space ",
        "quote'",
        "double\"quote",
        "'; DROP TABLE prefs; --",
        "back\\slash",
        "new\nline",
        "tab\there",
        "M\xc3\xbcnze",
        "\xf0\x9f\x9a\x9c",
        std::string("nul\0inside", 10),
        "nul",
        "Coins",
        "coins",
        "%s%n",
        "?1",
        std::string(5000, 'k'),
    };
    return keys;
}

TYPED_TEST(StoreContractTest, AbsentKeyGivesZeroOrTheFallback) {
    // The fixture is a template base here, so its members are found only through this->.
    Store& s = *this->store_;
    EXPECT_EQ(s.getInt("Coins"), 0);
    EXPECT_EQ(s.getInt("Coins", 7), 7);
    EXPECT_EQ(s.getFloat("Volume"), 0.0f);
    EXPECT_EQ(s.getFloat("Volume", 0.75f), 0.75f);
    EXPECT_FALSE(s.hasKey("Coins"));
    EXPECT_TRUE(s.entries().empty());
}

TYPED_TEST(StoreContractTest, AKeyHoldsOneKindAndReadsOfTheOtherKindGiveTheFallback) {
    Store& s = *this->store_;
    s.setInt("Level", 5);
    EXPECT_EQ(s.getInt("Level", -1), 5);
    // The stored 5 must not be converted to 5.0f; a read of the wrong kind acts as if the key were
    // absent.
    EXPECT_EQ(s.getFloat("Level", 1.5f), 1.5f);

    // Writing the other kind replaces the entry, so afterwards there is one entry, not an int and
    // a float side by side.
    s.setFloat("Level", 0.25f);
    EXPECT_EQ(s.getFloat("Level", -1.0f), 0.25f);
    EXPECT_EQ(s.getInt("Level", -1), -1);
    ASSERT_EQ(s.entries().size(), 1u);
    EXPECT_EQ(s.entries()[0].kind, Store::Kind::Float);

    // A stored zero must differ from an absent key: the fallback -1 would show if the store mixed
    // them up.
    s.setInt("Level", 0);
    EXPECT_EQ(s.getInt("Level", -1), 0);
    EXPECT_EQ(s.getFloat("Level", 9.0f), 9.0f);
}

TYPED_TEST(StoreContractTest, IntsAndFloatsComeBackExactly) {
    Store& s = *this->store_;
    const std::int32_t ints[] = {0, 1, -1, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()};
    using F = std::numeric_limits<float>;
    const float floats[] = {0.0f,        -0.0f,         F::denorm_min(), F::min(), F::max(),
                            F::lowest(), F::infinity(), -F::infinity(),  0.1f,     1.0f / 3.0f};
    for (std::int32_t v : ints) {
        s.setInt("i", v);
        EXPECT_EQ(s.getInt("i", 42), v);
    }
    // Comparing bits rather than values catches a lost sign of zero, since -0.0f == 0.0f is true
    // although the bits are 0x80000000 and 0.
    for (float v : floats) {
        s.setFloat("f", v);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(s.getFloat("f", 42.0f)),
                  std::bit_cast<std::uint32_t>(v))
            << v;
    }
    // NaN never equals itself and its exact bits are not promised, so only being NaN and being
    // present are checked.
    s.setFloat("f", F::quiet_NaN());
    EXPECT_TRUE(std::isnan(s.getFloat("f")));
    EXPECT_TRUE(s.hasKey("f"));
}

TYPED_TEST(StoreContractTest, OddKeysAreKeptExactlyAndApart) {
    Store& s = *this->store_;
    const auto& keys = oddKeys();
    // All keys are written before the first read, so two keys folded into one show up as a wrong
    // value: "Coins" gets 114 and "coins" 115, and a store ignoring case would return 115 for
    // both.
    for (std::size_t i = 0; i < keys.size(); ++i) s.setInt(keys[i], static_cast<int>(i) + 100);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(s.getInt(keys[i], -1), static_cast<int>(i) + 100) << "key #" << i;
        EXPECT_TRUE(s.hasKey(keys[i]));
    }
    EXPECT_EQ(s.entries().size(), keys.size());
    // Four bytes, "nul" plus a NUL; only the three-byte key was stored.
    EXPECT_FALSE(s.hasKey(std::string_view("nul\0", 4)));
}

TYPED_TEST(StoreContractTest, EntriesComeInByteOrderOfTheirKeys) {
    Store& s = *this->store_;
    s.setInt("b", 1);
    s.setFloat("a b", 2.0f);
    s.setInt("B", 3);
    s.setInt("a", 4);
    s.setInt("\xc3\xa9", 5);
    std::vector<std::string> keys;
    for (const auto& e : s.entries()) keys.push_back(e.key);
    // Bytes compare as unsigned: 0x42, 0x61, 0x62, 0xc3. "a" precedes "a b" because a prefix sorts
    // first, and signed chars would wrongly put 0xc3 at the front.
    EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "a b", "b", "\xc3\xa9"}));
    EXPECT_EQ(s.entries()[1].kind, Store::Kind::Int);
    EXPECT_EQ(s.entries()[1].intValue, 4);
    EXPECT_EQ(s.entries()[2].kind, Store::Kind::Float);
    EXPECT_EQ(s.entries()[2].floatValue, 2.0f);
}

TYPED_TEST(StoreContractTest, DeletingAKeyLeavesTheOthersAndDeletingAllLeavesNone) {
    Store& s = *this->store_;
    s.setInt("Coins", 120);
    s.setFloat("Volume", 0.5f);
    s.deleteKey("Coins");
    // Deleting a key that was never set must be harmless.
    s.deleteKey("never-set");
    EXPECT_FALSE(s.hasKey("Coins"));
    EXPECT_EQ(s.getInt("Coins", -1), -1);
    EXPECT_EQ(s.getFloat("Volume"), 0.5f);

    s.deleteAll();
    EXPECT_TRUE(s.entries().empty());
    // The store must still accept writes after being emptied.
    s.setInt("Coins", 1);
    EXPECT_EQ(s.getInt("Coins"), 1);
}

}  // namespace
}  // namespace furrow
