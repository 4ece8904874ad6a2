#pragma once
// UI events: scene bindings (a public method of a behaviour, by name, with at most one argument)
// and listeners added in code. Buttons, sliders and other widgets hold one Event per event kind.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/value.h"

namespace furrow {

struct EventBinding {
    Handle<Component> target;  // the behaviour whose method is called
    std::string method;        // a registered operation of the target's type
    Value arg;                 // the fixed argument; none = pass the event's own value (if the
                               // method takes one)
};

class Event {
public:
    std::vector<EventBinding> bindings;

    // A code listener; the id removes it.
    int addListener(std::function<void(const Value&)> listener);
    void removeListener(int id);
    void removeAllListeners();
    std::size_t listenerCount() const { return listeners_.size(); }

    // Calls every binding whose target is alive, then every listener, each inside the error
    // boundary of the target's World, so one failing call does not stop the others.
    void invoke(const Value& eventValue = {}) const;

private:
    struct Listener {
        int id;
        std::function<void(const Value&)> fn;
    };
    std::vector<Listener> listeners_;
    int nextId_ = 1;
};

}  // namespace furrow
