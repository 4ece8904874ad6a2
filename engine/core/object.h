#pragma once
// Scene objects, their transforms and components. A scene is a forest of scene objects; each has a
// name, a declared tag, a layer (0..31), an active flag, a transform and components. Objects and
// components are owned by the World; game code keeps Handles to them across frames.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/core/errors.h"
#include "engine/core/handle.h"

namespace furrow {

// Types describe themselves to the registry through a static bind(TypeBuilder<T>&) (registry.h).
template <class T>
class TypeBuilder;

class World;
class SceneObject;
class Transform;
struct TypeInfo;
struct Contact;

// Base of every component. Lifecycle hooks are called by the World, each inside the error
// boundary; see world.h for their order.
class Component {
public:
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    SceneObject& object() const { return *object_; }
    Transform& transform() const;
    World& world() const;
    std::uint64_t id() const { return id_; }
    // The registered type ("Slider", "MainMenuHandler"); nullptr for a type never registered.
    const TypeInfo* type() const { return type_; }
    std::string typeName() const;
    // "Slider on /Canvas/Panel", for messages.
    std::string describe() const;

    // Enabled flag: a disabled component gets no ticks (its routines go on, contacts still arrive).
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Components of the same object (forwarded to SceneObject for brevity in behaviours).
    template <class T>
    T* getComponent() const;
    template <class T>
    T& requireComponent() const;

    // Lifecycle, in the order the World runs them.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void fixedUpdate() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onGui() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onFocus(bool /*hasFocus*/) {}
    virtual void onTriggerEnter(const Contact& /*contact*/) {}
    virtual void onTriggerExit(const Contact& /*contact*/) {}
    virtual void onCollisionEnter(const Contact& /*contact*/) {}

    // Whether the World ticks this component (fixed, frame, late, GUI). Engine data components
    // (transform, render data) answer false so they cost nothing per frame.
    virtual bool wantsTicks() const { return true; }

protected:
    Component() = default;

private:
    friend class World;
    friend class SceneObject;
    SceneObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    std::uint64_t id_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // onEnable ran and onDisable has not yet
    bool destroyPending_ = false;
};

// Local pose relative to the parent; world pose computed through the parents.
class Transform final : public Component {
public:
    glm::vec3 localPosition() const { return localPosition_; }
    glm::quat localRotation() const { return localRotation_; }
    glm::vec3 localScale() const { return localScale_; }
    void setLocalPosition(glm::vec3 p) { localPosition_ = p; }
    void setLocalRotation(glm::quat q) { localRotation_ = glm::normalize(q); }
    void setLocalScale(glm::vec3 s) { localScale_ = s; }
    // Euler angles in degrees (applied z, then x, then y, as a vehicle or camera expects).
    glm::vec3 localEulerAngles() const;
    void setLocalEulerAngles(glm::vec3 degrees);

    glm::vec3 position() const;
    glm::quat rotation() const;
    glm::vec3 eulerAngles() const;
    glm::vec3 lossyScale() const;
    void setPosition(glm::vec3 worldPosition);
    void setRotation(glm::quat worldRotation);
    void setEulerAngles(glm::vec3 degrees);
    // Both at once, in world space.
    void setPositionAndRotation(glm::vec3 worldPosition, glm::quat worldRotation);

    glm::vec3 forward() const;  // +z
    glm::vec3 right() const;    // +x
    glm::vec3 up() const;       // +y
    glm::mat4 localToWorld() const;
    glm::mat4 worldToLocal() const;
    glm::vec3 transformPoint(glm::vec3 local) const;
    glm::vec3 inverseTransformPoint(glm::vec3 world) const;
    glm::vec3 transformDirection(glm::vec3 local) const;
    glm::vec3 inverseTransformDirection(glm::vec3 world) const;

    void translate(glm::vec3 delta, bool worldSpace = false);
    // Rotates by Euler degrees about the local axes (or world axes).
    void rotate(glm::vec3 eulerDegrees, bool worldSpace = false);
    // Turns so that forward points at target.
    void lookAt(glm::vec3 target, glm::vec3 worldUp = {0, 1, 0});

    // Hierarchy shortcuts (see SceneObject).
    Transform* parent() const;
    int childCount() const;
    Transform& child(int index) const;

    bool wantsTicks() const override { return false; }

private:
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
};

class SceneObject {
public:
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject();

    World& world() const { return *world_; }
    std::uint64_t id() const { return id_; }
    Handle<SceneObject> handle() const { return Handle<SceneObject>::fromId(id_); }

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    // "/Root/Child/Grandchild"
    std::string path() const;

    const std::string& tag() const { return tag_; }
    // Throws SceneError (scene.unknown-tag) for a tag not in the World's declared list.
    void setTag(const std::string& tag);
    bool compareTag(std::string_view tag) const { return tag_ == tag; }

    int layer() const { return layer_; }
    // Throws SceneError (scene.bad-layer) outside 0..31.
    void setLayer(int layer);

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    // Activating runs wake and enable beneath at once; deactivating runs disable and stops the
    // routines and delayed calls of every behaviour beneath.
    void setActive(bool active);

    // Marked objects (roots only) survive scene loads.
    bool keptAcrossLoads() const { return keep_; }
    // Destroyed in this frame (gone at its end).
    bool destroyPending() const { return destroyPending_; }
    // The load of the scene this object belongs to (kept objects keep their first).
    std::uint32_t sceneSerial() const { return sceneSerial_; }

    Transform& transform() const { return *transform_; }

    // Hierarchy. Children keep a stable order; index 0 is the first child.
    SceneObject* parent() const { return parent_; }
    SceneObject& root();
    int childCount() const { return static_cast<int>(children_.size()); }
    // Throws SceneError (scene.missing-child) naming this object, the index and the count.
    SceneObject& child(int index) const;
    const std::vector<SceneObject*>& children() const { return children_; }
    int siblingIndex() const;
    void setSiblingIndex(int index);
    // Re-parents (nullptr = a root of its scene). Keeps the world pose unless told otherwise.
    void setParent(SceneObject* parent, bool keepWorldPose = true);
    // Direct child of that name, or a path "A/B/C" below this object; nullptr when absent.
    SceneObject* findChild(std::string_view pathBelow) const;
    bool isDescendantOf(const SceneObject& other) const;

    // Components.
    template <class T>
    T& addComponent();
    Component& addComponent(const TypeInfo& type);
    template <class T>
    T* getComponent() const;
    // Throws SceneError (scene.missing-component) naming the object and the type.
    template <class T>
    T& requireComponent() const;
    template <class T>
    std::vector<T*> getComponents() const;
    // Components of this object and all objects beneath, in scene order.
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    Component* getComponent(std::string_view typeName) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class World;
    friend class Transform;
    SceneObject(World& world, std::uint64_t id, std::string name);
    void attachComponent(std::unique_ptr<Component> c, const TypeInfo* type);

    World* world_;
    std::uint64_t id_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool active_ = true;
    bool keep_ = false;
    bool destroyPending_ = false;
    bool live_ = false;  // woken once: activation now runs wake and enable
    std::uint32_t sceneSerial_ = 0;
    Transform* transform_ = nullptr;
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

// Reads an entry of a list that scene data fills; throws SceneError (scene.missing-entry) naming
// the owner, the list and the index when the entry is absent.
template <class List>
auto& entryOf(List& list, int index, const Component& owner, std::string_view listName);

// ---- templates ----

template <class T>
Handle<T>::Handle(T* target) : id_(target ? target->id() : 0) {}

// The registered type of a C++ class, or nullptr; and its name (or the fallback).
const TypeInfo* typeInfoOf(std::type_index type);
std::string typeNameOf(const TypeInfo* type, const char* fallback);

// The registered name of T, for messages.
template <class T>
std::string typeLabelOf() {
    return typeNameOf(typeInfoOf(typeid(T)), typeid(T).name());
}

template <class T>
T& SceneObject::addComponent() {
    auto owned = std::make_unique<T>();
    T& ref = *owned;
    attachComponent(std::move(owned), typeInfoOf(typeid(T)));
    return ref;
}

template <class T>
T* SceneObject::getComponent() const {
    for (auto& c : components_) {
        if (c->destroyPending_) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
}

[[noreturn]] void throwMissingComponent(const SceneObject& object, const std::string& typeName);

template <class T>
T& SceneObject::requireComponent() const {
    if (T* t = getComponent<T>()) return *t;
    throwMissingComponent(*this, typeLabelOf<T>());
}

template <class T>
std::vector<T*> SceneObject::getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyPending_) out.push_back(t);
    return out;
}

template <class T>
std::vector<T*> SceneObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy()) return out;
    for (T* t : getComponents<T>()) out.push_back(t);
    for (SceneObject* child : children_) {
        if (child->destroyPending_) continue;
        for (T* t : child->getComponentsInChildren<T>(includeInactive)) out.push_back(t);
    }
    return out;
}

template <class T>
T* Component::getComponent() const {
    return object_->getComponent<T>();
}
template <class T>
T& Component::requireComponent() const {
    return object_->requireComponent<T>();
}

[[noreturn]] void throwMissingEntry(const Component& owner, std::string_view listName, int index,
                                    std::size_t size);

template <class List>
auto& entryOf(List& list, int index, const Component& owner, std::string_view listName) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        throwMissingEntry(owner, listName, index, list.size());
    return list[static_cast<std::size_t>(index)];
}

}  // namespace furrow
