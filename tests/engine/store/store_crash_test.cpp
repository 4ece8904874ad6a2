// Kills a writing process at random moments: every write it confirmed must be in the file
// afterwards with its value, and the file must open cleanly every time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <map>
#include <random>
#include <sstream>

#include "engine/core/log.h"
#include "engine/store/sqlite_store.h"
#include "tests/engine/store/temp_dir.h"

extern char** environ;

namespace furrow {
namespace {

using Clock = std::chrono::steady_clock;

struct Write {
    std::string key;
    Store::Kind kind = Store::Kind::Int;
    std::uint32_t bits = 0;
};

// What the file must hold: every confirmed write, and per round at most one write that was
// announced but not confirmed (it may or may not have landed).
struct Expected {
    std::map<std::string, Write> confirmed;
    std::vector<Write> inFlight;
    int confirmations = 0;
};

// The writer, running with its stdout on a pipe that this side reads.
class Writer {
public:
    Writer(const std::string& dir, int round) {
        int fds[2];
        EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        std::string roundText = std::to_string(round);
        std::string path = FURROW_STORE_CRASH_WRITER;
        char* argv[] = {path.data(), const_cast<char*>(dir.c_str()), roundText.data(), nullptr};
        EXPECT_EQ(posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        fd_ = fds[0];
    }
    ~Writer() {
        if (pid_ > 0) kill(pid_, SIGKILL), waitpid(pid_, nullptr, 0);
        close(fd_);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Reads what the writer prints until the deadline, until it closes its end, or (when
    // untilReady) until it says it has opened the store.
    void readUntil(Clock::time_point deadline, bool untilReady = false) {
        while (!closed_ && !(untilReady && sawReady())) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return;
            readSome();
        }
    }
    bool sawReady() const { return output_.find("ready\n") != std::string::npos; }
    // Kills it, reads everything it printed before dying, and returns its wait status.
    int killAndDrain() {
        kill(pid_, SIGKILL);
        while (!closed_) readSome();
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }
    const std::string& output() const { return output_; }

private:
    void readSome() {
        char buf[8192];
        ssize_t n = read(fd_, buf, sizeof buf);
        if (n <= 0) closed_ = true;
        if (n > 0) output_.append(buf, static_cast<std::size_t>(n));
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    bool closed_ = false;
    std::string output_;
};

// Reads the complete lines of one writer's output into expected.
void collect(const std::string& output, Expected& expected) {
    std::optional<Write> announced;
    std::size_t start = 0;
    for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
        std::istringstream line(output.substr(start, end - start));
        std::string word, kind;
        line >> word;
        Write w;
        if (word == "will" && line >> kind >> w.key >> w.bits) {
            w.kind = kind == "int" ? Store::Kind::Int : Store::Kind::Float;
            announced = w;
        } else if (word == "done" && announced) {
            expected.confirmed[announced->key] = *announced;
            ++expected.confirmations;
            announced.reset();
        }
    }
    if (announced) expected.inFlight.push_back(*announced);
}

std::map<std::string, Write> snapshot(const Store& store) {
    std::map<std::string, Write> out;
    for (const Store::Entry& e : store.entries()) {
        out[e.key] = {e.key, e.kind,
                      e.kind == Store::Kind::Int ? std::bit_cast<std::uint32_t>(e.intValue)
                                                 : std::bit_cast<std::uint32_t>(e.floatValue)};
    }
    return out;
}

bool holds(const std::map<std::string, Write>& writes, const std::string& key, const Write& w) {
    auto it = writes.find(key);
    return it != writes.end() && it->second.kind == w.kind && it->second.bits == w.bits;
}

// Checks the store against expected, then settles the in-flight writes as the file has them.
void expectTheFileHoldsEveryConfirmedWrite(const Store& store, Expected& expected) {
    auto actual = snapshot(store);
    std::map<std::string, Write> inFlight;
    for (const Write& w : expected.inFlight) inFlight[w.key] = w;
    for (const auto& [key, got] : actual) {
        bool confirmed = holds(expected.confirmed, key, got);
        bool landed = holds(inFlight, key, got);
        EXPECT_TRUE(confirmed || landed) << key << " holds a value that no write confirmed";
        if (landed) expected.confirmed[key] = got;
    }
    for (const auto& [key, want] : expected.confirmed) {
        EXPECT_TRUE(actual.contains(key)) << key << " lost its confirmed write";
    }
    expected.inFlight.clear();
}

TEST(StoreCrashTest, EveryConfirmedWriteSurvivesAKill) {
    test::TempDir dir;
    std::mt19937 rng(20240607);
    std::uniform_int_distribution<int> writingMs(3, 100);
    std::uniform_int_distribution<int> startingMs(0, 30);
    Expected expected;
    constexpr int kRounds = 40;
    for (int round = 0; round < kRounds; ++round) {
        Writer writer(dir.str(), round);
        // Most rounds die while writing; every eighth dies while it starts and opens the file.
        bool duringStart = round % 8 == 7;
        if (!duringStart) {
            writer.readUntil(Clock::now() + std::chrono::seconds(20), true);
            ASSERT_TRUE(writer.sawReady()) << "round " << round << ": " << writer.output();
        }
        auto wait = std::chrono::milliseconds(duringStart ? startingMs(rng) : writingMs(rng));
        writer.readUntil(Clock::now() + wait);
        int status = writer.killAndDrain();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "round " << round << ": the writer stopped by itself: " << writer.output();
        collect(writer.output(), expected);

        // Every third round the next writer opens the file straight after the crash.
        if (round % 3 == 1 && round + 1 < kRounds) continue;
        LogCapture log;
        SqliteStore store(dir.str());
        ASSERT_TRUE(store.isPersistent()) << "round " << round;
        ASSERT_TRUE(log.lines().empty()) << "round " << round << ": " << log.lines().front();
        expectTheFileHoldsEveryConfirmedWrite(store, expected);
        ASSERT_TRUE(test::namesContaining(dir.path(), "prefs.db.").empty());
        if (HasFailure()) FAIL() << "round " << round;
    }
    // Enough writes were confirmed before the kills for the test to mean something.
    EXPECT_GE(expected.confirmations, kRounds);
}

}  // namespace
}  // namespace furrow
