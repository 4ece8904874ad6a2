#pragma once
// The window player's log: the game writes a line every frame in places (the follow camera logs
// where it is), far too much for a terminal. Every line goes to a file in the data folder
// instead, and only problems (error-boundary reports, store, asset and device faults) also go to
// standard error. The file is started afresh at each run, the previous run's kept beside it, and
// its size is bounded: past the limit it is moved aside and begun again.

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

namespace furrow {

struct LogFileDef {
    std::string path;                            // the log, e.g. <data>/furrow.log
    std::uintmax_t maxBytes = 4u * 1024 * 1024;  // at most this much per file (two files kept)
};

class LogFile {
public:
    // Moves an earlier log at def.path to def.path + ".1" and starts an empty one, creating the
    // folder. Null with *error naming the file and the fault when it cannot be written.
    static std::unique_ptr<LogFile> open(const LogFileDef& def, std::string* error);

    // Appends one line and flushes it (a crash loses nothing). A line that takes the file past
    // maxBytes first moves the file to path + ".1" (replacing the one there) and starts a new one.
    void write(std::string_view line);

    const std::string& path() const { return def_.path; }
    // Bytes in the current file.
    std::uintmax_t size() const { return bytes_; }

private:
    explicit LogFile(LogFileDef def) : def_(std::move(def)) {}
    bool start(std::string* error);

    LogFileDef def_;
    std::ofstream out_;
    std::uintmax_t bytes_ = 0;
};

// Whether a log line reports a problem the player should see at once: an error caught by the
// error boundary ("error: ..."), a settings store fault ("store: ..."), a bad asset ("render: ",
// "anim: ", "audio: ") or a screenshot that was not saved.
bool isProblemLine(std::string_view line);

}  // namespace furrow
