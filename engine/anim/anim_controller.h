#pragma once
// Animator controllers: the data an Animator plays, read from assets/anim/*.json (format in
// engine/anim/FORMAT.md). Bool parameters, named states of keyframed transform tracks with a
// length and a loop flag, timed events, and transitions driven by the parameters.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/registry.h"
#include "engine/data/diagnostic.h"

namespace furrow {

struct RawValue;

// Asset kind tag of controller files: fields of type AnimControllerRef hold a path under assets/.
struct AnimControllerAsset {
    static constexpr const char* kAssetKind = "anim";
};
using AnimControllerRef = AssetRef<AnimControllerAsset>;

// Stable codes of animation problems (file structure problems use the data_errc codes).
namespace anim_errc {
inline constexpr const char* kUnknownState = "anim.unknown-state";          // no state of that name
inline constexpr const char* kUnknownParameter = "anim.unknown-parameter";  // no such bool
inline constexpr const char* kMissingPath = "anim.missing-path";  // a track or bone finds no object
inline constexpr const char* kBadKeys = "anim.bad-keys";          // keys out of order or malformed
inline constexpr const char* kNoReceiver = "anim.no-receiver";    // an event nobody answers
}  // namespace anim_errc

inline constexpr const char* kAnimFormat = "furrow-anim/1";

enum class TrackProperty { Position, Rotation, Scale };

struct Keyframe {
    float time = 0.0f;  // seconds into the state
    glm::vec3 value{0.0f};
};

// One local transform channel of one object below the animator (path "" is the animator's own).
struct AnimTrack {
    std::string path;
    TrackProperty property = TrackProperty::Position;
    std::vector<Keyframe> keys;  // ascending times, at least one

    // The value at `time`: linear between keys, held before the first and after the last.
    glm::vec3 sample(float time) const;
};

// A method called on the animator's object's behaviours when the play head passes `time`.
struct AnimEvent {
    float time = 0.0f;
    std::string method;
};

struct AnimState {
    std::string name;
    float length = 0.0f;  // seconds; the last key's time unless the file says otherwise
    bool loop = false;
    float speed = 1.0f;
    std::vector<AnimTrack> tracks;
    std::vector<AnimEvent> events;
};

struct AnimCondition {
    std::string parameter;
    bool value = true;
};

// From a state (or any state) to another, when every condition holds and, with an exit time, once
// the state has played that fraction of its length.
struct AnimTransition {
    int from = -1;  // state index; -1 = any state (but never into the state already playing)
    int to = 0;
    std::vector<AnimCondition> conditions;
    std::optional<float> exitTime;  // normalised: 1 = the end of the state's first play
};

struct AnimatorController {
    std::string path;                                      // as referenced ("anim/gate.json")
    std::vector<std::pair<std::string, bool>> parameters;  // name and initial value, file order
    std::vector<AnimState> states;
    std::vector<AnimTransition> transitions;
    int defaultState = -1;  // -1 when there are no states
    Diagnostics problems;   // what was wrong in the file (the rest of it is still used)

    // Index of the state of that name, or -1.
    int stateIndex(std::string_view name) const;
    // Index of the parameter of that name, or -1.
    int parameterIndex(std::string_view name) const;
};

// Builds a controller from parsed JSON. Bad pieces (a track without keys, a transition to an
// unknown state) are reported in `problems` and left out; everything else is kept.
AnimatorController parseAnimatorController(const RawValue& json, const std::string& display);
// Reads a controller file; an unreadable or unparsable file gives an empty controller whose
// problems say why.
AnimatorController loadAnimatorController(const std::string& fullPath, const std::string& display);

}  // namespace furrow
