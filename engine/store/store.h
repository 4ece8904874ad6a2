#pragma once
// The saved settings store: integers and floats by text key, kept across runs of the game.
// Reads of an absent key give 0 (or the fallback given). Each write is durable when it returns.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace furrow {

class Store {
public:
    enum class Kind { Int, Float };
    struct Entry {
        std::string key;
        Kind kind;
        std::int32_t intValue = 0;
        float floatValue = 0.0f;
    };

    virtual ~Store() = default;

    // The stored integer, or fallback when the key is absent or holds a float.
    virtual std::int32_t getInt(std::string_view key, std::int32_t fallback = 0) const = 0;
    // The stored float, or fallback when the key is absent or holds an integer.
    virtual float getFloat(std::string_view key, float fallback = 0.0f) const = 0;
    // Stores the value under key (replacing a value of either kind).
    virtual void setInt(std::string_view key, std::int32_t value) = 0;
    virtual void setFloat(std::string_view key, float value) = 0;

    // For tools and tests (the game itself never asks): whether the key exists, every entry in
    // key order, remove one key, remove every key.
    virtual bool hasKey(std::string_view key) const = 0;
    virtual std::vector<Entry> entries() const = 0;
    virtual void deleteKey(std::string_view key) = 0;
    virtual void deleteAll() = 0;
};

// Opens the game's settings in <dir>/prefs.db, creating the folder and the file when missing.
// Never fails: a damaged or foreign file is moved aside and the store starts empty; a folder that
// cannot be written keeps this run's settings in memory. Each problem is logged once.
std::unique_ptr<Store> openStore(const std::string& dir);

}  // namespace furrow
