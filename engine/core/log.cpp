/*
 * Hands each written line to the registered sinks in the order they were added, with an optional
 * echo to standard error; LogCapture is such a sink, attached for its lifetime.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <cstdio>

namespace furrow {

void Log::write(std::string_view line) {
    // The length is passed as a precision because a string_view need not end in a null byte.
    if (echo_) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    // Copy: a sink may add or remove sinks while it runs.
    auto sinks = sinks_;
    for (auto& entry : sinks) entry.sink(line);
}

int Log::addSink(Sink sink) {
    int id = nextId_++;
    sinks_.push_back({id, std::move(sink)});
    return id;
}

void Log::removeSink(int id) {
    std::erase_if(sinks_, [id](const Entry& e) { return e.id == id; });
}

Log& log() {
    static Log instance;
    return instance;
}

LogCapture::LogCapture() {
    sinkId_ = log().addSink([this](std::string_view line) { lines_.emplace_back(line); });
}

LogCapture::~LogCapture() {
    log().removeSink(sinkId_);
}

bool LogCapture::contains(std::string_view text) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

}  // namespace furrow
