#pragma once
// Registers the UI module's types (Canvas, CanvasGroup, RectTransform, Image, Text, Button,
// Toggle, Slider, EventTrigger, KeyShortcut, the Rect record) with the registry, and the binding
// pieces several of them share.

#include <utility>

#include "engine/core/registry.h"

namespace furrow {

void registerUiTypes(Registry& registry);

// The component's enabled flag as the "enabled" property: scenes' bindings and scenarios switch
// widgets, graphics and canvases on and off through it.
template <class T>
void enabledProperty(TypeBuilder<T>& type) {
    type.property(
        "enabled", [](const T& c) { return c.enabled(); }, [](T& c, bool on) { c.setEnabled(on); });
}

// A field read and written through the widget's own accessors, so that scene files and scenario
// writes keep the widget's invariants (but raise no change notification).
template <class V, class T, class Get, class Set>
void accessorField(TypeBuilder<T>& type, const char* name, Get get, Set set) {
    FieldInfo f;
    f.name = name;
    f.type = ValueTraits<V>::type();
    f.get = [get](const void* self) {
        return ValueTraits<V>::to(get(*static_cast<const T*>(self)));
    };
    f.set = [set, name](void* self, const Value& v) {
        V x{};
        ValueTraits<V>::from(v, x, name);
        set(*static_cast<T*>(self), x);
    };
    type.info().fields.push_back(std::move(f));
}

}  // namespace furrow
