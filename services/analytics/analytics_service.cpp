// The local analytics service: requests, tracking answers and the JSON-lines event file.
#include "services/analytics/analytics_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/log.h"

namespace furrow {

namespace {

// Turns analytics events into JSON lines, kept in memory and, once an event file is set, appended
// to it. Tracking requests are queued on iOS only; the World's AnalyticsPump calls pump() in its
// frames, which logs the answer as an event and then runs the callback, in a later frame than the
// request. Queue, events and file state sit in the one AnalyticsService instance. The queue refers
// to Worlds by address, so a pump clears its World's entries when it is destroyed.
std::string jsonNumber(double d) {
    // JSON has no spelling for NaN or infinity.
    if (!std::isfinite(d)) return "null";
    char buf[32];
    // Seventeen significant digits let a double be read back unchanged, at the price of texts such
    // as 0.10000000000000001 for 0.1. The longest result, 24 characters, fits the buffer.
    std::snprintf(buf, sizeof buf, "%.17g", d);
    return buf;
}

// Texts, numbers and bools as themselves; anything else as its readable text.
std::string jsonValue(const Value& v) {
    if (v.isNone()) return "null";
    if (v.is<bool>()) return v.as<bool>() ? "true" : "false";
    if (v.is<std::int64_t>()) return std::to_string(v.as<std::int64_t>());
    if (v.is<double>()) return jsonNumber(v.as<double>());
    if (v.is<std::string>()) return jsonQuoted(v.as<std::string>());
    return jsonQuoted(v.describe());
}

const char* platformName(Platform::Kind kind) {
    switch (kind) {
        case Platform::Kind::Android:
            return "android";
        case Platform::Kind::Ios:
            return "ios";
        case Platform::Kind::Desktop:
            return "desktop";
    }
    return "?";
}

}  // namespace

const char* trackingAuthorizationName(TrackingAuthorization answer) {
    switch (answer) {
        case TrackingAuthorization::NotDetermined:
            return "notDetermined";
        case TrackingAuthorization::Restricted:
            return "restricted";
        case TrackingAuthorization::Denied:
            return "denied";
        case TrackingAuthorization::Authorized:
            return "authorized";
    }
    return "?";
}

// Compares against trackingAuthorizationName(), so the spellings exist once; a new enum value must
// also join this list to be readable.
std::optional<TrackingAuthorization> trackingAuthorizationFromName(std::string_view name) {
    for (auto a : {TrackingAuthorization::NotDetermined, TrackingAuthorization::Restricted,
                   TrackingAuthorization::Denied, TrackingAuthorization::Authorized})
        if (name == trackingAuthorizationName(a)) return a;
    return std::nullopt;
}

void tellListener(TrackingAuthorizationListener& listener, TrackingAuthorization answer) {
    switch (answer) {
        case TrackingAuthorization::Authorized:
            listener.onTrackingAuthorized();
            break;
        case TrackingAuthorization::Denied:
            listener.onTrackingDenied();
            break;
        case TrackingAuthorization::Restricted:
            listener.onTrackingRestricted();
            break;
        case TrackingAuthorization::NotDetermined:
            listener.onTrackingNotDetermined();
            break;
    }
}

AnalyticsService& AnalyticsService::Instance() {
    static AnalyticsService instance;
    return instance;
}

void AnalyticsService::initialise() {
    requests_.push_back("init");
    initialised_ = true;
    logEvent("init");
}

void AnalyticsService::requestTrackingAuthorization(
    std::function<void(TrackingAuthorization)> onAnswer) {
    request(false, none, std::move(onAnswer));
}

void AnalyticsService::request(bool owned, Handle<Component> owner,
                               std::function<void(TrackingAuthorization)> onAnswer) {
    requests_.push_back("request_tracking");
    World* w = owned && owner ? &owner->world() : World::current();
    // With no World the platform counts as Android, so the request is recorded and logged but its
    // callback is dropped.
    Platform::Kind kind = w ? w->platform().kind() : Platform::Kind::Android;
    if (kind != Platform::Kind::Ios) {
        logLine(
            std::string("analytics: tracking authorization is an iOS request; this device runs ") +
            platformName(kind) + ", so it is not answered");
        return;
    }
    if (!w) return;
    w->service<AnalyticsPump>();
    pending_.push_back({w, w->time().frameCount, owned, owner, std::move(onAnswer)});
}

void AnalyticsService::pump(World& world) {
    std::vector<Pending> due;
    std::int64_t frame = world.time().frameCount;
    std::erase_if(pending_, [&](Pending& p) {
        // A request made in frame 12 stays queued through frame 12 and is answered in 13 at the
        // earliest. Due entries leave the queue before any callback runs, so a callback may make a
        // new request.
        if (p.world != &world || frame <= p.requestFrame) return false;
        due.push_back(std::move(p));
        return true;
    });
    for (Pending& p : due) {
        Component* owner = p.owner.get();
        // With its owner gone a request leaves no trace beyond its recorded text: no event, and
        // lastAnswer_ keeps its value.
        if (p.owned && !owner) continue;
        // Read once, so the event, lastAnswer_ and the callback agree on one value.
        TrackingAuthorization answer = answer_;
        lastAnswer_ = answer;
        logEvent("tracking_authorization", {{"answer", trackingAuthorizationName(answer)}});
        if (p.onAnswer)
            world.guard("tracking authorization answer", owner, [&] { p.onAnswer(answer); });
    }
}

void AnalyticsService::worldEnded(const World& world) {
    std::erase_if(pending_, [&](const Pending& p) { return p.world == &world; });
}

void AnalyticsService::logEvent(std::string_view name,
                                const std::vector<std::pair<std::string, Value>>& params) {
    using namespace std::chrono;
    // "time" is wall-clock seconds since the system clock's epoch, while "session" is the World's
    // unscaled time, or 0 without a World. The sequence number is raised before use, so the first
    // event has "seq":1.
    double unix = duration<double>(system_clock::now().time_since_epoch()).count();
    World* w = World::current();
    std::string line = "{\"seq\":" + std::to_string(++seq_) + ",\"time\":" + jsonNumber(unix) +
                       ",\"session\":" + jsonNumber(w ? w->time().unscaledTime : 0.0) +
                       ",\"event\":" + jsonQuoted(name);
    for (const auto& [key, value] : params) line += "," + jsonQuoted(key) + ":" + jsonValue(value);
    line += "}";
    // Stored in memory first, so an event survives there even when the file cannot be written.
    events_.push_back(line);
    writeLine(line);
}

void AnalyticsService::setEventFile(std::string path) {
    eventFile_ = std::move(path);
    // A new path gets a new attempt, even if the previous file failed.
    fileFailed_ = false;
}

namespace {

// Appends one line to a regular file at path, never through a link and never to a pipe or a
// device; empty on success, else why not.
std::string appendLine(const std::string& path, const std::string& line) {
    // O_NONBLOCK makes opening a pipe that has no reader fail instead of hanging the game.
    // O_APPEND puts each write at the file's current end.
    int fd = ::open(path.c_str(),
                    O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                    0644);
    if (fd < 0)
        return errno == ELOOP ? "it is a symbolic link, which the game does not follow"
                              : std::strerror(errno);
    struct stat st {};
    std::string problem;
    // Checks the descriptor already open, so the file tested is the very one written to.
    if (fstat(fd, &st) != 0)
        problem = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        problem = "it is not a regular file";
    std::string text = line + '\n';
    // write() may take only part of the text: if 60 of 100 bytes go out, the next pass sends the
    // remaining 40 from offset 60. An interrupted call is retried, and a result of zero becomes a
    // problem so that the loop ends.
    for (std::size_t done = 0; problem.empty() && done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) problem = n < 0 ? std::strerror(errno) : "nothing was written";
        if (n > 0) done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return problem;
}

}  // namespace

void AnalyticsService::writeLine(const std::string& line) {
    if (eventFile_.empty() || fileFailed_) return;
    std::string problem = appendLine(eventFile_, line);
    if (problem.empty()) return;
    // One failure stops further attempts, so the log gets one message rather than one per event,
    // until setEventFile() or reset() clears the flag.
    fileFailed_ = true;
    logLine("analytics: cannot append events to " + eventFile_ + " (" + problem +
            "); keeping them in memory");
}

// Forgets the event file's path but leaves the file itself in place; numbering starts again at 1.
void AnalyticsService::reset() {
    initialised_ = false;
    requests_.clear();
    events_.clear();
    pending_.clear();
    answer_ = TrackingAuthorization::Authorized;
    lastAnswer_.reset();
    eventFile_.clear();
    fileFailed_ = false;
    seq_ = 0;
}

// ---- AnalyticsPump ----

AnalyticsPump::AnalyticsPump(World& world) : world_(world) {
    world_.addSystem(this);
}

AnalyticsPump::~AnalyticsPump() {
    world_.removeSystem(this);
    AnalyticsService::Instance().worldEnded(world_);
}

void AnalyticsPump::frameStart() {
    AnalyticsService::Instance().pump(world_);
}

}  // namespace furrow
