/*
 * Keeps one process-wide store, built on first use, and hands out references to it that die once a
 * non-null replacement arrives.
 */
#include "engine/store/prefs.h"

#include "engine/store/memory_store.h"

namespace furrow {

namespace {
std::unique_ptr<Store>& current() {
    static std::unique_ptr<Store> store = std::make_unique<MemoryStore>();
    return store;
}
}  // namespace

Store& prefs() {
    return *current();
}

void setPrefs(std::unique_ptr<Store> store) {
    if (store) current() = std::move(store);
}

}  // namespace furrow
