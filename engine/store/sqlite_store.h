#pragma once
// The settings store backed by <dir>/prefs.db (SQLite, WAL): every write is committed and synced
// before it returns; a damaged file is moved aside; a failing disk never stops the game. A write
// that fails (another process holding the lock, a full disk) is kept in memory and retried in the
// background until it lands or the store closes; what never landed is named in the log at close.

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/store/memory_store.h"
#include "engine/store/store.h"

namespace furrow {

// Stable codes at the end of the store's log lines ("store: ... [store.moved-aside]"): tests
// assert on these, never on the wording.
namespace store_errc {
// A damaged, unreadable or foreign prefs.db was renamed and an empty one started.
inline constexpr const char* kMovedAside = "store.moved-aside";
// No settings file can be written this run; the settings live in memory until the game quits.
inline constexpr const char* kMemoryOnly = "store.memory-only";
// A write did not reach the file; the value is kept in memory and saving is retried.
inline constexpr const char* kWriteFailed = "store.write-failed";
// Writes held after a failure have all reached the file.
inline constexpr const char* kWritesSaved = "store.writes-saved";
// A row of the file holds a value of the wrong type for its kind; it is ignored (and kept).
inline constexpr const char* kBadEntry = "store.bad-entry";
// A -shm or -wal file left read-only by an earlier run was made writable again.
inline constexpr const char* kRepaired = "store.repaired";
// At close: changes that never reached the file, by key; they are lost.
inline constexpr const char* kNotSaved = "store.not-saved";
}  // namespace store_errc

// The settings file inside the data folder.
inline constexpr const char* kPrefsFileName = "prefs.db";
// Marks a prefs.db as Furrow's (PRAGMA application_id, "FROW").
inline constexpr std::int32_t kPrefsApplicationId = 0x46524F57;
// The layout of the tables this build reads and writes (furrow_meta row "schema").
inline constexpr int kPrefsSchemaVersion = 1;

class SqliteStore final : public Store {
public:
    // Opens or creates <dir>/prefs.db, creating dir when missing. Never throws for file problems:
    // they are logged and the store falls back as described at the top of this file. A prefs.db
    // (or -wal, -shm) that is a symbolic link is never followed: the store runs in memory. One that
    // is not a regular file (a pipe, a folder) is moved aside unopened.
    explicit SqliteStore(const std::string& dir);
    // Closes the store (see close()).
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    std::int32_t getInt(std::string_view key, std::int32_t fallback = 0) const override;
    float getFloat(std::string_view key, float fallback = 0.0f) const override;
    void setInt(std::string_view key, std::int32_t value) override;
    void setFloat(std::string_view key, float value) override;

    bool hasKey(std::string_view key) const override;
    std::vector<Entry> entries() const override;
    void deleteKey(std::string_view key) override;
    void deleteAll() override;

    // Whether writes go to the file this run (false: it could not be opened for writing).
    bool isPersistent() const;
    // Whether some change has not reached the file yet (kept in memory and being retried).
    bool hasUnsavedChanges() const;
    // Rows of the file that hold no usable value (logged at open); they stay in the file, even
    // through deleteAll().
    std::size_t unreadableRows() const;
    // Stops the retries, makes a last try at writing what is pending, logs the keys that still did
    // not reach the file (hasUnsavedChanges() stays true for them), and closes it. Later changes
    // are kept in memory only and named again by the next close.
    void close();
    // The settings file, <dir>/prefs.db.
    const std::string& path() const { return path_; }

private:
    struct Db;

    void openOrFallBack(const std::string& dir);
    bool openChecked(const std::string& file, std::vector<Entry>& loaded);
    void runInMemory(const std::string& why);
    void markPending(std::string_view key);
    void persist();
    std::string writePending();
    bool hasPending() const { return pendingDeleteAll_ || !pending_.empty(); }
    void settle(const std::string& problem);
    void reportBackgroundSave() const;
    void retryUntilSaved();
    std::string pendingKeys() const;

    std::string path_;
    mutable std::mutex mutex_;  // guards everything below: the retrier runs on its own thread
    MemoryStore values_;        // every setting as the game sees it: the file plus pending changes
    std::map<std::string, std::optional<Entry>, std::less<>> pending_;  // none: delete the key
    bool pendingDeleteAll_ = false;
    std::size_t unreadableRows_ = 0;
    std::unique_ptr<Db> db_;
    std::string lastProblem_;  // the write failure last logged; empty while writes succeed
    // The retrier: a thread that tries the pending changes again while some are pending.
    std::thread retrier_;
    std::condition_variable retryWake_;
    bool stopping_ = false;
    bool lossLogged_ = false;  // close() named what is pending; nothing changed since
    mutable bool savedInBackground_ = false;  // logged by the next call on the game's thread
};

}  // namespace furrow
