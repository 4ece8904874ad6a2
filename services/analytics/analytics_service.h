#pragma once
// The local analytics service: initialisation, the iOS tracking-authorization request and an event
// log appended to a file on this machine as JSON lines. Nothing leaves the machine. One instance
// per process (AnalyticsService::Instance()).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/core/value.h"
#include "engine/core/world.h"

namespace furrow {

// The four answers to a tracking-authorization request.
enum class TrackingAuthorization { NotDetermined, Restricted, Denied, Authorized };

// "notDetermined", "restricted", "denied", "authorized".
const char* trackingAuthorizationName(TrackingAuthorization answer);
std::optional<TrackingAuthorization> trackingAuthorizationFromName(std::string_view name);

// Receives the answer through one callback per answer.
class TrackingAuthorizationListener {
public:
    virtual ~TrackingAuthorizationListener() = default;
    virtual void onTrackingAuthorized() = 0;
    virtual void onTrackingDenied() = 0;
    virtual void onTrackingRestricted() = 0;
    virtual void onTrackingNotDetermined() = 0;
};

class AnalyticsService {
public:
    // The one instance of the process.
    static AnalyticsService& Instance();

    AnalyticsService(const AnalyticsService&) = delete;
    AnalyticsService& operator=(const AnalyticsService&) = delete;

    // Initialises the service (recorded as "init"; logs an "init" event). Calling again is
    // harmless.
    void initialise();
    bool isInitialised() const { return initialised_; }

    // Asks for tracking authorization (recorded as "request_tracking"). Only iOS has it: on iOS the
    // answer arrives later, on the main thread, in a frame of the current World; on any other
    // platform the request is logged as unavailable and never answered.
    void requestTrackingAuthorization(std::function<void(TrackingAuthorization)> onAnswer);
    // The same for a component that is its own listener; dropped if it is gone by the answer.
    template <class T>
    void requestTrackingAuthorization(T& listener);
    // What iOS answers (default authorized).
    void setTrackingAnswer(TrackingAuthorization answer) { answer_ = answer; }
    std::optional<TrackingAuthorization> lastAnswer() const { return lastAnswer_; }

    // Appends an event: {"seq": n, "time": unix seconds, "session": seconds since launch,
    // "event": name, ...params} as one JSON line. Kept in memory and, once a file is set, on disk.
    void logEvent(std::string_view name,
                  const std::vector<std::pair<std::string, Value>>& params = {});
    // The file events are appended to; "" keeps them in memory only (the default). A file that
    // cannot be written is logged once and events stay in memory.
    void setEventFile(std::string path);
    const std::string& eventFile() const { return eventFile_; }
    static constexpr const char* kDefaultFileName = "analytics.jsonl";
    // Every event line of this process since the last reset.
    const std::vector<std::string>& eventLines() const { return events_; }

    // Every request so far: "init", "request_tracking".
    const std::vector<std::string>& requests() const { return requests_; }

    // Delivers the answers due in world; an AnalyticsPump system runs it each frame.
    void pump(World& world);
    // Drops the unanswered requests of a World that ends.
    void worldEnded(const World& world);

    // Back to the start state (not initialised, no requests, events or answers; memory only).
    void reset();

private:
    struct Pending {
        const World* world = nullptr;
        std::int64_t requestFrame = 0;
        bool owned = false;
        Handle<Component> owner;
        std::function<void(TrackingAuthorization)> onAnswer;
    };

    AnalyticsService() = default;
    void request(bool owned, Handle<Component> owner,
                 std::function<void(TrackingAuthorization)> onAnswer);
    void writeLine(const std::string& line);

    bool initialised_ = false;
    std::vector<std::string> requests_;
    std::vector<std::string> events_;
    std::vector<Pending> pending_;
    TrackingAuthorization answer_ = TrackingAuthorization::Authorized;
    std::optional<TrackingAuthorization> lastAnswer_;
    std::string eventFile_;
    bool fileFailed_ = false;
    std::int64_t seq_ = 0;
};

// The per-World system that pumps the analytics service each frame.
class AnalyticsPump final : public WorldSystem {
public:
    explicit AnalyticsPump(World& world);
    ~AnalyticsPump() override;
    AnalyticsPump(const AnalyticsPump&) = delete;
    AnalyticsPump& operator=(const AnalyticsPump&) = delete;
    void frameStart() override;

private:
    World& world_;
};

// Calls the listener callback for one answer.
void tellListener(TrackingAuthorizationListener& listener, TrackingAuthorization answer);

template <class T>
void AnalyticsService::requestTrackingAuthorization(T& listener) {
    static_assert(
        std::is_base_of_v<Component, T> && std::is_base_of_v<TrackingAuthorizationListener, T>,
        "the listener is a component implementing TrackingAuthorizationListener");
    Handle<T> h(&listener);
    request(true, Handle<Component>(&listener), [h](TrackingAuthorization answer) {
        if (T* t = h.get()) tellListener(*t, answer);
    });
}

}  // namespace furrow
