#pragma once
// Timed routines: C++20 coroutines owned by a behaviour. A routine runs up to its first wait inside
// the call that starts it, then continues after each wait, counted in scaled game time (or one
// frame). It ends with its behaviour's object (deactivated or destroyed) or when stopped by handle.
//
//   Routine Splash::LoadGamePlayScene() {
//       while (timer < loadingTime) { ...; co_await nextFrame(); }
//       co_await waitSeconds(1.5);
//   }

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace furrow {

enum class WaitKind { None, Frame, Seconds, Until };

class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double seconds = 0.0;
        std::function<bool()> until;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using CoHandle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(CoHandle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Routine() { reset(); }

    bool valid() const { return static_cast<bool>(h_); }
    bool done() const { return !h_ || h_.done(); }
    promise_type& promise() const { return h_.promise(); }
    // Runs the body up to its next wait (or its end). Rethrows what the body threw.
    void resume();
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }

private:
    CoHandle h_{};
};

// co_await waitSeconds(s): continue once s seconds of game time have passed (scaled).
struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::CoHandle h) const noexcept {
        h.promise().wait = WaitKind::Seconds;
        h.promise().seconds = seconds;
    }
    void await_resume() const noexcept {}
};
inline WaitSeconds waitSeconds(double seconds) { return {seconds}; }

// co_await nextFrame(): continue in the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::CoHandle h) const noexcept { h.promise().wait = WaitKind::Frame; }
    void await_resume() const noexcept {}
};
inline NextFrame nextFrame() { return {}; }

// co_await waitUntil(pred): continue in the first frame where pred() is true (checked each frame).
struct WaitUntil {
    std::function<bool()> predicate;
    bool await_ready() const { return predicate(); }
    void await_suspend(Routine::CoHandle h) {
        h.promise().wait = WaitKind::Until;
        h.promise().until = std::move(predicate);
    }
    void await_resume() const noexcept {}
};
inline WaitUntil waitUntil(std::function<bool()> predicate) { return {std::move(predicate)}; }

// Names one running routine of a behaviour; stopping a finished routine does nothing.
struct RoutineHandle {
    std::uint64_t ownerId = 0;
    std::uint64_t serial = 0;
    bool valid() const { return serial != 0; }
    friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;
};

}  // namespace furrow
