// The settings store kept in memory only.
#include "engine/store/memory_store.h"

namespace furrow {

std::int32_t MemoryStore::getInt(std::string_view key, std::int32_t fallback) const {
    auto it = entries_.find(key);
    // A key stored as the other kind counts as absent: after setFloat("x", 2), getInt("x", 7)
    // returns 7, with no conversion.
    if (it == entries_.end() || it->second.kind != Kind::Int) return fallback;
    return it->second.intValue;
}

float MemoryStore::getFloat(std::string_view key, float fallback) const {
    auto it = entries_.find(key);
    if (it == entries_.end() || it->second.kind != Kind::Float) return fallback;
    return it->second.floatValue;
}

void MemoryStore::setInt(std::string_view key, std::int32_t value) {
    // Replaces whatever the key held, its kind included, so a later getFloat on it gives the
    // fallback.
    put({.key = std::string(key), .kind = Kind::Int, .intValue = value});
}

void MemoryStore::setFloat(std::string_view key, float value) {
    put({.key = std::string(key), .kind = Kind::Float, .floatValue = value});
}

bool MemoryStore::hasKey(std::string_view key) const {
    // True for either kind, so getInt may still return its fallback for a key that exists.
    return entries_.contains(key);
}

std::vector<Store::Entry> MemoryStore::entries() const {
    std::vector<Entry> out;
    out.reserve(entries_.size());
    // The map is ordered by key, so the copies come out sorted by key bytes.
    for (const auto& [key, entry] : entries_) out.push_back(entry);
    return out;
}

void MemoryStore::deleteKey(std::string_view key) {
    auto it = entries_.find(key);
    // Deleting an absent key does nothing.
    if (it != entries_.end()) entries_.erase(it);
}

void MemoryStore::deleteAll() {
    entries_.clear();
}

void MemoryStore::put(const Entry& entry) {
    // Only the value of the entry's kind is kept, so an entry never carries a stale other value.
    Entry clean{.key = entry.key, .kind = entry.kind};
    if (entry.kind == Kind::Int) clean.intValue = entry.intValue;
    if (entry.kind == Kind::Float) clean.floatValue = entry.floatValue;
    auto it = entries_.find(entry.key);
    if (it == entries_.end()) {
        entries_.emplace(entry.key, std::move(clean));
    } else {
        it->second = std::move(clean);
    }
}

// Returns a copy, which stays valid after the entry is changed or erased.
std::optional<Store::Entry> MemoryStore::find(std::string_view key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

}  // namespace furrow
