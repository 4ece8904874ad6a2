// The window player's log file.
#include "app/desktop/log_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace furrow {

namespace fs = std::filesystem;

// Keeps a line log on disk within a size limit by moving full files aside. Both open and write
// rename the current file to ".1" before calling start, because start truncates whatever it finds
// at the path. isProblemLine stands apart and only compares a line's beginning with fixed
// prefixes.
std::unique_ptr<LogFile> LogFile::open(const LogFileDef& def, std::string* error) {
    std::unique_ptr<LogFile> file(new LogFile(def));
    std::error_code ec;
    fs::path path(def.path);
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    if (fs::exists(path, ec)) fs::rename(path, def.path + ".1", ec);
    if (!file->start(error)) return nullptr;
    return file;
}

bool LogFile::start(std::string* error) {
    out_.close();
    out_.clear();
    // Binary mode keeps the newline at one byte on every platform, so bytes_ matches the file.
    out_.open(def_.path, std::ios::out | std::ios::trunc | std::ios::binary);
    bytes_ = 0;
    if (out_) return true;
    if (error) *error = "cannot write " + def_.path + ": " + std::strerror(errno);
    return false;
}

void LogFile::write(std::string_view line) {
    const std::uintmax_t needed = line.size() + 1;
    // An empty file takes a line of any length. With a limit of 4194304 and 4194300 bytes written,
    // a 3-character line still fits; a 4-character one starts a new file.
    if (bytes_ > 0 && bytes_ + needed > def_.maxBytes) {
        out_.close();
        std::error_code ec;
        fs::rename(def_.path, def_.path + ".1", ec);
        if (!start(nullptr)) return;
    }
    if (!out_) return;
    out_.write(line.data(), static_cast<std::streamsize>(line.size()));
    out_.put('\n');
    out_.flush();
    bytes_ += needed;
}

bool isProblemLine(std::string_view line) {
    constexpr std::string_view kProblems[] = {
        "error: ", "store: ", "render: ", "anim: ", "audio: ", "screenshot not saved"};
    for (std::string_view prefix : kProblems)
        if (line.starts_with(prefix)) return true;
    return false;
}

}  // namespace furrow
