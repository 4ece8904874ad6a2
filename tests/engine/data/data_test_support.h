#pragma once
// Small component types and a throwaway assets folder for the scene-file tests.

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/registry.h"
#include "engine/data/diagnostic.h"

namespace furrow::test {

struct SoundAsset {
    static constexpr const char* kAssetKind = "audio";
};

struct Wave {
    int count = 1;
    float delaySeconds = 0.5f;
};

// A dial with a level; counts its wakes so tests can see whether a load woke it.
class Gauge : public Behaviour {
public:
    float level = 0.0f;
    int wakes = 0;
    int resets = 0;
    void awake() override { ++wakes; }
    void Reset() { ++resets; }
};

// One field of every kind, and operations of every argument kind.
class Switchboard : public Behaviour {
public:
    bool flag = false;
    int count = 7;
    float speed = 1.5f;
    std::string label = "default";
    glm::vec2 size{0.0f};
    glm::vec3 offset{0.0f};
    glm::vec4 tint{1.0f};
    Handle<SceneObject> target;
    Handle<Gauge> gauge;
    AssetRef<SoundAsset> horn;
    std::vector<int> steps;
    std::vector<Handle<SceneObject>> points;
    Wave wave;
    std::vector<Wave> waves;
    Event onPress;

    int presses = 0;
    int level = 0;
    std::string title;
    float volume = 0.0f;
    bool toggled = false;
    void Press() { ++presses; }
    void SetLevel(int l) { level = l; }
    void SetTitle(std::string t) { title = std::move(t); }
    void SetVolume(float v) { volume = v; }
    void Toggle(bool on) { toggled = on; }
};

// Needs child 1 of child 0 of its content, and a content at all.
class Panel : public Behaviour {
public:
    Handle<SceneObject> content;
};

// A lamp with a beam setting (an enum field), a ranged count, and a budget of 3 per scene.
enum class Beam { Off = 0, Low = 1, High = 2 };
class Beacon : public Behaviour {
public:
    Beam beam = Beam::Off;
    int flashes = 0;  // 0..100
    std::vector<Beam> pattern;
};

// Registers Transform and the types above (again: re-registering replaces), and an "audio"
// asset check that refuses files holding exactly "not a sound".
void registerTestTypes();

// A fresh folder holding assets/ with a project file (scenes listed by the tests, tags
// Untagged, Player, Crate) and an empty sounds/horn.wav; removed with the object.
class TempAssets {
public:
    TempAssets();
    ~TempAssets();
    TempAssets(const TempAssets&) = delete;
    TempAssets& operator=(const TempAssets&) = delete;

    const std::string& dir() const { return dir_; }
    // Writes text to dir()/relative (making folders) and returns the full path.
    std::string write(const std::string& relative, const std::string& text) const;
    std::string path(const std::string& relative) const { return dir_ + "/" + relative; }
    // Writes project.json listing these scenes (name, file) with the test tags.
    void writeProject(const std::vector<std::pair<std::string, std::string>>& scenes) const;

private:
    std::string root_;
    std::string dir_;
};

// {"format": "furrow-scene/1", "objects": [<objects>]}
std::string sceneText(const std::string& objects);
// {"format": "furrow-prefab/1", "root": <root>}
std::string prefabText(const std::string& root);

// Every diagnostic as text, one per line, for failure messages.
std::string listed(const Diagnostics& diagnostics);

}  // namespace furrow::test
