/*
 * Runs and tears down a chain of nested coroutines, linked parent to child, by walking from the
 * outermost frame to the innermost, the one suspended on a wait.
 */
#include "engine/core/routine.h"

namespace furrow {

void Routine::SubRoutine::await_resume() {
    if (!child) return;
    if (caller) caller.promise().child = {};
    // The error lives in the child's promise, so it is taken out before destroy() frees that
    // frame.
    std::exception_ptr error = std::exchange(child.promise().error, nullptr);
    child.destroy();
    child = {};
    if (error) std::rethrow_exception(error);
}

Routine::promise_type& Routine::current() const {
    CoHandle leaf = h_;
    while (leaf.promise().child) leaf = leaf.promise().child;
    return leaf.promise();
}

void Routine::resume() {
    if (!h_ || h_.done()) return;
    CoHandle leaf = h_;
    while (leaf.promise().child) leaf = leaf.promise().child;
    leaf.resume();
    if (h_.promise().error) {
        auto e = h_.promise().error;
        h_.promise().error = nullptr;
        std::rethrow_exception(e);
    }
}

void Routine::reset() {
    while (h_) {
        CoHandle leaf = h_;
        while (leaf.promise().child) leaf = leaf.promise().child;
        if (leaf == h_) {
            h_.destroy();
            h_ = {};
        } else {
            // Unlinking the leaf first makes the next walk stop at its parent.
            leaf.promise().parent.promise().child = {};
            leaf.destroy();
        }
    }
}

}  // namespace furrow
