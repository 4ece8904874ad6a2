/*
 * Filters web links and passes them to the desktop. A URL must pass the http/https check before it
 * is recorded and handed to the launcher, and the xdg-open launcher repeats the check because it
 * can be called directly.
 */
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "engine/core/log.h"
#include "engine/core/world.h"

extern char** environ;

namespace furrow {

bool Platform::isSafeUrl(const std::string& url) {
    std::string_view rest;
    if (url.rfind("https://", 0) == 0)
        rest = std::string_view(url).substr(8);
    else if (url.rfind("http://", 0) == 0)
        rest = std::string_view(url).substr(7);
    else
        return false;
    if (rest.empty() || rest.front() == '/' || rest.front() == '-') return false;
    // The unsigned type keeps UTF-8 bytes above 0x7f from comparing as negative and being refused
    // as control characters.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

bool Platform::openUrl(const std::string& url) {
    if (!isSafeUrl(url)) {
        logLine("open url refused (only http and https links open): " + url);
        return false;
    }
    urls_.push_back(url);
    // With no launcher set, the URL is only recorded and the call still succeeds.
    if (launcher_) return launcher_(url);
    return true;
}

bool launchUrlOnDesktop(const std::string& url) {
    if (!Platform::isSafeUrl(url)) return false;
    // Arguments go straight to the opener: no shell ever sees the URL.
    std::string opener = "xdg-open";
    char* argv[] = {opener.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv, environ) != 0) {
        logLine("open url failed: xdg-open is not available");
        return false;
    }
    // Reap the opener without blocking the frame.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

}  // namespace furrow
