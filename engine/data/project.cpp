// Reading the project file.
#include "engine/data/project.h"

#include <algorithm>
#include <filesystem>

#include "engine/data/asset_path.h"
#include "engine/data/raw_value.h"

namespace furrow {

namespace {

namespace fs = std::filesystem;

// Reads the JSON project file into a Project: its tags, layer names and scene list. An unreadable
// file, a root that is not an object or a wrong format ends the reading; later problems are added
// to the project's diagnostics and reading goes on, so one run can report many. The reader writes
// straight into the Project it was given. readProjectFile() returns the result whatever happened,
// while loadProject() throws when no scene was listed.
constexpr const char* kProjectFormat = "furrow-project/1";

// Holds a reference to the caller's Project, which must outlive it. Scenes are appended, so read()
// is meant to run once for a fresh Project.
class ProjectReader {
public:
    explicit ProjectReader(Project& p) : p_(p) {}

    void read() {
        std::string display = displayPath(p_.file, p_.assetsDir);
        display_ = display;
        RawValue raw;
        Diagnostic error;
        if (!readJsonFile(p_.file, display, raw, error, p_.diagnostics)) {
            p_.diagnostics.push_back(std::move(error));
            return;
        }
        if (!raw.isObject()) return badKind(raw, "", "the project file", "a JSON object");
        if (!readFormat(raw)) return;
        // Set before the sections are read, so a project with bad tags or layers still counts as
        // readable.
        p_.readable = true;
        for (const auto& [key, value] : raw.members)
            if (key != "format" && key != "scenes" && key != "tags" && key != "layers")
                report(data_errc::kUnknownField, childPointer("", key),
                       "format, scenes, tags, layers", "\"" + key + "\"",
                       "key \"" + key + "\" is not known in a project file");
        readTags(raw.member("tags"));
        readLayers(raw.member("layers"));
        // Scenes come last on purpose of order: when the list ends up empty, readScenes() has just
        // pushed the reason, and summary() quotes the last diagnostic.
        readScenes(raw.member("scenes"));
        // Counts entries, not files that load: a scene whose file is missing stays in the list and
        // still makes the project usable.
        p_.usable = !p_.scenes.empty();
    }

private:
    // Line, column and object path keep their defaults, so text() locates these problems by JSON
    // pointer alone.
    void report(const char* code, std::string pointer, std::string expected, std::string found,
                std::string message) {
        Diagnostic d;
        d.code = code;
        d.file = display_;
        d.pointer = std::move(pointer);
        d.expected = std::move(expected);
        d.found = std::move(found);
        d.message = std::move(message);
        p_.diagnostics.push_back(std::move(d));
    }
    // Returns void, which lets callers report and leave in one step with "return badKind(...)".
    void badKind(const RawValue& v, const std::string& pointer, const std::string& what,
                 const std::string& expected) {
        report(data_errc::kBadKind, pointer, expected, v.describe(),
               what + " expects " + expected + ", got " + v.describe());
    }

    bool readFormat(const RawValue& raw) {
        const RawValue* format = raw.member("format");
        if (!format) {
            report(data_errc::kMissingField, "", "\"format\"", "none",
                   std::string("\"format\" is missing; a project file has \"") + kProjectFormat +
                       "\"");
            return false;
        }
        // The match is exact, so any other version string is refused as well.
        if (!format->isString() || format->text != kProjectFormat) {
            report(data_errc::kBadFormat, "/format", std::string("\"") + kProjectFormat + "\"",
                   format->describe(),
                   "\"format\" is " + format->describe() + ", not \"" + kProjectFormat + "\"");
            return false;
        }
        return true;
    }

    void readScenes(const RawValue* scenes) {
        if (!scenes) {
            report(data_errc::kMissingField, "", "\"scenes\"", "none",
                   "\"scenes\" (the build list) is missing");
            return;
        }
        if (!scenes->isArray())
            return badKind(*scenes, "/scenes", "\"scenes\"", "an array of {\"name\", \"file\"}");
        // A bad entry does not stop the loop; the others are still read and reported.
        for (std::size_t i = 0; i < scenes->items.size(); ++i)
            readScene(scenes->items[i], childPointer("/scenes", i));
        if (p_.scenes.empty())
            report(data_errc::kMissingField, "/scenes", "at least one scene", "none",
                   "the project lists no usable scene");
    }

    void readScene(const RawValue& s, const std::string& pointer) {
        if (!s.isObject()) return badKind(s, pointer, "a scene entry", "{\"name\", \"file\"}");
        for (const auto& [key, value] : s.members)
            if (key != "name" && key != "file")
                report(data_errc::kUnknownField, childPointer(pointer, key), "name, file",
                       "\"" + key + "\"", "key \"" + key + "\" is not known in a scene entry");
        const RawValue* name = s.member("name");
        const RawValue* file = s.member("file");
        // Stops at the first key that is missing or not a non-empty text. Past this loop both
        // pointers are non-null and both texts are filled, which the code below relies on.
        for (auto [key, v] : {std::pair{"name", name}, std::pair{"file", file}}) {
            if (!v) {
                report(data_errc::kMissingField, pointer, "\"" + std::string(key) + "\"", "none",
                       "the scene entry has no \"" + std::string(key) + "\"");
                return;
            }
            if (!v->isString() || v->text.empty())
                return badKind(*v, childPointer(pointer, key), "\"" + std::string(key) + "\"",
                               "a non-empty text");
        }
        // Names are compared exactly and the first entry with a name wins; a later one is reported
        // and left out of the list.
        bool taken = std::any_of(p_.scenes.begin(), p_.scenes.end(),
                                 [&](const SceneEntry& e) { return e.name == name->text; });
        if (taken) {
            report(data_errc::kDuplicateScene, childPointer(pointer, "name"), "a new scene name",
                   name->describe(), "scene " + name->describe() + " is listed twice");
            return;
        }
        // This path, made absolute and normalized as text with links left in place, is what the
        // list stores; the resolved one serves only for checks. An absolute file text would
        // replace the assets folder in the join, but resolveAssetPath() refuses it as outside and
        // the path is then cleared to "".
        fs::path path = fs::absolute(fs::path(p_.assetsDir) / file->text).lexically_normal();
        AssetPath resolved = resolveAssetPath(p_.assetsDir, file->text);
        std::string at = childPointer(pointer, "file");
        if (!resolved.ok()) {
            report(resolved.code.c_str(), at, "a scene file", file->describe(),
                   "scene " + name->describe() + ": file " + file->describe() + " " +
                       resolved.problem);
            // Kept in the list, unusable, so the build indices of the scenes after it stand.
            if (resolved.code == data_errc::kAssetOutside) path.clear();
        } else if (isPrefabFile(resolved.full)) {
            report(data_errc::kBadFormat, at, "a scene file (\"furrow-scene/1\")", "a prefab file",
                   "scene " + name->describe() + ": file " + file->describe() +
                       " is a prefab file; the scene list takes scene files");
        }
        p_.scenes.push_back({name->text, path.string()});
    }

    // Whether the file says it is a prefab ("format": "furrow-prefab/1").
    static bool isPrefabFile(const std::string& file) {
        RawValue raw;
        Diagnostic error;
        Diagnostics ignored;
        // A file that cannot be read as JSON counts as no prefab, and what was wrong with it is
        // dropped here, so this check adds no diagnostics of its own.
        if (!readJsonFile(file, file, raw, error, ignored)) return false;
        const RawValue* format = raw.member("format");
        return format && format->isString() && format->text == "furrow-prefab/1";
    }

    void readTags(const RawValue* tags) {
        // "Untagged" is at index 0 even when the file has no tags or a malformed list.
        p_.tags = {"Untagged"};
        if (!tags) return;
        if (!tags->isArray()) return badKind(*tags, "/tags", "\"tags\"", "an array of texts");
        for (std::size_t i = 0; i < tags->items.size(); ++i) {
            const RawValue& t = tags->items[i];
            if (!t.isString() || t.text.empty()) {
                badKind(t, childPointer("/tags", i), "a tag", "a non-empty text");
                continue;
            }
            // Repeats are skipped without a report: ["Player", "Untagged", "Player"] leaves
            // "Untagged", "Player".
            if (std::find(p_.tags.begin(), p_.tags.end(), t.text) == p_.tags.end())
                p_.tags.push_back(t.text);
        }
    }

    void readLayers(const RawValue* layers) {
        if (!layers) return;
        if (!layers->isObject())
            return badKind(*layers, "/layers", "\"layers\"", "an object {\"5\": \"UI\"}");
        for (const auto& [key, value] : layers->members) {
            std::string pointer = childPointer("/layers", key);
            // At most two digits reach std::stoi, so it cannot throw on text or overflow. "7"
            // gives 7 and "31" gives 31; "32" parses but fails the range test, and "-1", "100" or
            // "" become -1 and fail it too.
            bool digits =
                !key.empty() && key.size() <= 2 &&
                std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
            int index = digits ? std::stoi(key) : -1;
            if (index < 0 || index > 31) {
                report(data_errc::kBadLayer, pointer, "a layer number 0..31", "\"" + key + "\"",
                       "layer \"" + key + "\" is not a number in 0..31");
                continue;
            }
            if (!value.isString()) {
                badKind(value, pointer, "layer " + key, "a name");
                continue;
            }
            p_.layers[index] = value.text;
        }
    }

    Project& p_;
    std::string display_;
};

// Picks the one line that what() shows. The last diagnostic is the one that ended the reading or
// found the scene list empty; the first test keeps back() off an empty vector.
std::string summary(const Diagnostics& diagnostics) {
    if (diagnostics.empty()) return "the project file cannot be used";
    return diagnostics.back().text();
}

}  // namespace

// Compares names exactly, one by one. The reader stores only indices 0..31, so -1 cannot be
// mistaken for a layer.
int Project::layerIndex(std::string_view name) const {
    for (const auto& [index, n] : layers)
        if (n == name) return index;
    return -1;
}

// The base class is initialized before the member, so summary() reads the list before it is moved
// from.
ProjectError::ProjectError(Diagnostics diagnostics)
    : std::runtime_error(summary(diagnostics)), diagnostics_(std::move(diagnostics)) {}

Project readProjectFile(const std::string& file, const std::string& assetsDir) {
    Project p;
    p.assetsDir = assetsDir;
    p.file = file;
    // Set here as well because read() can return before it reaches readTags(), and the default tag
    // must be there even then.
    p.tags = {"Untagged"};
    ProjectReader(p).read();
    return p;
}

Project loadProject(const std::string& assetsDir) {
    Project p = readProjectFile((fs::path(assetsDir) / "project.json").string(), assetsDir);
    // Only an unusable project throws. Lesser problems, such as an unknown key, come back in the
    // returned project's diagnostics, so a caller who wants them shown has to look there.
    if (!p.usable) throw ProjectError(p.diagnostics);
    return p;
}

}  // namespace furrow
