// Child program of the crash test: writes settings in a loop, announcing each write before it
// starts and confirming it only after the store has returned. Usage: store_crash_writer DIR ROUND
#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/store/sqlite_store.h"

namespace {

// The keys of one round are overwritten over and over, so the file stays small however long
// the round runs.
constexpr std::int32_t kKeysPerRound = 250;

void say(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: store_crash_writer DIR ROUND\n");
        return 2;
    }
    const std::string round = argv[2];
    furrow::SqliteStore store(argv[1]);
    if (!store.isPersistent()) return 3;
    say("ready\n");
    for (std::int32_t i = 0;; ++i) {
        std::string key = "r" + round + "/k" + std::to_string(i % kKeysPerRound);
        // "will KIND KEY BITS": the value as its 32 bits in decimal, exact for floats too.
        if (i % 2 == 0) {
            std::int32_t value = i * 7919 - 1000000;
            say("will int " + key + " " + std::to_string(std::bit_cast<std::uint32_t>(value)) +
                "\n");
            store.setInt(key, value);
        } else {
            float value = static_cast<float>(i) / 3.0f;
            say("will float " + key + " " + std::to_string(std::bit_cast<std::uint32_t>(value)) +
                "\n");
            store.setFloat(key, value);
        }
        if (store.hasUnsavedChanges()) return 4;
        say("done\n");
    }
}
