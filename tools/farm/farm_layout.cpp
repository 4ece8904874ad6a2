// Reading farm_layout.json into the Layout.
#include "tools/farm/farm_layout.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace furrow::farm {

namespace {

using Json = nlohmann::json;

// Reads the farm's JSON layout into plain structs and stops at the first fault with a LayoutError
// that names the file, the place in it and what was expected. readLayoutFile() loads the text and
// parseLayout() walks the sections, handing each value to the small readers as a Node, which knows
// its own JSON pointer. Levels, cutscenes, traffic and farmhands refer to places or roads by name,
// so those two sections must be read before them.
std::string kindName(const Json& j) {
    if (j.is_null()) return "null";
    if (j.is_boolean()) return "true or false";
    if (j.is_number()) return "a number";
    if (j.is_string()) return "text";
    if (j.is_array()) return "an array";
    return "an object";
}

// One JSON value with where it sits, so every fault names its location.
class Node {
public:
    // The pointer is extended on each step down, so a Node can report its location without knowing
    // its parent.
    Node(const Json& j, std::string pointer, const std::string& file)
        : j_(j), pointer_(std::move(pointer)), file_(file) {}

    // Never returns, which lets the readers use it as a guard and go on as if the value were good.
    [[noreturn]] void fail(const std::string& what) const {
        throw LayoutError(file_, pointer_, what);
    }
    // A key holding null counts as present. On a value that is not an object the answer is false
    // rather than a fault.
    bool has(const char* key) const { return j_.is_object() && j_.contains(key); }
    bool isText() const { return j_.is_string(); }
    std::string dump() const { return j_.dump(); }
    // A missing key is reported at the object that should hold it, while a bad value is reported
    // at its own pointer, such as /levels/0/name.
    Node at(const char* key) const {
        if (!j_.is_object()) fail("expects an object, got " + kindName(j_));
        if (!j_.contains(key)) fail(std::string("needs \"") + key + "\"");
        return Node(j_.at(key), pointer_ + "/" + key, file_);
    }
    std::vector<Node> items() const {
        if (!j_.is_array()) fail("expects an array, got " + kindName(j_));
        std::vector<Node> out;
        for (std::size_t i = 0; i < j_.size(); ++i)
            out.emplace_back(j_[i], pointer_ + "/" + std::to_string(i), file_);
        return out;
    }
    // The JSON library keeps object keys sorted, so members come in alphabetical order and not in
    // the order of the file.
    std::vector<std::pair<std::string, Node>> members() const {
        if (!j_.is_object()) fail("expects an object, got " + kindName(j_));
        std::vector<std::pair<std::string, Node>> out;
        for (auto it = j_.begin(); it != j_.end(); ++it)
            out.emplace_back(it.key(), Node(it.value(), pointer_ + "/" + it.key(), file_));
        return out;
    }
    double number() const {
        if (!j_.is_number()) fail("expects a number, got " + kindName(j_));
        return j_.get<double>();
    }
    // Goes by how the number is written: 3 is accepted, but 3.0 is a floating number and fails.
    int integer() const {
        if (!j_.is_number_integer()) fail("expects a whole number, got " + kindName(j_));
        return j_.get<int>();
    }
    std::string text() const {
        if (!j_.is_string()) fail("expects text, got " + kindName(j_));
        return j_.get<std::string>();
    }
    bool flag() const {
        if (!j_.is_boolean()) fail("expects true or false, got " + kindName(j_));
        return j_.get<bool>();
    }
    // The count is checked first, at the array itself; an element of the wrong type then fails at
    // its own index, such as /size/1.
    std::vector<double> numbers(std::size_t count) const {
        std::vector<Node> n = items();
        if (n.size() != count)
            fail("expects " + std::to_string(count) + " numbers, got " + std::to_string(n.size()));
        std::vector<double> out;
        for (const Node& e : n) out.push_back(e.number());
        return out;
    }
    Vec2 vec2() const {
        std::vector<double> v = numbers(2);
        return {v[0], v[1]};
    }
    Vec3 vec3() const {
        std::vector<double> v = numbers(3);
        return {v[0], v[1], v[2]};
    }
    Place place() const {  // [x, z] or [x, z, yaw]
        std::vector<Node> n = items();
        if (n.size() != 2 && n.size() != 3) fail("expects [x, z] or [x, z, yaw]");
        // Without a third number the yaw is 0, so [3, 4] means the same as [3, 4, 0].
        return {{n[0].number(), n[1].number()}, n.size() == 3 ? n[2].number() : 0.0};
    }
    std::vector<Vec2> points() const {
        std::vector<Vec2> out;
        for (const Node& p : items()) out.push_back(p.vec2());
        if (out.size() < 2) fail("expects at least two points");
        return out;
    }

    // In this and the three getters below the fallback stands in only for an absent key. A key
    // that is present with the wrong type still fails, so a mistyped value is not hidden by a
    // default.
    double number(const char* key, double fallback) const {
        return has(key) ? at(key).number() : fallback;
    }
    int integer(const char* key, int fallback) const {
        return has(key) ? at(key).integer() : fallback;
    }
    std::string text(const char* key, const std::string& fallback) const {
        return has(key) ? at(key).text() : fallback;
    }
    bool flag(const char* key, bool fallback) const { return has(key) ? at(key).flag() : fallback; }
    const std::string& pointer() const { return pointer_; }

private:
    // The JSON value and the file name are borrowed, not copied. The parsed document and the name
    // must outlive every Node made from them, so no Node may be kept in the Layout.
    const Json& j_;
    std::string pointer_;
    const std::string& file_;
};

// Reports an unknown name at the node that uses it, where it has to be corrected, and not at the
// places section. It can find only places that have already been read into the layout.
void checkPlace(const Layout& layout, const Node& n, const std::string& name) {
    if (!name.empty() && !layout.places.count(name)) n.fail("names no place: \"" + name + "\"");
}

VehicleSpec vehicle(const Node& v) {
    VehicleSpec s;
    s.name = v.at("name").text();
    s.model = v.at("model").text();
    if (s.model != "tractor" && s.model != "jeep") v.at("model").fail("is tractor or jeep");
    s.paint = v.at("paint").text();
    // The roof takes the colour of the paint unless given its own, so the paint must be read
    // first.
    s.roof = v.text("roof", s.paint);
    // For the optional sizes the fallback is the value the spec was constructed with, so the
    // defaults live in the struct and not here.
    s.hoodLength = v.number("hoodLength", s.hoodLength);
    s.cabHeight = v.number("cabHeight", s.cabHeight);
    s.rearWheel = v.number("rearWheel", s.rearWheel);
    s.frontWheel = v.number("frontWheel", s.frontWheel);
    s.fenderHeight = v.number("fenderHeight", s.fenderHeight);
    s.children = v.integer("children", s.children);
    s.speed = v.at("speed").number();
    s.handling = v.at("handling").number();
    s.horsepower = v.at("horsepower").number();
    s.massKg = v.number("massKg", s.massKg);
    s.parked = v.at("parked").place();
    return s;
}

// A place given by name ("place") or inline ("at": [x, z] or [x, z, yaw]).
bool readPlace(const Layout& layout, const Node& n, Place& out) {
    // A name wins over inline coordinates when both are given. Returns false with the output
    // untouched when there is neither, which leaves it to the caller whether a position is
    // required.
    if (n.has("place")) {
        std::string name = n.at("place").text();
        checkPlace(layout, n, name);
        out = layout.places.at(name);
        return true;
    }
    if (n.has("at")) {
        out = n.at("at").place();
        return true;
    }
    return false;
}

// Here the value itself is either the name or the coordinates, with no "place" or "at" key around
// it.
Place startOf(const Layout& layout, const Node& n) {
    if (n.isText()) {
        std::string name = n.text();
        checkPlace(layout, n, name);
        return layout.places.at(name);
    }
    return n.place();
}

// A new kind must be added here before a layout can use it, and needs a branch in levelChild() if
// it has fields of its own.
const char* const kChildKinds[] = {"marker", "stage", "trigger", "trailer", "broken_tractor",
                                   "hint",   "shot",  "figure",  "prop",    "instance"};

LevelChild levelChild(const Layout& layout, const Node& c) {
    LevelChild child;
    child.name = c.at("name").text();
    child.kind = c.text("kind", child.kind);
    // The kind is optional, so the struct's default is checked against the list as well.
    if (std::find(std::begin(kChildKinds), std::end(kChildKinds), child.kind) ==
        std::end(kChildKinds))
        c.at("kind").fail("is not a level child kind: \"" + child.kind + "\"");
    child.placed = readPlace(layout, c, child.pose.place);
    child.pose.y = c.number("y", 0);
    child.snapTo = c.text("snapTo", "");
    // Snapping to something counts as having a position, even if the child has neither "place" nor
    // "at".
    if (!child.snapTo.empty()) child.placed = true;
    child.active = c.flag("active", true);
    child.minimap = c.flag("minimap", false);
    child.unloadMarker = c.flag("unloadMarker", false);
    // An unload marker always shows on the minimap, even when the file says "minimap": false, so
    // this must come after both flags are read.
    if (child.unloadMarker) child.minimap = true;
    // The fields of a kind are read only for that kind. A "box" on a marker, for example, is
    // neither checked nor stored.
    if (child.kind == "trigger") {
        child.tag = c.at("tag").text();
        child.box = c.at("box").vec3();
        // A size such as [4, 2, 0] is refused, as every side must be above 0.
        if (child.box.x <= 0 || child.box.y <= 0 || child.box.z <= 0)
            c.at("box").fail("expects a size above 0 on every axis");
        // Remembers whether the offset came from the file, since an explicit [0, 0, 0] could not
        // otherwise be told from one left out.
        child.boxAtGiven = c.has("boxAt");
        if (child.boxAtGiven) child.boxAt = c.at("boxAt").vec3();
        child.frame = c.flag("frame", false);
    }
    if (child.kind == "trailer") {
        child.hitch = c.flag("hitch", true);
        child.beacon = c.flag("beacon", true);
        child.ring = c.flag("ring", true);
    }
    if (child.kind == "shot") {
        child.from = c.at("from").vec3();
        child.to = c.at("to").vec3();
        child.look = c.at("look").vec3();
        child.seconds = c.number("seconds", child.seconds);
        child.fov = c.number("fov", child.fov);
        child.letterbox = c.flag("letterbox", false);
    }
    if (child.kind == "figure") {
        child.controller = c.text("controller", "");
        child.outfit = c.text("outfit", child.outfit);
        // The presence of walkTo is what makes the figure walk; walkSeconds is read either way and
        // does not start a walk by itself.
        child.walks = c.has("walkTo");
        if (child.walks) child.walkTo = c.at("walkTo").vec2();
        child.walkSeconds = c.number("walkSeconds", child.walkSeconds);
    }
    if (child.kind == "prop") child.model = c.at("model").text();
    if (child.kind == "instance") {
        child.prefab = c.at("prefab").text();
        // The overrides are kept as JSON text and not interpreted, so a fault inside them is not
        // noticed here.
        if (c.has("overrides")) child.overridesJson = c.at("overrides").dump();
    }
    // Children nest to any depth and follow the same rules at each level. The pointer grows along,
    // as in /levels/0/children/2/children/0.
    if (c.has("children"))
        for (const Node& g : c.at("children").items())
            child.children.push_back(levelChild(layout, g));
    return child;
}

// A step of the road is either a text naming a trigger or a point [x, z]; the type of the JSON
// value decides which.
RoadStep roadStep(const Node& n) {
    RoadStep step;
    if (n.isText())
        step.trigger = n.text();
    else
        step.at = n.vec2();
    return step;
}

Level level(const Layout& layout, const Node& l) {
    Level out;
    out.name = l.at("name").text();
    out.timeSeconds = l.integer("time", 0);
    out.start = startOf(layout, l.at("start"));
    // The children and objectives arrays must be there even when empty; only the time and the road
    // may be left out.
    for (const Node& c : l.at("children").items()) out.children.push_back(levelChild(layout, c));
    for (const Node& line : l.at("objectives").items()) out.objectives.push_back(line.text());
    if (l.has("road"))
        for (const Node& step : l.at("road").items()) out.road.push_back(roadStep(step));
    return out;
}

Shot shot(const Layout& layout, const Node& c) {
    Shot s;
    s.name = c.at("name").text();
    // A cutscene without a camera keeps only its name, and any cast it lists is not read.
    if (!c.has("camera")) return s;
    Node cam = c.at("camera");
    s.hasCamera = true;
    s.from = cam.at("from").vec3();
    s.to = cam.at("to").vec3();
    s.lookAt = cam.at("lookAt").vec3();
    s.seconds = cam.number("seconds", s.seconds);
    s.handOver = cam.at("handOver").text();
    s.skipShowsAd = cam.flag("skipShowsAd", false);
    if (c.has("cast"))
        for (const Node& g : c.at("cast").items()) s.cast.push_back(levelChild(layout, g));
    return s;
}

// Returns a pointer into the layout's own list, which stays valid only while no road is added.
// When two roads share a name the first one is found.
const Road* roadNamed(const Layout& layout, const std::string& name) {
    for (const Road& r : layout.roads)
        if (r.name == name) return &r;
    return nullptr;
}

Traffic traffic(const Layout& layout, const Node& t) {
    Traffic out;
    for (const Node& z : t.at("zones").items())
        out.zones.push_back({z.at("tag").text(), z.at("at").vec2(), z.at("size").vec2()});
    for (const Node& g : t.at("groups").items()) {
        TrafficGroup group;
        group.name = g.at("name").text();
        group.active = g.flag("active", false);
        for (const Node& l : g.at("loops").items()) {
            TrafficLoop loop;
            loop.road = l.at("road").text();
            const Road* road = roadNamed(layout, loop.road);
            if (!road) l.at("road").fail("names no road: \"" + loop.road + "\"");
            // The from and to of a loop are distances along a single straight leg, so a road with
            // a bend, meaning three or more points, is refused.
            if (road->points.size() != 2) l.at("road").fail("traffic runs on a road of one leg");
            loop.from = l.at("from").number();
            loop.to = l.at("to").number();
            // Equal distances are refused too, as the loop would have no length.
            if (loop.from >= loop.to) l.at("to").fail("expects a distance past \"from\"");
            loop.lane = l.number("lane", loop.lane);
            loop.speed = l.number("speed", loop.speed);
            for (const Node& c : l.at("cars").items())
                loop.cars.push_back(
                    {c.at("model").text(), c.at("paint").text(), c.number("at", 0)});
            group.loops.push_back(loop);
        }
        out.groups.push_back(group);
    }
    return out;
}

}  // namespace

// The message reads "file: pointer: what", with (root) for an empty pointer. The pointer member
// keeps the raw value, so code that compares it sees an empty text and not (root).
LayoutError::LayoutError(const std::string& file, const std::string& pointer,
                         const std::string& what)
    : std::runtime_error(file + ": " + (pointer.empty() ? std::string("(root)") : pointer) + ": " +
                         what),
      pointer(pointer) {}

// Looks a place up after parsing. The Layout does not know which file it came from, so the error
// carries the fixed word "layout" in place of a path.
const Place& Layout::place(const std::string& name) const {
    auto it = places.find(name);
    if (it == places.end()) throw LayoutError("layout", "/places", "no place \"" + name + "\"");
    return it->second;
}

Layout parseLayout(const std::string& text, const std::string& file) {
    // With exceptions switched off, broken JSON gives a discarded value, which the next line turns
    // into a LayoutError like any other fault.
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded()) throw LayoutError(file, "", "is not JSON");
    Node root(doc, "", file);
    // Checked before all else, so that a different kind of file is reported as such and not as one
    // lacking some section.
    if (root.at("format").text() != "furrow-farm-layout/1")
        root.at("format").fail("expects \"furrow-farm-layout/1\"");
    Layout out;
    // The seed is read as a signed number and then converted, so a negative one wraps round: -1
    // becomes the largest unsigned value.
    out.seed = static_cast<unsigned>(root.integer("seed", 1));
    for (auto& [name, m] : root.at("materials").members()) {
        MaterialSpec spec;
        spec.name = name;
        if (m.has("color")) {
            std::vector<Node> c = m.at("color").items();
            // Only the count and the type are checked; the numbers are stored as given, whatever
            // their range.
            if (c.size() != 3 && c.size() != 4) m.at("color").fail("expects 3 or 4 numbers");
            for (const Node& e : c) spec.color.push_back(e.number());
        } else {
            m.fail("needs \"color\"");
        }
        spec.shader = m.text("shader", spec.shader);
        spec.transparent = m.flag("transparent", false);
        out.materials.push_back(spec);
    }
    // Must stay ahead of the levels, cutscenes and farmhands below, which take copies of these
    // places as they are read.
    for (auto& [name, p] : root.at("places").members()) out.places[name] = p.place();
    out.groundSize = root.at("ground").at("size").vec2();
    // Traffic looks up its roads by name and needs their points, so the roads have to be complete
    // before it is read.
    for (const Node& r : root.at("roads").items()) {
        Road road;
        road.name = r.at("name").text();
        road.points = r.at("points").points();
        road.width = r.number("width", road.width);
        road.surface = r.text("surface", road.surface);
        if (road.surface != "asphalt" && road.surface != "gravel")
            r.at("surface").fail("is asphalt or gravel");
        out.roads.push_back(road);
    }
    // From here to the vehicles every section is required, so a farm with no pads still needs an
    // empty array. Defaults exist only for single fields, such as gravel for a pad or 20 between
    // the trees of a row.
    for (const Node& p : root.at("pads").items())
        out.pads.push_back({p.at("name").text(), p.at("centre").vec2(), p.at("size").vec2(),
                            p.text("surface", "gravel")});
    for (const Node& f : root.at("fields").items()) {
        Field field;
        field.name = f.at("name").text();
        field.centre = f.at("centre").vec2();
        field.size = f.at("size").vec2();
        field.crop = f.at("crop").text();
        field.rowsAlongX = f.flag("rowsAlongX", true);
        field.rowSpacing = f.number("rowSpacing", field.rowSpacing);
        out.fields.push_back(field);
    }
    for (const Node& b : root.at("buildings").items())
        out.buildings.push_back({b.at("name").text(), b.at("kind").text(), b.at("at").place()});
    for (const Node& f : root.at("fences").items())
        out.fences.push_back(
            {f.at("name").text(), f.at("points").points(), f.number("postSpacing", 6)});
    for (const Node& t : root.at("treeRows").items())
        out.treeRows.push_back({t.at("name").text(), t.at("from").vec2(), t.at("to").vec2(),
                                t.number("spacing", 20), t.text("kind", "oak")});
    for (const Node& t : root.at("treeClumps").items())
        out.treeClumps.push_back({t.at("name").text(), t.at("centre").vec2(),
                                  t.number("radius", 20), t.integer("count", 8),
                                  t.text("kind", "oak")});
    for (const Node& l : root.at("lamps").items()) out.lamps.push_back({l.place()});
    for (const Node& p : root.at("props").items())
        out.props.push_back({p.at("name").text(), p.at("kind").text(), p.at("at").place()});
    Node pond = root.at("pond");
    out.pond = {pond.at("centre").vec2(), pond.at("radius").number(), pond.integer("reeds", 10)};
    for (const Node& v : root.at("vehicles").items()) out.vehicles.push_back(vehicle(v));
    // The readers get the partly filled layout, so whatever they look up must have been stored
    // above.
    for (const Node& l : root.at("levels").items()) out.levels.push_back(level(out, l));
    for (const Node& c : root.at("cutscenes").items()) out.cutscenes.push_back(shot(out, c));
    // Traffic and farmhands are the only sections that may be missing, and each then keeps the
    // Layout's default.
    if (root.has("traffic")) out.traffic = traffic(out, root.at("traffic"));
    if (root.has("farmhands"))
        for (const Node& f : root.at("farmhands").items())
            out.farmhands.push_back(levelChild(out, f));
    out.jeepNotice = root.at("jeepNotice").text();
    return out;
}

Layout readLayoutFile(const std::string& path) {
    // Binary mode passes the bytes to the parser without translating line ends.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw LayoutError(path, "", "cannot be read");
    std::ostringstream s;
    s << in.rdbuf();
    // The path doubles as the file name in every fault the parser reports.
    return parseLayout(s.str(), path);
}

}  // namespace furrow::farm
