/*
 * Delivers a UI event to its scene bindings first and then to its code listeners, working on
 * copies of both lists.
 */
#include "engine/core/event.h"

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace furrow {

// Ids count up from 1 and are not handed out again after a removal.
int Event::addListener(std::function<void(const Value&)> listener) {
    int id = nextId_++;
    listeners_.push_back({id, std::move(listener)});
    return id;
}

void Event::removeListener(int id) {
    std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

void Event::removeAllListeners() {
    listeners_.clear();
}

void Event::invoke(const Value& eventValue) const {
    // Copies: a call may rebind or clear this event.
    auto bindings_ = bindings;
    auto listeners = listeners_;
    for (const EventBinding& b : bindings_) {
        Component* target = b.target.get();
        if (!target) continue;
        const OperationInfo* op = target->type() ? target->type()->operation(b.method) : nullptr;
        Value arg = b.arg;
        // A slider value of 0.5 reaches a method that takes an argument only if the binding fixes
        // none; a fixed 0.2 stays 0.2.
        if (op && op->arg != Kind::None && arg.isNone()) arg = eventValue;
        target->world().guard("UI event", target, [&] { callOperation(*target, b.method, arg); });
    }
    for (const Listener& l : listeners) {
        // Listeners have no target to supply a World, so the current one guards them.
        World* w = World::current();
        if (w)
            w->guard("UI event", nullptr, [&] { l.fn(eventValue); });
        else
            l.fn(eventValue);
    }
}

}  // namespace furrow
