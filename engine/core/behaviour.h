#pragma once
// Behaviour: the base of the game's behaviours. A component with timed routines, delayed calls by
// method name, and short ways to reach the engine's time, scenes, input and log.

#include <string>
#include <string_view>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace furrow {

struct Time;
class SceneManager;
class Input;
class Screen;
class Platform;
class Random;

class Behaviour : public Component {
public:
    // Starts a routine; it runs up to its first wait (inside any sub-routine it awaits) before
    // this returns.
    RoutineHandle startRoutine(Routine routine);
    // Stops one routine (a finished or foreign handle does nothing).
    void stopRoutine(RoutineHandle handle);
    void stopAllRoutines();
    bool isRoutineRunning(RoutineHandle handle) const;

    // Calls the registered public method `method` of this behaviour after delaySeconds of game
    // time. The name is checked now: an unknown name is reported (object and name) and nothing is
    // queued.
    void invoke(std::string_view method, double delaySeconds);
    bool isInvoking(std::string_view method) const;
    void cancelInvoke();
    void cancelInvoke(std::string_view method);

    // Engine services, through the World that owns this behaviour.
    const Time& time() const;
    SceneManager& scenes() const;
    Input& input() const;
    Screen& screen() const;
    Platform& platform() const;
    Random& random() const;
};

}  // namespace furrow
