/*
 * Implements the scene tree: objects linked by parent and child pointers, the components they hold
 * and the transform each one carries. A Transform stores just its local pose; world values are
 * computed on every call by walking up the parents, and the world setters convert back through the
 * parent, so a moved parent carries its children along with no cache to refresh. Changes to active
 * flags, enabled flags and parents are stored here first, then passed to the World when the
 * effective state differs. Id tables let handles find objects and components again.
 */
#include "engine/core/object.h"

#include <algorithm>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace furrow {

// ---- the process-wide table of live things ----

namespace detail {

std::unordered_map<std::uint64_t, SceneObject*>& objectTable() {
    static std::unordered_map<std::uint64_t, SceneObject*> table;
    return table;
}
std::unordered_map<std::uint64_t, Component*>& componentTable() {
    static std::unordered_map<std::uint64_t, Component*> table;
    return table;
}

// Id 0 means none. An id that is not in the table also gives nullptr, so callers can keep an id
// instead of a pointer and test the result.
SceneObject* resolveObject(std::uint64_t id) {
    if (id == 0) return nullptr;
    auto& t = objectTable();
    auto it = t.find(id);
    return it == t.end() ? nullptr : it->second;
}

Component* resolveComponent(std::uint64_t id) {
    if (id == 0) return nullptr;
    auto& t = componentTable();
    auto it = t.find(id);
    return it == t.end() ? nullptr : it->second;
}

void throwNoneHandle(const char* what) {
    throw SceneError(errc::kNoneReference, std::string("a reference to a ") + what +
                                               " is none (never set, or destroyed)");
}

}  // namespace detail

void throwMissingComponent(const SceneObject& object, const std::string& typeName) {
    throw SceneError(errc::kMissingComponent, object.path() + " has no " + typeName + " component");
}

void throwMissingEntry(const Component& owner, std::string_view listName, int index,
                       std::size_t size) {
    throw SceneError(errc::kMissingEntry, owner.describe() + ": entry " + std::to_string(index) +
                                              " of " + std::string(listName) +
                                              " does not exist (it has " + std::to_string(size) +
                                              ")");
}

// ---- Component ----

Transform& Component::transform() const {
    // Needs an attached component: object_ is null until attachComponent sets it, so a component's
    // constructor cannot call this.
    return object_->transform();
}
World& Component::world() const {
    return object_->world();
}

std::string Component::typeName() const {
    // typeid sees the most derived class, so a type that was never registered still gets its own
    // C++ name as the fallback.
    return typeNameOf(type_, typeid(*this).name());
}

std::string Component::describe() const {
    return typeName() + " on " + (object_ ? object_->path() : std::string("(detached)"));
}

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Before awake has run, or under an inactive object, just the flag is stored, as the component
    // is not effectively on either way.
    if (!object_ || !awoken_ || !object_->activeInHierarchy()) return;
    if (enabled)
        world().enableComponent(*this);
    else
        world().disableComponent(*this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && object_ && object_->activeInHierarchy();
}

// ---- Transform ----

namespace {

glm::quat quatFromEuler(glm::vec3 degrees) {
    glm::vec3 r = glm::radians(degrees);
    // Applied z, then x, then y.
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

// Maps an angle to the range from 0 up to, but not including, 360: -90 becomes 270 and 725 becomes
// 5. Values within 0.0005 of a full turn become 0, so rounding noise such as -0.0001 does not read
// as 359.9999.
float wrapDegrees(float d) {
    d = std::fmod(d, 360.0f);
    if (d < 0) d += 360.0f;
    if (d >= 359.9995f) d = 0.0f;
    return d;
}

// Extracts in the same y, x, z order that quatFromEuler multiplies in. The angles describe the
// same rotation but may differ from those set: x comes back between -90 and 90 before wrapping, so
// (100, 0, 0) reads as about (80, 180, 180).
glm::vec3 eulerFromQuat(glm::quat q) {
    glm::mat4 m = glm::mat4_cast(q);
    float y, x, z;
    glm::extractEulerAngleYXZ(m, y, x, z);
    return {wrapDegrees(glm::degrees(x)), wrapDegrees(glm::degrees(y)),
            wrapDegrees(glm::degrees(z))};
}

}  // namespace

glm::vec3 Transform::localEulerAngles() const {
    return eulerFromQuat(localRotation_);
}
void Transform::setLocalEulerAngles(glm::vec3 degrees) {
    localRotation_ = quatFromEuler(degrees);
}

glm::mat4 Transform::localToWorld() const {
    // The rightmost factor applies first: scale, then rotation, then translation. With scale 2 and
    // position x = 10, local x = 1 lands at 12 in the parent's space.
    glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) *
                      glm::mat4_cast(localRotation_) * glm::scale(glm::mat4(1.0f), localScale_);
    SceneObject* p = object().parent();
    return p ? p->transform().localToWorld() * local : local;
}

glm::mat4 Transform::worldToLocal() const {
    return glm::inverse(localToWorld());
}

glm::vec3 Transform::position() const {
    SceneObject* p = object().parent();
    return p ? p->transform().transformPoint(localPosition_) : localPosition_;
}

glm::quat Transform::rotation() const {
    SceneObject* p = object().parent();
    // Normalizing at each level keeps rounding errors from building up in deep trees.
    return p ? glm::normalize(p->transform().rotation() * localRotation_) : localRotation_;
}

glm::vec3 Transform::eulerAngles() const {
    return eulerFromQuat(rotation());
}

// Multiplies scales axis by axis and ignores rotations between levels, so below a rotated parent
// with uneven scale the result is approximate.
glm::vec3 Transform::lossyScale() const {
    SceneObject* p = object().parent();
    return p ? p->transform().lossyScale() * localScale_ : localScale_;
}

void Transform::setPosition(glm::vec3 worldPosition) {
    SceneObject* p = object().parent();
    // The parent's full matrix is undone, scale included: under an unrotated parent at x = 10 with
    // scale 2, world x = 14 is stored as local x = 2.
    localPosition_ = p ? p->transform().inverseTransformPoint(worldPosition) : worldPosition;
}

void Transform::setRotation(glm::quat worldRotation) {
    SceneObject* p = object().parent();
    // World rotation is parent times local, so the parent's inverse goes on the left. With the
    // parent turned 90 degrees about y, a world turn of 120 is stored as 30.
    localRotation_ =
        glm::normalize(p ? glm::inverse(p->transform().rotation()) * worldRotation : worldRotation);
}

void Transform::setEulerAngles(glm::vec3 degrees) {
    setRotation(quatFromEuler(degrees));
}

void Transform::setPositionAndRotation(glm::vec3 worldPosition, glm::quat worldRotation) {
    setPosition(worldPosition);
    setRotation(worldRotation);
}

glm::vec3 Transform::forward() const {
    return rotation() * glm::vec3(0, 0, 1);
}
glm::vec3 Transform::right() const {
    return rotation() * glm::vec3(1, 0, 0);
}
glm::vec3 Transform::up() const {
    return rotation() * glm::vec3(0, 1, 0);
}

glm::vec3 Transform::transformPoint(glm::vec3 local) const {
    return glm::vec3(localToWorld() * glm::vec4(local, 1.0f));
}
glm::vec3 Transform::inverseTransformPoint(glm::vec3 world) const {
    return glm::vec3(worldToLocal() * glm::vec4(world, 1.0f));
}
// Uses rotation alone, so unlike transformPoint the result ignores position and scale and keeps
// the vector's length.
glm::vec3 Transform::transformDirection(glm::vec3 local) const {
    return rotation() * local;
}
glm::vec3 Transform::inverseTransformDirection(glm::vec3 world) const {
    return glm::inverse(rotation()) * world;
}

void Transform::translate(glm::vec3 delta, bool worldSpace) {
    // A local delta is turned but not scaled: (0, 0, 1) moves the object one world unit along
    // forward(), whatever its scale.
    setPosition(position() + (worldSpace ? delta : rotation() * delta));
}

void Transform::rotate(glm::vec3 eulerDegrees, bool worldSpace) {
    glm::quat q = quatFromEuler(eulerDegrees);
    // Multiplying on the left turns about the world axes, on the right about the object's own
    // axes.
    setRotation(worldSpace ? q * rotation() : rotation() * q);
}

void Transform::lookAt(glm::vec3 target, glm::vec3 worldUp) {
    glm::vec3 dir = target - position();
    // A target at this very position gives no direction to normalize, so the rotation stays as it
    // was.
    if (glm::length(dir) < 1e-6f) return;
    dir = glm::normalize(dir);
    glm::vec3 up = worldUp;
    // An up vector almost parallel to the view direction leaves the sideways axis undefined, as
    // when looking straight up with the default worldUp; z then stands in for it.
    if (std::fabs(glm::dot(dir, glm::normalize(up))) > 0.9999f) up = glm::vec3(0, 0, 1);
    // quatLookAtLH looks along +z, matching forward().
    setRotation(glm::quatLookAtLH(dir, up));
}

Transform* Transform::parent() const {
    SceneObject* p = object().parent();
    return p ? &p->transform() : nullptr;
}
int Transform::childCount() const {
    return object().childCount();
}
Transform& Transform::child(int index) const {
    return object().child(index).transform();
}

// ---- SceneObject ----

SceneObject::SceneObject(World& world, std::uint64_t id, std::string name)
    : world_(&world), id_(id), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

std::string SceneObject::path() const {
    std::string p = "/" + name_;
    // Prepends each ancestor in turn: "/C" becomes "/B/C", then "/A/B/C".
    for (SceneObject* o = parent_; o; o = o->parent_) p = "/" + o->name_ + p;
    return p;
}

void SceneObject::setTag(const std::string& tag) {
    if (!world_->isTagDeclared(tag))
        throw SceneError(errc::kUnknownTag,
                         path() + ": tag \"" + tag + "\" is not in the declared tag list");
    tag_ = tag;
}

void SceneObject::setLayer(int layer) {
    if (layer < 0 || layer > 31)
        throw SceneError(errc::kBadLayer,
                         path() + ": layer " + std::to_string(layer) + " is outside 0..31");
    layer_ = layer;
}

bool SceneObject::activeInHierarchy() const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (!o->active_) return false;
    return true;
}

void SceneObject::setActive(bool active) {
    if (active_ == active) return;
    bool parentActive = !parent_ || parent_->activeInHierarchy();
    active_ = active;
    // Under an inactive parent the effective state does not change, so storing the flag is enough.
    // The flag is set before the World is called, so code it runs already sees the new state.
    if (!parentActive || destroyPending_) return;
    if (active)
        world_->activateTree(*this);
    else
        world_->deactivateTree(*this);
}

SceneObject& SceneObject::root() {
    SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return *o;
}

SceneObject& SceneObject::child(int index) const {
    if (index < 0 || index >= childCount())
        throw SceneError(errc::kMissingChild, "child " + std::to_string(index) + " of " + path() +
                                                  " does not exist (it has " +
                                                  std::to_string(childCount()) + ")");
    return *children_[static_cast<std::size_t>(index)];
}

int SceneObject::siblingIndex() const {
    if (!parent_) {
        auto roots = world_->roots();
        auto it = std::find(roots.begin(), roots.end(), this);
        // A root that is not in the World's list reports index 0.
        return it == roots.end() ? 0 : static_cast<int>(it - roots.begin());
    }
    auto& sib = parent_->children_;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void SceneObject::setSiblingIndex(int index) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    auto it = std::find(sib.begin(), sib.end(), this);
    sib.erase(it);
    // Clamping comes after the erase, so the limit is the count without this object: of three
    // children, index 5 becomes 2, the last place.
    index = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + index, this);
}

bool SceneObject::isDescendantOf(const SceneObject& other) const {
    // Starts at the parent, so an object does not count as its own descendant; setParent tests
    // that case separately.
    for (const SceneObject* o = parent_; o; o = o->parent_)
        if (o == &other) return true;
    return false;
}

// All checks come before the first change, so a refused move leaves the tree untouched. The
// sequence after that matters: record pose and active state, unlink, link, restore the pose, then
// notify the World.
void SceneObject::setParent(SceneObject* parent, bool keepWorldPose) {
    if (parent == parent_) return;
    if (parent == this || (parent && parent->isDescendantOf(*this)))
        throw SceneError(errc::kTreeEdit,
                         path() + " cannot become a child of itself or of its own descendant");
    if (parent && &parent->world() != world_)
        throw SceneError(errc::kTreeEdit, path() + " cannot move into another world");
    // These must be read while the old parent is still linked, since world values are computed
    // through it.
    glm::vec3 pos = transform_->position();
    glm::quat rot = transform_->rotation();
    glm::vec3 scale = transform_->lossyScale();
    bool wasActive = activeInHierarchy();

    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::find(sib.begin(), sib.end(), this));
    } else {
        world_->removeRoot(*this);
    }
    // The World owns every object; moving only changes links.
    parent_ = parent;
    if (parent) {
        parent->children_.push_back(this);
        // The keep mark belongs to roots, so it is dropped on becoming a child and does not return
        // if the object later becomes a root again.
        keep_ = false;
        sceneSerial_ = parent->root().sceneSerial_;
    } else {
        world_->roots_.push_back(this);
        sceneSerial_ = world_->scenes().activeSceneSerial();
    }
    if (keepWorldPose) {
        transform_->setPosition(pos);
        transform_->setRotation(rot);
        glm::vec3 parentScale = parent ? parent->transform().lossyScale() : glm::vec3(1.0f);
        // Replaces near-zero parent scales by 1 to avoid dividing by zero. Otherwise a world scale
        // of 2 under a parent of scale 4 gives a local scale of 0.5.
        for (int i = 0; i < 3; ++i)
            if (std::fabs(parentScale[i]) < 1e-6f) parentScale[i] = 1.0f;
        transform_->setLocalScale(scale / parentScale);
    }
    // The object's own flag has not changed, but its ancestors have, so the World is told just
    // when the move switched the effective state.
    bool nowActive = activeInHierarchy();
    if (wasActive != nowActive) {
        if (nowActive)
            world_->activateTree(*this);
        else
            world_->deactivateTree(*this);
    }
}

// Takes the first live child matching each segment and does not go back: if the first "A" has no
// "B", a second "A" is not tried. Empty segments are skipped, so "A//B" equals "A/B" and an empty
// path returns this object.
SceneObject* SceneObject::findChild(std::string_view pathBelow) const {
    const SceneObject* at = this;
    while (!pathBelow.empty()) {
        auto slash = pathBelow.find('/');
        std::string_view seg = pathBelow.substr(0, slash);
        pathBelow =
            slash == std::string_view::npos ? std::string_view{} : pathBelow.substr(slash + 1);
        if (seg.empty()) continue;
        const SceneObject* next = nullptr;
        for (SceneObject* c : at->children_)
            if (!c->destroyPending_ && c->name_ == seg) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        at = next;
    }
    return const_cast<SceneObject*>(at);
}

Component& SceneObject::addComponent(const TypeInfo& type) {
    if (!type.create)
        throw SceneError(errc::kBadValue, path() + ": type " + type.name + " cannot be created");
    auto c = type.create();
    Component& ref = *c;
    attachComponent(std::move(c), &type);
    return ref;
}

void SceneObject::attachComponent(std::unique_ptr<Component> c, const TypeInfo* type) {
    c->object_ = this;
    c->type_ = type;
    c->id_ = world_->nextId();
    // Taken before the move, which empties c; the component itself stays at the same address.
    Component& ref = *c;
    components_.push_back(std::move(c));
    // Registration comes last, when the owner, type and id are set and the component is in the
    // list.
    world_->registerComponent(ref);
}

Component* SceneObject::getComponent(std::string_view typeName) const {
    for (auto& c : components_) {
        if (c->destroyPending_) continue;
        // Compares the exact registered name, so a derived type does not match its base's name as
        // it does in the template version, and unregistered types are passed over.
        if (c->type_ && c->type_->name == typeName) return c.get();
    }
    return nullptr;
}

}  // namespace furrow
