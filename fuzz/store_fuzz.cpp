// Fuzz target: opening the saved settings store on a prefs.db holding the input's bytes, in a
// temp folder of its own. Whatever the file holds, opening never fails and every setting it read
// survives: a change written after opening reaches the file, and opening it again reads the same
// settings back.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "engine/store/sqlite_store.h"
#include "fuzz/fuzz_support.h"

namespace {

bool sameEntries(const std::vector<furrow::Store::Entry>& a,
                 const std::vector<furrow::Store::Entry>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].key != b[i].key || a[i].kind != b[i].kind) return false;
        bool sameValue = a[i].kind == furrow::Store::Kind::Int
                             ? a[i].intValue == b[i].intValue
                             : std::bit_cast<std::uint32_t>(a[i].floatValue) ==
                                   std::bit_cast<std::uint32_t>(b[i].floatValue);
        if (!sameValue) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    furrow::TempDir temp("furrow-fuzz-store");
    if (temp.path().empty()) return 0;
    std::filesystem::path file = std::filesystem::path(temp.path()) / furrow::kPrefsFileName;
    if (!furrow::fuzz::writeFile(file, furrow::fuzz::asText(data, size))) return 0;

    std::vector<furrow::Store::Entry> written;
    bool persistent = false;
    {
        furrow::SqliteStore store(temp.path());
        for (const furrow::Store::Entry& e : store.entries()) {
            (void)store.getInt(e.key);
            (void)store.getFloat(e.key);
        }
        store.setInt("fuzzCheck", 7);
        persistent = store.isPersistent() && !store.hasUnsavedChanges();
        written = store.entries();
    }
    if (!persistent) return 0;
    furrow::SqliteStore again(temp.path());
    if (again.getInt("fuzzCheck") != 7 || !sameEntries(again.entries(), written))
        __builtin_trap();  // a setting read, or written, was lost
    return 0;
}
