#pragma once
// Typed errors of the engine. Scene errors are thrown where a behaviour reaches for scene data that
// is not there; the error boundary around every engine callback catches, logs and goes on.

#include <stdexcept>
#include <string>

namespace furrow {

// Stable codes: tests assert on these, never on the wording.
namespace errc {
inline constexpr const char* kMissingChild = "scene.missing-child";
inline constexpr const char* kMissingComponent = "scene.missing-component";
inline constexpr const char* kMissingEntry = "scene.missing-entry";
inline constexpr const char* kNoneReference = "scene.none-reference";
inline constexpr const char* kUnknownTag = "scene.unknown-tag";
inline constexpr const char* kBadLayer = "scene.bad-layer";
inline constexpr const char* kUnknownMethod = "scene.unknown-method";
inline constexpr const char* kBadArgument = "scene.bad-argument";
inline constexpr const char* kUnknownScene = "scene.unknown-scene";
inline constexpr const char* kBadValue = "scene.bad-value";
inline constexpr const char* kTreeEdit = "scene.tree-edit";
}  // namespace errc

class SceneError : public std::runtime_error {
public:
    // code: one of errc; message: what was missing and where, ready to show.
    SceneError(std::string code, const std::string& message)
        : std::runtime_error(message), code_(std::move(code)) {}
    const std::string& code() const { return code_; }

private:
    std::string code_;
};

}  // namespace furrow
