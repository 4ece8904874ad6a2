// The process-wide table of scenario hooks.
#include "app/scenario/hooks.h"

namespace furrow {

ScenarioHooks& scenarioHooks() {
    static ScenarioHooks hooks;
    return hooks;
}

}  // namespace furrow
