// Registration of Animator: scene fields, the properties scenarios read, and its operations.
#include "engine/anim/anim_types.h"

#include "engine/anim/animator.h"
#include "engine/core/registry.h"

namespace furrow {

namespace {

// Animator.SetTrue "GateTrigger" and Animator.SetFalse "GateTrigger": a scene binding or a
// scenario sets one bool parameter by name.
struct AnimatorOps {
    static void setTrue(Animator& a, const Value& name) { a.setBool(text(name), true); }
    static void setFalse(Animator& a, const Value& name) { a.setBool(text(name), false); }
    static void play(Animator& a, const Value& name) { a.play(text(name)); }
    static std::string text(const Value& v) {
        std::string s;
        ValueTraits<std::string>::from(v, s, "parameter");
        return s;
    }
};

// `.parameters.GateTrigger` reads one parameter: the parameters as a record of bools.
Value parametersOf(const Component& c) {
    ValueRecord record;
    for (const auto& [name, value] : static_cast<const Animator&>(c).parameters())
        record.emplace_back(name, Value(value));
    return record;
}

}  // namespace

void registerAnimTypes(Registry& reg) {
    auto b = reg.component<Animator>("Animator");
    b.field("controller", &Animator::controller)
        .field("speed", &Animator::speed)
        .field("ikPass", &Animator::ikPass)
        .field("headBone", &Animator::headBone)
        .field("leftHandBone", &Animator::leftHandBone)
        .field("rightHandBone", &Animator::rightHandBone)
        .property(
            "state", [](const Animator& a) { return a.currentState(); },
            [](Animator& a, const std::string& s) { a.play(s); })
        .property("stateTime", [](const Animator& a) { return a.stateTime(); })
        .property("normalizedTime", [](const Animator& a) { return a.normalizedTime(); });
    PropertyInfo params;
    params.name = "parameters";
    params.type = FieldType{Kind::Record};
    params.get = parametersOf;
    b.info().properties.push_back(std::move(params));
    for (auto [name, fn] :
         {std::pair{"SetTrue", &AnimatorOps::setTrue},
          std::pair{"SetFalse", &AnimatorOps::setFalse}, std::pair{"Play", &AnimatorOps::play}}) {
        b.info().operations.push_back({name, Kind::Text, [fn](Component& c, const Value& v) {
                                           fn(static_cast<Animator&>(c), v);
                                       }});
    }
}

}  // namespace furrow
