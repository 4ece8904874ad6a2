/*
 * Matches a contact's other object by tag; a destroyed object never matches.
 */
#include "engine/core/contact.h"

#include "engine/core/object.h"

namespace furrow {

bool touches(const Contact& contact, std::string_view tag) {
    const SceneObject* other = contact.other.get();
    return other && other->compareTag(tag);
}

}  // namespace furrow
