#pragma once
// Handles to scene objects and components. A handle compares equal to none once its target has
// been destroyed (at the end of the frame of the destroy call); ids are never reused, so a stale
// handle can never reach another object. Behaviours keep handles, and turn them into references
// inside one call only.

#include <cstdint>
#include <functional>
#include <type_traits>

namespace furrow {

class SceneObject;
class Component;

namespace detail {
SceneObject* resolveObject(std::uint64_t id);
Component* resolveComponent(std::uint64_t id);
[[noreturn]] void throwNoneHandle(const char* what);
}  // namespace detail

struct NoneType {
    explicit constexpr NoneType(int) {}
};
// The value of an empty handle: `if (handle == none)`.
inline constexpr NoneType none{0};

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(NoneType) {}
    Handle(std::nullptr_t) {}
    Handle(T* target);
    Handle(T& target) : Handle(&target) {}
    // A handle to a derived component converts to a handle to its base.
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
    Handle(const Handle<U>& other) : id_(other.id()) {}

    // The target, or nullptr when none.
    T* get() const {
        if (id_ == 0) return nullptr;
        if constexpr (std::is_same_v<T, SceneObject>) {
            return detail::resolveObject(id_);
        } else {
            return static_cast<T*>(detail::resolveComponent(id_));
        }
    }
    // Throws SceneError (scene.none-reference) when none, so a missing reference never is UB.
    T* operator->() const {
        T* p = get();
        if (!p) detail::throwNoneHandle(kindName());
        return p;
    }
    T& operator*() const { return *operator->(); }

    bool alive() const { return get() != nullptr; }
    explicit operator bool() const { return alive(); }
    std::uint64_t id() const { return id_; }
    static Handle fromId(std::uint64_t id) {
        Handle h;
        h.id_ = id;
        return h;
    }

    friend bool operator==(const Handle& a, NoneType) { return !a.alive(); }
    friend bool operator==(const Handle& a, std::nullptr_t) { return !a.alive(); }
    // Two handles are equal when both are none or both reach the same live target.
    friend bool operator==(const Handle& a, const Handle& b) {
        bool la = a.alive(), lb = b.alive();
        if (!la || !lb) return la == lb;
        return a.id_ == b.id_;
    }

private:
    static const char* kindName() {
        if constexpr (std::is_same_v<T, SceneObject>) return "scene object";
        return "component";
    }
    std::uint64_t id_ = 0;
};

}  // namespace furrow
