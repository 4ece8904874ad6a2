// `furrow scenario --types`: what a scenario can name, as readable text.
#include <sstream>

#include "app/scenario/scenario.h"
#include "engine/core/registry.h"

namespace furrow {

namespace {

// Writes one type as a heading line and then indented lines for its fields, properties and
// operations, in the order the TypeInfo holds them. The stream is shared with the caller, so each
// line ends with its own newline.
void listType(std::ostringstream& out, const TypeInfo& t) {
    out << t.name << (t.isRecord ? "  (record)" : "  (component)")
        << (t.instance ? "  has Instance" : "") << "\n";
    for (const FieldInfo& f : t.fields)
        out << "    field     " << f.name << ": " << f.type.describe() << "\n";
    // A property with no setter gets the read-only mark; fields carry no such mark whatever they
    // are.
    for (const PropertyInfo& p : t.properties)
        out << "    property  " << p.name << ": " << p.type.describe()
            << (p.set ? "" : " (read-only)") << "\n";
    // Kind::None means the operation takes no argument, so the parentheses stay empty, as in
    // "Name()"; otherwise the kind's name stands between them.
    for (const OperationInfo& o : t.operations)
        out << "    operation " << o.name << "(" << (o.arg == Kind::None ? "" : kindName(o.arg))
            << ")\n";
}

}  // namespace

// Gathers the text in one stream: types and globals come from the registry as it stands at the
// time of the call, and the rest is fixed wording.
std::string typesListing() {
    std::ostringstream out;
    out << "Types (call \"Type.Operation\"; read Type.field)\n";
    for (const TypeInfo* t : registry().types()) listType(out, *t);
    out << "\nGlobals\n";
    for (const std::string& name : registry().globalNames()) {
        // The lookup by name can yield null, so the pointer is tested before its setter; a null
        // entry would be listed as read-only.
        const Registry::Global* g = registry().global(name);
        out << "    " << name << (g && g->set ? "" : " (read-only)") << "\n";
    }
    // This section is literal text and doesn't follow the registry, so a change to the expression
    // language has to be repeated here by hand. Adjacent literals join into one string, which is
    // why each carries its own newline.
    out << "\nExpression roots\n"
           "    Type                  its Instance, else the first active one in scene order\n"
           "    pref(\"key\")           a saved integer (0 when absent)\n"
           "    pref_float(\"key\")     a saved float (0 when absent)\n"
           "    find(\"name\")          the active object of that name or path, else null\n"
           "    tagged(\"tag\")         the active objects with that tag\n"
           "    scene                 the active scene's name\n"
           "    time, time_scale      game seconds so far; the time scale (settable)\n"
           "    orientation           \"landscape\" or \"portrait\"\n"
           "    log, urls             lines written to the game's log; URLs handed to the system\n"
           "    quit                  whether the game asked to quit\n"
           "    errors                what the engine's error boundary caught so far\n"
           "    ads, analytics        the requests made to those services (their globals)\n"
           "    a global's name       see Globals\n"
           "\nWalks\n"
           "    .field  [i]  .count  .child(i)  .component(\"Type\")\n"
           "    On a scene object: active, activeInHierarchy, name, tag, layer, path, position,\n"
           "    localPosition, rotation, localRotation, localScale, count; then the fields and\n"
           "    properties of its components in order, and their enabled flag.\n"
           "    On a vector: x, y, z, w.\n";
    return out.str();
}

}  // namespace furrow
