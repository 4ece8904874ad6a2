// Writing and reading the jam yard prefabs and plans.json with nlohmann-json.
#include "tools/jam/yard_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tools/jam/jam_errc.h"

namespace furrow::jam {

namespace {

using Json = nlohmann::ordered_json;

// The same tolerance serves for angles in degrees, and on writing it decides which numbers are
// printed as integers.
constexpr double kOnCell = 1e-4;  // how far off a cell centre a coordinate may be

// Objects and arrays from `inlineFrom` levels down (and any array of plain values) on one line.
void dump(std::string& out, const Json& j, int depth, int inlineFrom);

// An inlineFrom of 0 puts everything on one line, which suits values quoted in error messages.
std::string compact(const Json& j) {
    std::string out;
    dump(out, j, 0, 0);
    return out;
}

// Recursive writer: plain values go straight to nlohmann's own dump, which quotes and escapes
// them, while objects and arrays are laid out here.
void dump(std::string& out, const Json& j, int depth, int inlineFrom) {
    if (!j.is_structured()) {
        out += j.dump();
        return;
    }
    // Keeps an array such as [1, 0, -3] on one line even above the inlineFrom level. An array
    // holding an object or another array does not qualify.
    bool plainArray = j.is_array() && std::none_of(j.begin(), j.end(),
                                                   [](const Json& e) { return e.is_structured(); });
    bool inlined = depth >= inlineFrom || j.empty() || plainArray;
    const char* open = j.is_object() ? "{" : "[";
    const char* close = j.is_object() ? "}" : "]";
    // Two spaces a level: members are indented one level deeper than the bracket that closes them.
    std::string pad(static_cast<std::size_t>(2 * (depth + 1)), ' ');
    std::string endPad(static_cast<std::size_t>(2 * depth), ' ');
    out += open;
    bool first = true;
    // Writes one member with its separator: a comma before all but the first, then either a space
    // or a new indented line. key is null for array elements.
    auto item = [&](const std::string* key, const Json& value) {
        out += first ? "" : ",";
        out += inlined ? (first ? "" : " ") : "\n" + pad;
        if (key) out += Json(*key).dump() + ": ";
        // Once a container is on one line its contents must be too, so the limit drops to 0 for
        // everything below it.
        dump(out, value, depth + 1, inlined ? 0 : inlineFrom);
        first = false;
    };
    // Json is ordered_json, so members come out in the order they were added and the same data
    // gives the same text.
    if (j.is_object())
        for (auto it = j.begin(); it != j.end(); ++it) item(&it.key(), it.value());
    else
        for (const Json& e : j) item(nullptr, e);
    out += inlined ? "" : "\n" + endPad;
    out += close;
}

// Turns a value within the tolerance of a whole number into an integer, so -3.0 is written as -3
// and a tiny negative remainder as 0 instead of -0.0. A value such as 2.5 stays a fraction.
Json number(double v) {
    double rounded = std::round(v);
    if (std::abs(v - rounded) < kOnCell) return static_cast<long long>(rounded);
    return v;
}

// Pads to at least two digits: 7 gives "07", 50 gives "50" and 100 would give "100".
std::string twoDigits(int level) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", level);
    return buf;
}

// Builds the JSON Pointer that tells where an error lies. The key is added unescaped, so it must
// not contain "/" or "~".
std::string pointerTo(const std::string& base, const std::string& key) {
    return base + "/" + key;
}
std::string pointerTo(const std::string& base, std::size_t index) {
    return base + "/" + std::to_string(index);
}

std::string kindName(const Json& j) {
    if (j.is_null()) return "null";
    if (j.is_boolean()) return "true or false";
    if (j.is_number()) return "a number";
    if (j.is_string()) return "a text";
    if (j.is_array()) return "an array";
    return "an object";
}

// An empty result means the file could not be read. A file with no content is not such a failure:
// it gives an empty text, which the parser then reports as not JSON.
std::optional<std::string> readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return s.str();
}

// Parsing that collects errors instead of throwing; each check says where and what.
class Reader {
public:
    explicit Reader(std::string file) : file_(std::move(file)) {}

    // Collects everything found in one file; parseYard and parsePlans move it into their result
    // once the parsing is done.
    std::vector<FileError> errors;

    // Only records the error; the caller decides whether to go on, which is how one run can report
    // several faults.
    void fail(const char* code, const std::string& pointer, const std::string& message) {
        errors.push_back({code, file_, pointer, message});
    }

    std::optional<Json> parse(const std::string& text) {
        try {
            return Json::parse(text);
        } catch (const Json::parse_error& e) {
            fail(jam_errc::kParse, "", std::string("not JSON: ") + e.what());
            return std::nullopt;
        }
    }

    // The member `key` of `object`, of the kind `is` accepts; records what was missing or wrong.
    template <typename Is>
    const Json* member(const Json& object, const char* key, const std::string& pointer, Is is,
                       const char* expected) {
        auto it = object.find(key);
        if (it == object.end()) {
            fail(jam_errc::kMissingField, pointer,
                 std::string("needs \"") + key + "\": " + expected);
            return nullptr;
        }
        if (!is(*it)) {
            fail(jam_errc::kBadKind, pointerTo(pointer, key),
                 std::string("\"") + key + "\" expects " + expected + ", got " + kindName(*it));
            return nullptr;
        }
        // Points into the caller's document instead of copying, so it is valid only while that
        // document lives unchanged.
        return &*it;
    }

    // Must pass before anything else is read: it proves the top is an object and the file is of
    // the wanted format. A false result has its error already recorded.
    bool format(const Json& root, const char* wanted) {
        if (!root.is_object()) {
            fail(jam_errc::kBadKind, "", "expects an object at the top, got " + kindName(root));
            return false;
        }
        const Json* f = member(root, "format", "", isText, "a format text");
        if (!f) return false;
        if (f->get<std::string>() != wanted) {
            fail(jam_errc::kBadFormat, "/format",
                 "format \"" + f->get<std::string>() + "\", expected \"" + wanted + "\"");
            return false;
        }
        return true;
    }

    static bool isText(const Json& j) { return j.is_string(); }
    static bool isObject(const Json& j) { return j.is_object(); }
    static bool isArray(const Json& j) { return j.is_array(); }
    // Looks at how the number is written, so 3.0 is refused where 3 is accepted.
    static bool isInteger(const Json& j) { return j.is_number_integer(); }
    // quarterTurn and the position code index 0 to 2 and read doubles without further tests; this
    // check is what allows that.
    static bool isVector3(const Json& j) {
        return j.is_array() && j.size() == 3 &&
               std::all_of(j.begin(), j.end(), [](const Json& e) { return e.is_number(); });
    }

private:
    std::string file_;
};

// Forgives rounding noise in the file: 2.99995 gives 3, while 2.5 gives nothing.
std::optional<int> wholeNumber(double v) {
    double r = std::round(v);
    if (std::abs(v - r) > kOnCell) return std::nullopt;
    return static_cast<int>(r);
}

// A quarter turn about Y, as 0, 90, 180 or 270.
std::optional<int> quarterTurn(const Json& rotation) {
    double x = rotation[0].get<double>(), y = rotation[1].get<double>();
    double z = rotation[2].get<double>();
    // A turn about x or z would tip the piece over, so both must be zero within the tolerance.
    if (std::abs(x) > kOnCell || std::abs(z) > kOnCell) return std::nullopt;
    std::optional<int> yaw = wholeNumber(y);
    if (!yaw || *yaw % 90 != 0) return std::nullopt;
    // In C++ the remainder of a negative number is negative, hence the added 360: -90 gives -90,
    // then 270, and 270 stays. A yaw of 450 becomes 90.
    return ((*yaw % 360) + 360) % 360;
}

// Turns a parsed document into a Yard. Pieces are read one by one, with faults recorded in the
// shared Reader, and the layout as a whole is judged only when every piece was read without a
// fault.
class YardParser {
public:
    explicit YardParser(Reader& reader) : r_(reader) {}

    std::optional<Yard> parse(const Json& doc) {
        if (!r_.format(doc, kYardFormat)) return std::nullopt;
        const Json* root = r_.member(doc, "root", "", Reader::isObject, "the yard object");
        if (!root) return std::nullopt;
        const Json* kids =
            r_.member(*root, "children", "/root", Reader::isArray, "an array of pieces");
        if (!kids) return std::nullopt;
        Yard yard;
        // A bad piece is skipped and the loop goes on, so the faults of all the pieces are
        // reported together.
        for (std::size_t i = 0; i < kids->size(); ++i)
            piece((*kids)[i], pointerTo("/root/children", i), yard);
        // piece returns nothing, so the error list tells whether one was dropped. checkLayout must
        // not judge a yard with pieces missing.
        if (!r_.errors.empty()) return std::nullopt;
        // The layout is judged over the whole yard, so its problem is filed against the children
        // array and not against one piece.
        if (auto problem = checkLayout(yard)) {
            r_.fail(problem->code.c_str(), "/root/children", problem->message);
            return std::nullopt;
        }
        return yard;
    }

private:
    void piece(const Json& child, const std::string& at, Yard& yard) {
        if (!child.is_object()) {
            r_.fail(jam_errc::kBadKind, at, "expects a piece object, got " + kindName(child));
            return;
        }
        // All three members are looked up before any is tested, so a piece lacking two of them
        // gets both errors at once.
        const Json* prefab = r_.member(child, "prefab", at, Reader::isText, "a piece prefab");
        const Json* name = r_.member(child, "name", at, Reader::isText, "the piece's name");
        const Json* position =
            r_.member(child, "position", at, Reader::isVector3, "[x, 0, z] in world units");
        if (!prefab || !name || !position) return;
        std::optional<PieceKind> kind = pieceFromPrefab(prefab->get<std::string>());
        if (!kind) {
            r_.fail(jam_errc::kUnknownPrefab, pointerTo(at, "prefab"),
                    "\"" + prefab->get<std::string>() +
                        "\" is not a jam piece (prefabs/jam/tractor.json, trailer.json, "
                        "harvester.json, hay_bale.json or fence.json)");
            return;
        }
        std::string label = name->get<std::string>();
        // Only vehicles have their rotation and overrides read; an obstacle needs no more than its
        // cell.
        if (isVehicle(*kind))
            vehicle(child, at, *kind, label, *position, yard);
        else
            obstacle(at, *kind, label, *position, yard);
    }

    // Cell index from a world coordinate along one axis for a footprint of `length` cells.
    std::optional<int> firstCell(double world, int count, int length) {
        // Undoes worldX and worldZ, then steps back from the centre of the footprint to its first
        // cell. With 8 rows and cells of 2 units, z = 0 gives 3.5, and a length of 2 takes off
        // 0.5: first row 3. The result is not tested against the grid here.
        double centre = world / kCellSize + (count - 1) / 2.0;
        return wholeNumber(centre - (length - 1) / 2.0);
    }

    bool onFloor(const Json& position, const std::string& at) {
        if (std::abs(position[1].get<double>()) <= kOnCell) return true;
        r_.fail(jam_errc::kOffGrid, pointerTo(at, "position"),
                "y is " + position[1].dump() + "; pieces stand on the yard floor at y = 0");
        return false;
    }

    // The 2.5, 3.5 and 2 in this message are plain text, so they have to be changed by hand if the
    // grid or cell size changes.
    void offCells(const std::string& at, const Json& position) {
        r_.fail(jam_errc::kOffGrid, pointerTo(at, "position"),
                "position " + compact(position) +
                    " is not on the yard's cells (x = (c - 2.5) * 2, z = (r - 3.5) * 2, "
                    "a vehicle at the centre of its footprint)");
    }

    // An obstacle fills a single cell, hence the length of 1 on both axes.
    void obstacle(const std::string& at, PieceKind kind, const std::string& name,
                  const Json& position, Yard& yard) {
        if (!onFloor(position, at)) return;
        std::optional<int> c = firstCell(position[0].get<double>(), kColumns, 1);
        std::optional<int> r = firstCell(position[2].get<double>(), kRows, 1);
        if (!c || !r) return offCells(at, position);
        yard.obstacles.push_back({name, kind, {*c, *r}});
    }

    // Derives the axis and facing from the rotation, then the cells from the position, and adds
    // the vehicle only when every step succeeded. The rotation comes first because it decides
    // which coordinate is the lane.
    void vehicle(const Json& child, const std::string& at, PieceKind kind, const std::string& name,
                 const Json& position, Yard& yard) {
        const Json* rotation =
            r_.member(child, "rotation", at, Reader::isVector3, "[0, yaw, 0] in degrees");
        if (!rotation || !onFloor(position, at)) return;
        std::optional<int> yaw = quarterTurn(*rotation);
        if (!yaw) {
            r_.fail(jam_errc::kBadRotation, pointerTo(at, "rotation"),
                    "rotation " + compact(*rotation) +
                        " is not a quarter turn about Y (0, 90, 180 or 270)");
            return;
        }
        Vehicle v;
        v.name = name;
        v.kind = kind;
        // Yaw 0 and 180 stand along z, 90 and 270 along x; 0 and 90 face towards the growing
        // coordinate. So 270 means horizontal, facing lower x.
        v.axis = (*yaw == 0 || *yaw == 180) ? Axis::Vertical : Axis::Horizontal;
        v.facingPositive = *yaw == 0 || *yaw == 90;
        bool vertical = v.axis == Axis::Vertical;
        double x = position[0].get<double>(), z = position[2].get<double>();
        // The lane is the cell across the axis, always one wide; start is the lowest cell along
        // the axis, for which the vehicle's length matters.
        std::optional<int> lane = vertical ? firstCell(x, kColumns, 1) : firstCell(z, kRows, 1);
        std::optional<int> start =
            vertical ? firstCell(z, kRows, v.length()) : firstCell(x, kColumns, v.length());
        if (!lane || !start) return offCells(at, position);
        v.lane = *lane;
        v.start = *start;
        // Runs after the axis and facing are set, since it compares the override with them.
        if (!controlFields(child, at, v)) return;
        yard.vehicles.push_back(v);
    }

    // The PlayerControl override must say what the rotation says, or the game moves it wrongly.
    bool controlFields(const Json& child, const std::string& at, const Vehicle& v) {
        const Json* overrides =
            r_.member(child, "overrides", at, Reader::isArray, "the PlayerControl override");
        if (!overrides) return false;
        // The first PlayerControl override found decides the result; later ones are not looked at.
        // An override lacking its component or path key is passed over.
        for (std::size_t i = 0; i < overrides->size(); ++i) {
            const Json& o = (*overrides)[i];
            if (!o.is_object() || o.value("component", "") != "PlayerControl" ||
                o.value("path", "?") != "")
                continue;
            return fieldsMatch(o, pointerTo(pointerTo(at, "overrides"), i), v);
        }
        r_.fail(jam_errc::kMissingField, pointerTo(at, "overrides"),
                "no override {\"path\": \"\", \"component\": \"PlayerControl\"} for \"" + v.name +
                    "\"");
        return false;
    }

    bool fieldsMatch(const Json& o, const std::string& at, const Vehicle& v) {
        const Json* fields = r_.member(o, "fields", at, Reader::isObject, "the control fields");
        if (!fields) return false;
        bool horizontal = v.axis == Axis::Horizontal;
        struct Want {
            const char* key;
            bool value;
        };
        // What the flags must be for each yaw: 0 needs only up, 90 needs Horizontal and right, 180
        // needs none, and 270 needs Horizontal alone. yardText writes its fields by the same
        // rules, so the two must change together.
        const Want wants[] = {{"Horizontal", horizontal},
                              {"right", horizontal && v.facingPositive},
                              {"up", !horizontal && v.facingPositive}};
        std::string fat = pointerTo(at, "fields");
        for (const Want& w : wants) {
            const Json* got = r_.member(
                *fields, w.key, fat, [](const Json& j) { return j.is_boolean(); }, "true or false");
            if (!got) return false;
            if (got->get<bool>() == w.value) continue;
            // The found value is a boolean that differs from the wanted one, so the message can
            // print the opposite of w.value.
            r_.fail(jam_errc::kFieldsMismatch, pointerTo(fat, w.key),
                    std::string("\"") + w.key + "\" is " + (w.value ? "false" : "true") +
                        " but rotation " + std::to_string(v.yawDegrees()) + " needs " +
                        (w.value ? "true" : "false"));
            return false;
        }
        return true;
    }

    // Borrowed from parseYard, which creates the Reader first and takes the errors out of it after
    // parsing.
    Reader& r_;
};

// Adds a level to out only if the whole entry was read. A level cut short at a bad swipe would
// later look like a plan that does not clear its yard.
void parseLevel(Reader& r, const Json& entry, const std::string& at, PlansRead& out) {
    if (!entry.is_object()) {
        r.fail(jam_errc::kBadKind, at, "expects a level object, got " + kindName(entry));
        return;
    }
    const Json* level = r.member(entry, "level", at, Reader::isInteger, "a level number");
    const Json* swipes = r.member(entry, "swipes", at, Reader::isArray, "an array of swipes");
    const Json* minimal =
        r.member(entry, "minimalSwipes", at, Reader::isInteger, "a count of swipes");
    const Json* depth = r.member(entry, "depth", at, Reader::isInteger, "a count of rounds");
    const Json* vehicles = r.member(entry, "vehicles", at, Reader::isInteger, "a vehicle count");
    // Tested after all five lookups, so every missing or wrong member of the entry is reported
    // together.
    if (!level || !swipes || !minimal || !depth || !vehicles) return;
    LevelPlan plan;
    plan.level = level->get<int>();
    plan.minimalSwipes = minimal->get<int>();
    plan.depth = depth->get<int>();
    plan.vehicles = vehicles->get<int>();
    std::string sat = pointerTo(at, "swipes");
    for (std::size_t i = 0; i < swipes->size(); ++i) {
        const Json& s = (*swipes)[i];
        std::string here = pointerTo(sat, i);
        if (!s.is_object()) {
            r.fail(jam_errc::kBadKind, here, "expects {\"vehicle\", \"dir\"}, got " + kindName(s));
            return;
        }
        const Json* vehicle = r.member(s, "vehicle", here, Reader::isText, "a vehicle name");
        const Json* dir = r.member(s, "dir", here, Reader::isText, "up, down, left or right");
        if (!vehicle || !dir) return;
        // Directions are a fixed set and can be checked here; the vehicle name cannot, as the yard
        // is not known at this point, so replay checks it.
        std::optional<ScreenDir> d = screenDirFromName(dir->get<std::string>());
        if (!d) {
            r.fail(jam_errc::kBadDir, pointerTo(here, "dir"),
                   "\"" + dir->get<std::string>() + "\" is not up, down, left or right");
            return;
        }
        plan.swipes.push_back({vehicle->get<std::string>(), *d});
    }
    out.levels.push_back(std::move(plan));
}

}  // namespace

// Gives for example "yard_07.json: /root/children/2/prefab: <message> [jam.unknown-prefab]". An
// empty pointer, as for an unreadable file, is left out.
std::string FileError::text() const {
    std::string where = file + (pointer.empty() ? "" : ": " + pointer);
    return where + ": " + message + " [" + code + "]";
}

// Used for both writing and reading, so the two always agree on the name: level 7 is yard_07.json.
std::string yardFileName(int level) {
    return "yard_" + twoDigits(level) + ".json";
}
std::string yardObjectName(int level) {
    return "Yard" + twoDigits(level);
}

// These paths are both written to the yard files and matched on reading, so changing one makes
// existing files fail with an unknown prefab.
const char* piecePrefab(PieceKind kind) {
    switch (kind) {
        case PieceKind::Tractor:
            return "prefabs/jam/tractor.json";
        case PieceKind::Trailer:
            return "prefabs/jam/trailer.json";
        case PieceKind::Harvester:
            return "prefabs/jam/harvester.json";
        case PieceKind::HayBale:
            return "prefabs/jam/hay_bale.json";
        case PieceKind::Fence:
            return "prefabs/jam/fence.json";
    }
    return "";
}

std::optional<PieceKind> pieceFromPrefab(const std::string& prefab) {
    // The search goes through piecePrefab, so each path is spelled once, but a new kind must be
    // added to this list as well as to the switch or its files cannot be read back.
    for (PieceKind k : {PieceKind::Tractor, PieceKind::Trailer, PieceKind::Harvester,
                        PieceKind::HayBale, PieceKind::Fence})
        if (prefab == piecePrefab(k)) return k;
    return std::nullopt;
}

// Centres the grid on x = 0. With 6 columns and cells of 2 units, column 0 lies at -5 and column 5
// at 5. The column may be a fraction, as for the middle of a vehicle two cells long.
double worldX(double column) {
    return (column - (kColumns - 1) / 2.0) * kCellSize;
}
double worldZ(double row) {
    return (row - (kRows - 1) / 2.0) * kCellSize;
}

// The inverse of YardParser: what is written here must pass its checks, from whole-cell positions
// to the control flags.
std::string yardText(const Yard& yard, int level) {
    // Starting from an explicit array makes a yard without pieces write [] and not null, which the
    // reader would refuse.
    Json children = Json::array();
    for (const Vehicle& v : yard.vehicles) {
        // Middle of the footprint in cells: start 3 and length 2 give 3.5, which firstCell turns
        // back into 3.
        double centre = v.start + (v.length() - 1) / 2.0;
        bool vertical = v.axis == Axis::Vertical;
        double x = vertical ? worldX(v.lane) : worldX(centre);
        double z = vertical ? worldZ(centre) : worldZ(v.lane);
        Json fields = {{"Horizontal", !vertical},
                       {"right", !vertical && v.facingPositive},
                       {"up", vertical && v.facingPositive}};
        children.push_back(
            {{"prefab", piecePrefab(v.kind)},
             {"name", v.name},
             {"position", {number(x), 0, number(z)}},
             {"rotation", {0, v.yawDegrees(), 0}},
             {"overrides",
              Json::array({{{"path", ""}, {"component", "PlayerControl"}, {"fields", fields}}})}});
    }
    for (const Obstacle& o : yard.obstacles)
        children.push_back(
            {{"prefab", piecePrefab(o.kind)},
             {"name", o.name},
             {"position", {number(worldX(o.cell.column)), 0, number(worldZ(o.cell.row))}}});
    Json doc = {
        {"format", kYardFormat},
        {"root",
         {{"name", yardObjectName(level)}, {"position", {0, 0, 0}}, {"children", children}}}};
    std::string out;
    // The document, the root and the children list are spread over lines, while each piece, at
    // depth 3, takes a single line.
    dump(out, doc, 0, 3);
    return out + "\n";
}

// Swaps vehicle indices for names and axis steps for screen directions, so the stored plan does
// not depend on the order of pieces in the file. yard must be the one the plan was made for, as
// the indices refer to it.
LevelPlan levelPlan(int level, const Yard& yard, const ExitPlan& plan, int minimalSwipes) {
    LevelPlan out;
    out.level = level;
    out.minimalSwipes = minimalSwipes;
    out.depth = plan.depth;
    out.vehicles = static_cast<int>(yard.vehicles.size());
    for (const Swipe& s : plan.swipes) {
        const Vehicle& v = yard.vehicles[static_cast<std::size_t>(s.vehicle)];
        out.swipes.push_back({v.name, swipeDir(v, s.step)});
    }
    return out;
}

std::string plansText(const std::vector<LevelPlan>& plans) {
    Json levels = Json::array();
    for (const LevelPlan& p : plans) {
        Json swipes = Json::array();
        for (const PlannedSwipe& s : p.swipes)
            swipes.push_back({{"vehicle", s.vehicle}, {"dir", screenDirName(s.dir)}});
        levels.push_back({{"level", p.level},
                          {"swipes", swipes},
                          {"minimalSwipes", p.minimalSwipes},
                          {"depth", p.depth},
                          {"vehicles", p.vehicles}});
    }
    Json doc = {{"format", kPlansFormat}, {"levels", levels}};
    std::string out;
    // Levels lie at depth 2, so each one is a single line of plans.json.
    dump(out, doc, 0, 2);
    return out + "\n";
}

// Draws one character per cell: "." for free, "#" for an obstacle and letters for vehicles, with a
// capital at the nose.
std::string yardPicture(const Yard& yard) {
    std::vector<std::string> rows(kRows, std::string(kColumns, '.'));
    auto put = [&](Cell c, char ch) {
        // Cells outside the grid are skipped, because they would index past the strings.
        if (onGrid(c))
            rows[static_cast<std::size_t>(c.row)][static_cast<std::size_t>(c.column)] = ch;
    };
    for (const Obstacle& o : yard.obstacles) put(o.cell, '#');
    for (std::size_t v = 0; v < yard.vehicles.size(); ++v) {
        const Vehicle& vehicle = yard.vehicles[v];
        char letter = static_cast<char>('a' + v % 26);
        // Cells are counted from start, so a vehicle of length 3 has its nose at cell 2 when
        // facing the positive way and at cell 0 otherwise.
        int nose = vehicle.facingPositive ? vehicle.length() - 1 : 0;
        for (int i = 0; i < vehicle.length(); ++i)
            put(vehicle.cell(i), i == nose ? static_cast<char>(letter - 'a' + 'A') : letter);
    }
    std::string out;
    // The highest row is printed first, which puts row 0 on the bottom line.
    for (int r = kRows - 1; r >= 0; --r) out += rows[static_cast<std::size_t>(r)] + "\n";
    return out;
}

YardRead parseYard(const std::string& text, const std::string& file) {
    Reader reader(file);
    YardRead out;
    if (std::optional<Json> doc = reader.parse(text)) {
        YardParser parser(reader);
        out.yard = parser.parse(*doc);
    }
    // Moved out only after the parser has finished, since it records its faults in this same
    // Reader.
    out.errors = std::move(reader.errors);
    // Keeps the result to one of two forms: a yard without errors, or errors without a yard.
    // Callers rely on this when they test only the yard.
    if (!out.errors.empty()) out.yard.reset();
    return out;
}

YardRead readYardFile(const std::string& path) {
    std::optional<std::string> text = readText(path);
    if (!text) return {std::nullopt, {{jam_errc::kUnreadable, path, "", "cannot read the file"}}};
    return parseYard(*text, path);
}

// Unlike parseYard, this keeps the levels that were read well next to the errors of the others, so
// checkAssets can still check those.
PlansRead parsePlans(const std::string& text, const std::string& file) {
    Reader reader(file);
    PlansRead out;
    std::optional<Json> doc = reader.parse(text);
    if (doc && reader.format(*doc, kPlansFormat)) {
        if (const Json* levels =
                reader.member(*doc, "levels", "", Reader::isArray, "an array of levels"))
            for (std::size_t i = 0; i < levels->size(); ++i)
                parseLevel(reader, (*levels)[i], pointerTo("/levels", i), out);
    }
    out.errors = std::move(reader.errors);
    return out;
}

PlansRead readPlansFile(const std::string& path) {
    std::optional<std::string> text = readText(path);
    if (!text) return {{}, {{jam_errc::kUnreadable, path, "", "cannot read the file"}}};
    return parsePlans(*text, path);
}

}  // namespace furrow::jam
