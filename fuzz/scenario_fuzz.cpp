// Fuzz target: the scenario file reader, which checks a whole scenario (every key, every number's
// range, every expression's syntax) before anything runs. Any input is either a scenario or
// refused with ScenarioInvalid; nothing else may escape.
#include <cstddef>
#include <cstdint>

#include "app/scenario/scenario_file.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace furrow::scenario;
    try {
        ScenarioSpec spec = parseScenario(furrow::fuzz::asText(data, size), "fuzz.json");
        // What the parser accepted must sit within the bounds the runner relies on.
        for (const StepSpec& step : spec.steps)
            if (step.frames < 0 || step.frames > kMaxStepFrames || step.seconds < 0 ||
                step.seconds > kMaxStepSeconds)
                __builtin_trap();
        if (!(spec.frameSeconds >= kMinFrameSeconds && spec.frameSeconds <= kMaxFrameSeconds))
            __builtin_trap();
    } catch (const ScenarioInvalid&) {
    }
    return 0;
}
