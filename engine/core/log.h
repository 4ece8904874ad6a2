#pragma once
// The game's log: plain text lines, no levels. Sinks receive every line; tests attach one to read
// them.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace furrow {

class Log {
public:
    using Sink = std::function<void(std::string_view line)>;

    // Writes one line to every sink. Main thread only.
    void write(std::string_view line);

    // Adds a sink; the returned id removes it again. The sink must outlive its registration.
    int addSink(Sink sink);
    void removeSink(int id);

    // Echo to standard error (on by default for the programs, off in tests).
    void setEcho(bool echo) { echo_ = echo; }

private:
    struct Entry {
        int id;
        Sink sink;
    };
    std::vector<Entry> sinks_;
    int nextId_ = 1;
    bool echo_ = false;
};

// The process-wide log that the game and the engine write to.
Log& log();

// Shorthand for log().write(line).
inline void logLine(std::string_view line) {
    log().write(line);
}

// Collects every line written while it lives; for tests and the scenario runner.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }
    bool contains(std::string_view text) const;
    void clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
    int sinkId_;
};

}  // namespace furrow
