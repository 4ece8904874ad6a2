#pragma once
// The settings store kept in memory only: the unit-test backend, and the cache behind the file
// store.

#include <map>

#include "engine/store/store.h"

namespace furrow {

class MemoryStore final : public Store {
public:
    std::int32_t getInt(std::string_view key, std::int32_t fallback = 0) const override;
    float getFloat(std::string_view key, float fallback = 0.0f) const override;
    void setInt(std::string_view key, std::int32_t value) override;
    void setFloat(std::string_view key, float value) override;

    bool hasKey(std::string_view key) const override;
    std::vector<Entry> entries() const override;
    void deleteKey(std::string_view key) override;
    void deleteAll() override;

    // Stores a whole entry as it stands (its key, kind and the value of that kind).
    void put(const Entry& entry);
    // The entry under key, or none when absent.
    std::optional<Entry> find(std::string_view key) const;
    std::size_t size() const { return entries_.size(); }

private:
    // Keyed by the exact bytes of the key; std::less<> allows lookups by string_view.
    std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace furrow
