/*
 * Holds the chosen tractor and cargo level as two statics and publishes them as registry globals
 * that read and write those same statics, so both routes see one value.
 */
#include "game/state/global_script.h"

#include "engine/core/registry.h"

namespace furrow {

std::int32_t GlobalScript::selectedTractor = 0;
std::int32_t GlobalScript::selectedLevel = 0;

namespace {
// Both lambdas keep the raw pointer, so slot must outlive the registry entry; static members do.
Registry::Global selectionValue(std::int32_t* slot, const char* name) {
    return {[slot] { return Value(static_cast<std::int64_t>(*slot)); },
            [slot, name](const Value& v) { ValueTraits<std::int32_t>::from(v, *slot, name); }};
}
}  // namespace

void registerSelection(Registry& reg) {
    reg.addGlobal("selection.selectedTractor",
                  selectionValue(&GlobalScript::selectedTractor, "selectedTractor"));
    reg.addGlobal("selection.selectedLevel",
                  selectionValue(&GlobalScript::selectedLevel, "selectedLevel"));
}

}  // namespace furrow
