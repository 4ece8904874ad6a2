#pragma once
// Timed routines: C++20 coroutines owned by a behaviour. A routine runs up to its first wait inside
// the call that starts it, then continues after each wait, counted in scaled game time (or one
// frame). It ends with its behaviour's object (deactivated or destroyed) or when stopped by handle.
//
//   Routine Splash::LoadGamePlayScene() {
//       while (timer < loadingTime) { ...; co_await nextFrame(); }
//       co_await waitSeconds(1.5);
//   }
//
// A routine may await another routine: `co_await PanToBarn();` runs PanToBarn inside the caller,
// at once up to its first wait, and the caller goes on in the same frame step in which PanToBarn
// ends. Sub-routines nest to any depth; the caller's chain is one routine to the World: stopping
// the caller, or its owner's end, ends every routine in the chain (innermost first). An exception
// a sub-routine lets out comes out of the caller's co_await; uncaught, it reaches the routine error
// boundary and ends the chain.
//
//   Routine Intro::Play() {
//       co_await PanToBarn();     // a Routine method of this behaviour
//       co_await waitSeconds(0.5);
//       co_await ShowTitle();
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
    struct promise_type;
    using CoHandle = std::coroutine_handle<promise_type>;

    struct promise_type {
        // The wait this routine is suspended on (None while it runs or awaits a sub-routine).
        WaitKind wait = WaitKind::None;
        double seconds = 0.0;
        std::function<bool()> until;
        std::exception_ptr error;
        CoHandle child;   // the sub-routine this one awaits now; its frame is owned by the chain
        CoHandle parent;  // the routine awaiting this one, resumed the moment this one ends

        // Ending hands control straight to the awaiting routine, in the same frame step.
        struct FinalStep {
            bool await_ready() const noexcept { return false; }
            std::coroutine_handle<> await_suspend(CoHandle h) const noexcept {
                if (CoHandle up = h.promise().parent) return up;
                return std::noop_coroutine();
            }
            void await_resume() const noexcept {}
        };

        Routine get_return_object() { return Routine(CoHandle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalStep final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };

    // What `co_await routine` waits on: the sub-routine runs inside the awaiting one.
    struct SubRoutine {
        CoHandle child;
        CoHandle caller;
        bool await_ready() const noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(CoHandle awaiting) noexcept {
            caller = awaiting;
            child.promise().parent = awaiting;
            awaiting.promise().child = child;
            return child;
        }
        // The sub-routine has ended: its frame goes now; what it threw goes on in the caller.
        void await_resume();
    };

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
    // The outermost routine's promise.
    promise_type& promise() const { return h_.promise(); }
    // The promise of the innermost routine of the chain: the one whose wait is pending.
    promise_type& current() const;
    // Runs the chain up to its next wait (or its end). Rethrows what the outermost body threw.
    void resume();
    // Destroys the chain's frames, the innermost first (its locals may refer to its caller's).
    void reset();

    // Awaiting hands the routine over to the caller's chain: await a routine call's result or
    // std::move a Routine variable; the variable is empty afterwards.
    SubRoutine operator co_await() && noexcept { return {std::exchange(h_, {}), {}}; }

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
inline WaitSeconds waitSeconds(double seconds) {
    return {seconds};
}

// co_await nextFrame(): continue in the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::CoHandle h) const noexcept { h.promise().wait = WaitKind::Frame; }
    void await_resume() const noexcept {}
};
inline NextFrame nextFrame() {
    return {};
}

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
inline WaitUntil waitUntil(std::function<bool()> predicate) {
    return {std::move(predicate)};
}

// Names one running routine of a behaviour; stopping a finished routine does nothing.
struct RoutineHandle {
    std::uint64_t ownerId = 0;
    std::uint64_t serial = 0;
    bool valid() const { return serial != 0; }
    friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;
};

}  // namespace furrow
