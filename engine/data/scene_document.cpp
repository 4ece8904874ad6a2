// Reading scene and prefab files into a SceneDocument: structure checks, prefab expansion (with
// cycle detection) and overrides. Field values stay raw; the builder gives them meaning.
#include "engine/data/scene_document.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <map>

#include "engine/data/asset_path.h"

namespace furrow {

namespace {

namespace fs = std::filesystem;

// Both strings are compared whole, so a different number after the slash is refused like any other
// unknown format. The top file may have either one; an instanced file must have the prefab one.
constexpr const char* kSceneFormat = "furrow-scene/1";
constexpr const char* kPrefabFormat = "furrow-prefab/1";
// Prefabs that instance each other many times over can multiply; past these limits the rest of
// the file is left out rather than let it eat the machine. The game's largest scene (the jam yard)
// has about 7,700 objects, 8,900 components and 9 levels.
constexpr std::size_t kMaxNodes = 1'000'000;
// Counts the components an object has already accepted, so malformed entries do not use up this
// limit, though they do use up the document-wide one below.
constexpr std::size_t kMaxComponentsPerObject = 64;
constexpr std::size_t kMaxComponents = 200'000;
// Object levels in all, counted through every prefab instanced: deeper trees are left out.
constexpr int kMaxObjectDepth = 64;
// Positions, rotations (degrees) and scales: a farm is a few kilometres across.
constexpr double kMaxTransformValue = 1e6;

// The key lists serve only to report unknown keys: such a key is named in a diagnostic and the
// rest of the object is still read. "prefab" is absent here because its presence sends the entry
// to readInstance.
const std::initializer_list<const char*> kObjectKeys = {
    "name", "tag", "layer", "active", "position", "rotation", "scale", "components", "children"};
// "components" is absent, so an instance that lists it gets an unknown-key report; an instance
// changes its prefab's components through "overrides".
const std::initializer_list<const char*> kInstanceKeys = {
    "prefab",   "name",     "tag",   "layer",     "active",
    "position", "rotation", "scale", "overrides", "children"};
const std::initializer_list<const char*> kOverrideKeys = {"path", "active", "component", "fields"};

std::string joinKeys(std::initializer_list<const char*> keys) {
    std::string out;
    for (const char* k : keys) out += (out.empty() ? "" : ", ") + std::string(k);
    return out;
}

// Reduces different spellings of one file, such as "a/../b.json" and "b.json", to the same text,
// so that the prefab cache and the cycle check can compare strings. The weak form accepts paths
// that do not exist, and if it yields nothing the path is used as given.
std::string fileKey(const fs::path& p) {
    std::error_code ec;
    fs::path c = fs::weakly_canonical(fs::absolute(p, ec), ec);
    return (c.empty() ? p : c).generic_string();
}

// Cached result of loading one prefab file. A default entry means "tried and unusable"; missing
// separates a path that did not resolve from a file that was found but is broken, because the two
// are reported differently on later uses.
struct PrefabFile {
    bool ok = false;
    bool missing = false;
    int file = -1;
    const RawValue* root = nullptr;  // into the document's sources
};

// Expands one file recursively into the document's flat node list. readObject handles a plain
// entry or passes it to readInstance, which reads the prefab's root through readObject again and
// then lays the instance's settings, overrides and extra children over it. File, pointer, parent
// and scope travel as arguments, while depth, the open prefab chain and the running totals are
// members because they span all the files being expanded. One Reader serves one document.
class Reader {
public:
    Reader(SceneDocument& doc, std::string assetsDir)
        : doc_(doc), assetsDir_(std::move(assetsDir)) {}

    // The document counts as usable once its format is recognised, even if "objects" or "root"
    // then turns out to be missing or broken. An unreadable file or unreadable format returns
    // before that point.
    void readTopFile(const std::string& path) {
        int file = addFile(path);
        const RawValue* source = readSource(path, file);
        if (!source) return;
        const RawValue& raw = *source;
        const std::string* format = readFormat(raw, file);
        if (!format) return;
        doc_.usable = true;
        if (*format == kSceneFormat) {
            // Scope 0 has to exist before any object is read, because fields store the scope's
            // index. A scene leaves it as pushed; a prefab fills it in once its root node is
            // known.
            doc_.scopes.push_back({});
            checkKeys(raw, {"format", "objects"}, file, "", -1);
            const RawValue* objects = require(raw, "objects", file, "", -1, "the scene's objects");
            if (objects) readObjects(*objects, "/objects", file, -1, 0);
        } else if (*format == kPrefabFormat) {
            doc_.prefab = true;
            doc_.scopes.push_back({});
            checkKeys(raw, {"format", "root"}, file, "", -1);
            const RawValue* root = require(raw, "root", file, "", -1, "the prefab's root object");
            if (!root) return;
            // The top file is part of the chain too, so a prefab that instances itself somewhere
            // below its own root is caught at the first instance rather than expanded once more.
            chain_.push_back(fileKey(path));
            int node = readObject(*root, "/root", file, -1, 0);
            chain_.pop_back();
            // If the root was rejected, the scope keeps its initial value and the document has no
            // nodes to refer to.
            if (node >= 0) doc_.scopes[0] = {node, doc_.nodes[node].name};
        } else {
            report(data_errc::kBadFormat, {file, "/format"}, -1,
                   std::string("\"") + kSceneFormat + "\" or \"" + kPrefabFormat + "\"",
                   "\"" + *format + "\"",
                   "\"format\" is \"" + *format + "\"; a scene file has \"" + kSceneFormat +
                       "\" and a prefab file \"" + kPrefabFormat + "\"");
            doc_.usable = false;
        }
    }

private:
    // ---- reporting ----

    void report(const char* code, const Origin& at, int node, std::string expected,
                std::string found, std::string message) {
        // Fills in the file name and object path at the moment of the report. A problem inside a
        // prefab is therefore shown under the root name from the prefab file, since the instance's
        // own "name" is applied only after the prefab has been read.
        Diagnostic d;
        d.code = code;
        d.file = doc_.files[static_cast<std::size_t>(at.file)];
        d.pointer = at.pointer;
        d.objectPath = node >= 0 ? doc_.objectPath(node) : "";
        d.expected = std::move(expected);
        d.found = std::move(found);
        d.message = std::move(message);
        doc_.diagnostics.push_back(std::move(d));
    }

    void badKind(const RawValue& v, const Origin& at, int node, const std::string& what,
                 const std::string& expected) {
        report(data_errc::kBadKind, at, node, expected, v.describe(),
               what + " expects " + expected + ", got " + v.describe());
    }

    // A missing key has no pointer of its own, so the report points at the object that should
    // contain it. The node passed in is the nearest object that already exists, or -1.
    const RawValue* require(const RawValue& obj, const char* key, int file,
                            const std::string& pointer, int node, const std::string& what) {
        const RawValue* v = obj.member(key);
        if (!v)
            report(data_errc::kMissingField, {file, pointer}, node, "\"" + std::string(key) + "\"",
                   "none", "\"" + std::string(key) + "\" (" + what + ") is missing");
        return v;
    }

    void checkKeys(const RawValue& obj, std::initializer_list<const char*> known, int file,
                   const std::string& pointer, int node) {
        for (const auto& [key, value] : obj.members) {
            // The capture gives the key a new name because C++17 does not let a lambda capture a
            // structured binding directly.
            bool ok = std::any_of(known.begin(), known.end(),
                                  [&name = key](const char* k) { return name == k; });
            if (!ok)
                report(data_errc::kUnknownField, {file, childPointer(pointer, key)}, node,
                       "one of " + joinKeys(known), "\"" + key + "\"",
                       "key \"" + key + "\" is not known here (expected one of " + joinKeys(known) +
                           ")");
        }
    }

    // The returned pointer refers to text inside raw, so it lasts as long as the parsed source
    // does. Null means the problem has already been reported.
    const std::string* readFormat(const RawValue& raw, int file) {
        if (!raw.isObject()) {
            badKind(raw, {file, ""}, -1, "the file", "a JSON object with \"format\"");
            return nullptr;
        }
        const RawValue* format = require(raw, "format", file, "", -1, "what kind of file this is");
        if (!format) return nullptr;
        if (!format->isString()) {
            badKind(*format, {file, "/format"}, -1, "\"format\"", "a text");
            return nullptr;
        }
        return &format->text;
    }

    // ---- files ----

    int addFile(const fs::path& path) {
        // Runs before the file is opened, so that a read failure can already be reported under the
        // file's display name. The index stays taken even if reading fails.
        doc_.files.push_back(displayPath(path.string(), assetsDir_));
        return static_cast<int>(doc_.files.size()) - 1;
    }

    // Reads a file's JSON into the document's sources, which field values point into; nullptr
    // when it cannot be read (reported).
    const RawValue* readSource(const std::string& path, int file) {
        // Each parsed file lives in its own heap allocation: field values and prefab roots point
        // into it, and those pointers must survive the growth of the sources vector when further
        // prefabs are loaded.
        auto raw = std::make_unique<RawValue>();
        Diagnostic error;
        if (!readJsonFile(path, doc_.files[static_cast<std::size_t>(file)], *raw, error,
                          doc_.diagnostics)) {
            doc_.diagnostics.push_back(std::move(error));
            return nullptr;
        }
        doc_.sources.push_back(std::move(raw));
        return doc_.sources.back().get();
    }

    // The prefab file at `relative` (to assets/), read once per document; nullptr when it cannot
    // be used (the reason is reported).
    const PrefabFile* loadPrefab(const std::string& relative, const Origin& at, int parent) {
        // The cache is keyed by canonical file, not by the text of the reference, so two spellings
        // share one entry. When resolving fails, a plain join still gives a key under which the
        // failure is remembered.
        AssetPath resolved = resolveAssetPath(assetsDir_, relative);
        fs::path full = resolved.ok() ? fs::path(resolved.full) : fs::path(assetsDir_) / relative;
        std::string key = fileKey(full);
        // The entry is inserted as "not ok" before anything is read, so each early return below
        // leaves a remembered failure. A std::map keeps its elements in place, so the returned
        // pointer stays valid while nested prefabs add more entries.
        auto [it, fresh] = prefabs_.try_emplace(key);
        PrefabFile& pf = it->second;
        if (!fresh) {
            // A path that did not resolve is reported at each instance, since each reference needs
            // correcting. A file that was found but is broken was reported on first use, and later
            // instances of it are skipped silently.
            if (pf.missing) reportMissingPrefab(relative, resolved, at, parent);
            return pf.ok ? &pf : nullptr;
        }
        if (!resolved.ok()) {
            pf.missing = true;
            reportMissingPrefab(relative, resolved, at, parent);
            return nullptr;
        }
        pf.file = addFile(full);
        const RawValue* source = readSource(full.string(), pf.file);
        if (!source) return nullptr;
        const RawValue& raw = *source;
        const std::string* format = readFormat(raw, pf.file);
        if (!format) return nullptr;
        // A scene file cannot be instanced: it has a list of objects where an instance needs a
        // single root.
        if (*format != kPrefabFormat) {
            report(data_errc::kBadFormat, {pf.file, "/format"}, -1,
                   std::string("\"") + kPrefabFormat + "\"", "\"" + *format + "\"",
                   "\"" + relative + "\" is instanced as a prefab, but its \"format\" is \"" +
                       *format + "\"");
            return nullptr;
        }
        checkKeys(raw, {"format", "root"}, pf.file, "", -1);
        const RawValue* root = require(raw, "root", pf.file, "", -1, "the prefab's root object");
        if (!root) return nullptr;
        pf.root = root;
        pf.ok = true;
        return &pf;
    }

    void reportMissingPrefab(const std::string& relative, const AssetPath& resolved,
                             const Origin& at, int parent) {
        // Only a path leading outside assets keeps its own code; whatever else stopped the path
        // from resolving is reported as a missing prefab.
        const char* code = resolved.code == data_errc::kAssetOutside ? data_errc::kAssetOutside
                                                                     : data_errc::kMissingPrefab;
        report(code, at, parent, "a prefab file under assets/", "\"" + relative + "\"",
               "prefab \"" + relative + "\" " + resolved.problem);
    }

    // ---- objects ----

    int addNode(std::string name, int parent, Origin origin) {
        // Nodes refer to each other by index because the vector moves them as it grows. A parent
        // is added before its children, so a parent's index is always lower than its child's, and
        // a node is listed either under its parent or among the roots.
        NodeSpec n;
        n.name = std::move(name);
        n.parent = parent;
        n.origin = std::move(origin);
        int index = static_cast<int>(doc_.nodes.size());
        doc_.nodes.push_back(std::move(n));
        if (parent >= 0)
            doc_.nodes[static_cast<std::size_t>(parent)].children.push_back(index);
        else
            doc_.roots.push_back(index);
        return index;
    }

    // The reference is valid only until the next addNode. Code that reads children or expands a
    // prefab must keep the index and call this again afterwards, as readInstance does.
    NodeSpec& node(int index) { return doc_.nodes[static_cast<std::size_t>(index)]; }

    void readObjects(const RawValue& list, const std::string& pointer, int file, int parent,
                     int scope) {
        if (!list.isArray()) {
            badKind(list, {file, pointer}, parent, "the object list", "an array of objects");
            return;
        }
        // A rejected entry leaves no gap in the child list. If entry 0 is broken and entry 1 is
        // fine, the object from entry 1 becomes the first child and is the one that "[0]" finds
        // later.
        for (std::size_t i = 0; i < list.items.size(); ++i)
            readObject(list.items[i], childPointer(pointer, i), file, parent, scope);
    }

    // Returns the new node's index, or -1 when the entry was left out, which has then been
    // reported unless a size or depth limit was already reported before. The limits are tested
    // before the prefab branch, so they also hold for instances.
    int readObject(const RawValue& raw, const std::string& pointer, int file, int parent,
                   int scope) {
        if (doc_.nodes.size() >= kMaxNodes) {
            // The flag limits this to one diagnostic; otherwise each further entry of a huge
            // expansion would add its own.
            if (!tooLarge_)
                report(data_errc::kTooLarge, {file, pointer}, parent,
                       "at most " + std::to_string(kMaxNodes) + " objects", "more",
                       "the scene expands to more than " + std::to_string(kMaxNodes) +
                           " objects; the rest are left out");
            tooLarge_ = true;
            return -1;
        }
        if (!raw.isObject()) {
            badKind(raw, {file, pointer}, parent, "an object entry",
                    "an object {\"name\": ...} or a prefab instance {\"prefab\": ...}");
            return -1;
        }
        // Roots are read at depth 0, so depths 0 to 63 give the 64 permitted levels. A prefab's
        // root takes the level of the instance that names it, so instancing alone adds no level.
        if (depth_ >= kMaxObjectDepth) {
            if (!tooDeep_)
                report(data_errc::kTooLarge, {file, pointer}, parent,
                       "at most " + std::to_string(kMaxObjectDepth) + " levels of objects",
                       "deeper",
                       "objects nest deeper than " + std::to_string(kMaxObjectDepth) +
                           " levels (counting through every prefab); the deeper ones are left out");
            tooDeep_ = true;
            return -1;
        }
        if (raw.member("prefab")) return readInstance(raw, pointer, file, parent, scope);
        const RawValue* name = require(raw, "name", file, pointer, parent, "the object's name");
        if (!name) return -1;
        if (!name->isString()) {
            badKind(*name, {file, childPointer(pointer, "name")}, parent, "\"name\"", "a text");
            return -1;
        }
        // The node is added before its components and children are read because they need its
        // index; this also puts a parent ahead of its whole subtree in the node list.
        int n = addNode(name->text, parent, {file, pointer});
        readSettings(raw, n, file, pointer);
        if (const RawValue* comps = raw.member("components"))
            readComponents(*comps, childPointer(pointer, "components"), file, n, scope);
        if (const RawValue* kids = raw.member("children"))
            readChildren(*kids, pointer, file, n, scope);
        checkKeys(raw, kObjectKeys, file, pointer, n);
        return n;
    }

    // The children of node n, one level deeper.
    void readChildren(const RawValue& kids, const std::string& pointer, int file, int n,
                      int scope) {
        // Depth counts nested "children" lists only, so it has to be restored here before the next
        // sibling's subtree is read.
        ++depth_;
        readObjects(kids, childPointer(pointer, "children"), file, n, scope);
        --depth_;
    }

    // An instance gets no node of its own: the prefab's root becomes the object, and the instance
    // entry only changes it. The steps below run from the prefab's values to the instance's, so
    // the instance wins.
    int readInstance(const RawValue& raw, const std::string& pointer, int file, int parent,
                     int scope) {
        const RawValue& ref = *raw.member("prefab");
        Origin refAt{file, childPointer(pointer, "prefab")};
        if (!ref.isString()) {
            badKind(ref, refAt, parent, "\"prefab\"", "a path under assets/");
            return -1;
        }
        const PrefabFile* pf = loadPrefab(ref.text, refAt, parent);
        if (!pf) return -1;
        std::string key = fileKey(fs::path(assetsDir_) / ref.text);
        // Only prefabs still being expanded are in the chain. Two siblings may therefore instance
        // the same file, while a file reached again from inside itself is refused.
        if (std::find(chain_.begin(), chain_.end(), key) != chain_.end()) {
            reportCycle(ref.text, key, refAt, parent);
            return -1;
        }
        // Each instance has a scope of its own, so two copies of a prefab resolve their inner
        // paths to their own objects. The index is taken now because nested instances push further
        // scopes: this one may be 1 and a nested one 2, yet 1 is filled in last.
        int prefabScope = static_cast<int>(doc_.scopes.size());
        doc_.scopes.push_back({});
        chain_.push_back(key);
        // The prefab's own file index is passed on, so problems and origins inside it point into
        // the prefab file and not into the file that instances it.
        int root = readObject(*pf->root, "/root", pf->file, parent, prefabScope);
        chain_.pop_back();
        if (root < 0) return -1;
        // The root's name is saved before the instance can rename it. If the prefab calls its root
        // "Barn" and the instance calls it "Barn2", paths written inside the prefab as
        // "/Barn/Door" still resolve.
        doc_.scopes[static_cast<std::size_t>(prefabScope)] = {root, node(root).name};

        if (const RawValue* name = raw.member("name")) {
            if (name->isString())
                node(root).name = name->text;
            else
                badKind(*name, {file, childPointer(pointer, "name")}, root, "\"name\"", "a text");
        }
        // Keys the instance does not mention keep the prefab's values, as does a key whose value
        // is malformed.
        readSettings(raw, root, file, pointer);
        // Overrides run before the instance's own children are added, so their paths and indices
        // see only what the prefab supplied. The outer scope is passed because paths in overriding
        // values are written from the instancing file's point of view.
        if (const RawValue* overrides = raw.member("overrides"))
            applyOverrides(*overrides, childPointer(pointer, "overrides"), file, root, scope);
        if (const RawValue* kids = raw.member("children"))
            readChildren(*kids, pointer, file, root, scope);
        checkKeys(raw, kInstanceKeys, file, pointer, root);
        return root;
    }

    void reportCycle(const std::string& relative, const std::string& key, const Origin& at,
                     int parent) {
        // Prints only the loop itself. With a chain of a, b, c and a reference back to b, the text
        // is "b -> c -> b". The caller has already found the key in the chain, so the search
        // succeeds.
        std::string loop;
        auto start = std::find(chain_.begin(), chain_.end(), key);
        for (auto it = start; it != chain_.end(); ++it)
            loop += displayPath(*it, assetsDir_) + " -> ";
        loop += displayPath(key, assetsDir_);
        report(data_errc::kPrefabCycle, at, parent, "a prefab that does not include itself", loop,
               "prefab \"" + relative + "\" includes itself: " + loop);
    }

    // Shared by plain objects and instances. It writes only what is present and valid, so on an
    // instance it acts as a set of changes to the prefab's root.
    void readSettings(const RawValue& raw, int n, int file, const std::string& pointer) {
        if (const RawValue* tag = raw.member("tag")) {
            Origin at{file, childPointer(pointer, "tag")};
            if (tag->isString()) {
                node(n).tag = tag->text;
                // The place is kept separately because an instance's tag may come from a different
                // file than the node's own origin.
                node(n).tagOrigin = at;
            } else {
                badKind(*tag, at, n, "\"tag\"", "a text");
            }
        }
        if (const RawValue* layer = raw.member("layer")) readLayer(*layer, n, file, pointer);
        if (const RawValue* active = raw.member("active")) {
            if (active->isBool())
                node(n).active = active->boolean;
            else
                badKind(*active, {file, childPointer(pointer, "active")}, n, "\"active\"",
                        "true or false");
        }
        readVec3(raw, "position", node(n).position, n, file, pointer);
        readVec3(raw, "rotation", node(n).rotation, n, file, pointer);
        readVec3(raw, "scale", node(n).scale, n, file, pointer);
    }

    void readLayer(const RawValue& layer, int n, int file, const std::string& pointer) {
        Origin at{file, childPointer(pointer, "layer")};
        if (!layer.isIntegral()) {
            badKind(layer, at, n, "\"layer\"", "an integer 0..31");
            return;
        }
        // The range is tested on the double before the conversion, so a huge value such as
        // 4294967296 is refused and cannot wrap or overflow into a valid-looking layer.
        double v = layer.number();
        if (v < 0 || v > 31) {
            report(data_errc::kBadLayer, at, n, "0..31", layer.describe(),
                   "layer " + layer.describe() + " is outside 0..31");
            return;
        }
        node(n).layer = static_cast<int>(v);
    }

    // The output is written only after all three numbers have passed, so a bad vector leaves the
    // earlier value whole instead of half replaced.
    void readVec3(const RawValue& raw, const char* key, glm::vec3& out, int n, int file,
                  const std::string& pointer) {
        const RawValue* v = raw.member(key);
        if (!v) return;
        bool ok = v->isArray() && v->items.size() == 3 &&
                  std::all_of(v->items.begin(), v->items.end(),
                              [](const RawValue& x) { return x.isNumber(); });
        if (!ok) {
            badKind(*v, {file, childPointer(pointer, key)}, n, "\"" + std::string(key) + "\"",
                    "[x, y, z]");
            return;
        }
        for (const RawValue& x : v->items) {
            // The bound is inclusive: exactly 1e6 passes. The test asks for the accepted case, so
            // a value that compares false, as NaN does, would end in the report.
            if (std::fabs(x.number()) <= kMaxTransformValue) continue;
            std::string bound = "numbers within -1e6..1e6";
            report(data_errc::kOutOfRange, {file, childPointer(pointer, key)}, n, bound,
                   v->describe(),
                   "\"" + std::string(key) + "\" expects " + bound + ", got " + v->describe());
            return;
        }
        for (int i = 0; i < 3; ++i)
            out[i] = static_cast<float>(v->items[static_cast<std::size_t>(i)].number());
    }

    // ---- components ----

    void readComponents(const RawValue& list, const std::string& pointer, int file, int n,
                        int scope) {
        if (!list.isArray()) {
            badKind(list, {file, pointer}, n, "\"components\"", "an array of components");
            return;
        }
        for (std::size_t i = 0; i < list.items.size(); ++i) {
            const RawValue& c = list.items[i];
            std::string cp = childPointer(pointer, i);
            // A full object or document ends the whole list, whereas a malformed entry only skips
            // itself. The check comes first, so a malformed entry has already been counted in the
            // document's total.
            if (!roomForComponent(n, file, cp)) return;
            if (!c.isObject()) {
                badKind(c, {file, cp}, n, "a component entry", "an object {\"type\": ...}");
                continue;
            }
            const RawValue* type = require(c, "type", file, cp, n, "the component's type");
            if (!type) continue;
            if (!type->isString()) {
                badKind(*type, {file, childPointer(cp, "type")}, n, "\"type\"", "a type name");
                continue;
            }
            ComponentSpec spec;
            spec.type = type->text;
            spec.origin = {file, cp};
            // Apart from "type", no key is judged here: each is stored as a field with its raw
            // value, its place and its scope.
            for (const auto& [key, value] : c.members) {
                if (key == "type") continue;
                setField(spec, key, value, {file, childPointer(cp, key)}, scope, n);
            }
            node(n).components.push_back(std::move(spec));
        }
    }

    // Whether node n may take one more component; reports the first refusal of each limit.
    bool roomForComponent(int n, int file, const std::string& pointer) {
        // This limit needs no flag, because the refusal ends the object's component list and so
        // reports once for that object. The document-wide limit below would otherwise be reported
        // again by each later object.
        if (node(n).components.size() >= kMaxComponentsPerObject) {
            report(data_errc::kTooLarge, {file, pointer}, n,
                   "at most " + std::to_string(kMaxComponentsPerObject) + " components", "more",
                   "the object has more than " + std::to_string(kMaxComponentsPerObject) +
                       " components; the rest are left out");
            return false;
        }
        if (components_ >= kMaxComponents) {
            if (!tooManyComponents_)
                report(data_errc::kTooLarge, {file, pointer}, n,
                       "at most " + std::to_string(kMaxComponents) + " components in all", "more",
                       "the scene expands to more than " + std::to_string(kMaxComponents) +
                           " components; the rest are left out");
            tooManyComponents_ = true;
            return false;
        }
        // Counts entries over the whole expansion, so a prefab with 10 components instanced 100
        // times uses 1,000 of the total.
        ++components_;
        return true;
    }

    // Writes (or replaces) one field of a component spec; "enabled" is the component's flag.
    void setField(ComponentSpec& spec, const std::string& key, const RawValue& value, Origin at,
                  int scope, int n) {
        // Kept apart from the fields so that the builder can tell a flag that was written from one
        // left at its default. An invalid value leaves an earlier setting in place.
        if (key == "enabled") {
            if (!value.isBool())
                return badKind(value, at, n, "component \"" + spec.type + "\": \"enabled\"",
                               "true or false");
            spec.hasEnabled = true;
            spec.enabled = value.boolean;
            return;
        }
        // An existing field is replaced where it stands, which keeps the field order and one entry
        // per name. Value, origin and scope change together: an overriding path must be looked up
        // in the scope of the file that wrote it, not the prefab's.
        for (FieldSpec& f : spec.fields) {
            if (f.name != key) continue;
            f.value = &value;
            f.origin = std::move(at);
            f.scope = scope;
            return;
        }
        // Stores the address of the raw value, so the value must belong to a source held by the
        // document and not to a temporary.
        spec.fields.push_back({key, &value, std::move(at), scope});
    }

    // ---- overrides ----

    void applyOverrides(const RawValue& list, const std::string& pointer, int file, int root,
                        int scope) {
        if (!list.isArray()) {
            badKind(list, {file, pointer}, root, "\"overrides\"", "an array of overrides");
            return;
        }
        // Overrides are applied in list order, so when two of them set the same field of the same
        // component, the later one wins.
        for (std::size_t i = 0; i < list.items.size(); ++i)
            applyOverride(list.items[i], childPointer(pointer, i), file, root, scope);
    }

    void applyOverride(const RawValue& o, const std::string& op, int file, int root, int scope) {
        if (!o.isObject()) {
            badKind(o, {file, op}, root, "an override", "an object {\"path\": ...}");
            return;
        }
        checkKeys(o, kOverrideKeys, file, op, root);
        const RawValue* path = require(o, "path", file, op, root, "the object it changes");
        if (!path) return;
        Origin pathAt{file, childPointer(op, "path")};
        if (!path->isString()) return badKind(*path, pathAt, root, "\"path\"", "a text");
        // The path is relative to the instance's root and has no leading slash: "Door/Handle" goes
        // two levels down, and an empty path means the root itself. "/Door" fails, since it starts
        // with an empty name.
        PathLookup target = lookUpBelow(doc_, root, path->text);
        if (target.node < 0) {
            report(target.code.c_str(), pathAt, root, target.expected, target.found,
                   "override path \"" + path->text + "\": " + target.message);
            return;
        }
        if (const RawValue* active = o.member("active")) {
            if (active->isBool())
                node(target.node).active = active->boolean;
            else
                badKind(*active, {file, childPointer(op, "active")}, target.node, "\"active\"",
                        "true or false");
        }
        overrideComponent(o, op, file, target.node, scope);
    }

    void overrideComponent(const RawValue& o, const std::string& op, int file, int target,
                           int scope) {
        const RawValue* type = o.member("component");
        const RawValue* fields = o.member("fields");
        // An override may change just "active", so having neither key is fine. Having only one of
        // the two is an error, and the calls to require below serve purely to report the absent
        // one.
        if (!type && !fields) return;
        if (!type) {
            require(o, "component", file, op, target, "the component whose fields change");
            return;
        }
        Origin typeAt{file, childPointer(op, "component")};
        if (!type->isString())
            return badKind(*type, typeAt, target, "\"component\"", "a type name");
        if (!fields) {
            require(o, "fields", file, op, target, "the fields to change");
            return;
        }
        Origin fieldsAt{file, childPointer(op, "fields")};
        if (!fields->isObject())
            return badKind(*fields, fieldsAt, target, "\"fields\"", "an object of fields");
        // Nothing adds nodes before this function ends, so the reference stays valid. An override
        // reaches the first component of the named type and cannot add one.
        auto& comps = node(target).components;
        auto spec = std::find_if(comps.begin(), comps.end(),
                                 [&](const ComponentSpec& c) { return c.type == type->text; });
        if (spec == comps.end()) {
            report(data_errc::kWrongComponent, typeAt, target, "a " + type->text + " component",
                   "none",
                   "the override changes a " + type->text + " component, but " +
                       doc_.objectPath(target) + " has none");
            return;
        }
        // Goes through the same setField as the original component, so "enabled" among the fields
        // switches the component's flag.
        for (const auto& [key, value] : fields->members)
            setField(*spec, key, value, {file, childPointer(fieldsAt.pointer, key)}, scope, target);
    }

    // Owned by the caller, so what has been read survives if an exception ends the Reader halfway.
    SceneDocument& doc_;
    std::string assetsDir_;
    // Keyed by fileKey; failed files stay in here too, so that they are not read again.
    std::map<std::string, PrefabFile> prefabs_;
    std::vector<std::string> chain_;  // prefab files being expanded, outermost first
    bool tooLarge_ = false;
    int depth_ = 0;  // object levels above the object being read, through every prefab
    bool tooDeep_ = false;
    std::size_t components_ = 0;
    bool tooManyComponents_ = false;
};

// Sibling lists shorter than this are scanned; longer ones are looked up in a SiblingIndex.
constexpr std::size_t kIndexedSiblings = 16;

std::string underText(const SceneDocument& doc, int parent) {
    return parent < 0 ? "the top of the file" : doc.objectPath(parent);
}

// Handles a segment such as "[2]", counting from zero. The caller guarantees both brackets, so
// cutting one character from each end is valid.
PathLookup byIndex(const std::vector<int>& candidates, const std::string& seg,
                   const SceneDocument& doc, int parent) {
    PathLookup r;
    r.code = data_errc::kDanglingRef;
    std::string digits = seg.substr(1, seg.size() - 2);
    // At most eight digits are accepted, which keeps stoul from throwing on overflow. Anything
    // else, such as "[]" or "[-1]", gets an index equal to the list size and so falls through to
    // the "no child" report.
    bool numeric =
        !digits.empty() && digits.size() < 9 &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    std::size_t index = numeric ? std::stoul(digits) : candidates.size();
    if (index < candidates.size()) {
        r.node = candidates[index];
        r.code.clear();
        return r;
    }
    r.expected = "index below " + std::to_string(candidates.size());
    r.found = seg;
    r.message = "no child " + seg + " under " + underText(doc, parent) + " (it has " +
                std::to_string(candidates.size()) + ")";
    return r;
}

// Turns a count of equal names into a result. Both the index and the plain scan end here, so a
// path gives the same answer and the same message whichever was used.
PathLookup byName(const SiblingIndex::Match& match, const std::string& seg,
                  const SceneDocument& doc, int parent) {
    PathLookup r;
    if (match.count == 1) {
        r.node = match.first;
        return r;
    }
    if (match.count == 0) {
        r.code = data_errc::kDanglingRef;
        r.expected = "an object named \"" + seg + "\"";
        r.found = "none";
        r.message = "no object \"" + seg + "\" under " + underText(doc, parent);
        return r;
    }
    r.code = data_errc::kAmbiguousRef;
    r.expected = "one object named \"" + seg + "\"";
    r.found = std::to_string(match.count);
    r.message = std::to_string(match.count) + " objects named \"" + seg + "\" under " +
                underText(doc, parent) + "; address one by index, as \"[i]\"";
    return r;
}

// One step of a path among the children of parent (-1 = the roots): a name, or "[i]" for the
// i-th.
PathLookup step(const SceneDocument& doc, int parent, std::string_view segment,
                const SiblingIndex* index) {
    const std::vector<int>& candidates =
        parent < 0 ? doc.roots : doc.nodes[static_cast<std::size_t>(parent)].children;
    std::string seg(segment);
    if (seg.empty()) {
        PathLookup r;
        r.code = data_errc::kDanglingRef;
        r.expected = "an object name or [index]";
        r.found = "an empty name";
        r.message = "the path has an empty name under " + underText(doc, parent);
        return r;
    }
    // Brackets are tested before names, so an object actually named "[2]" cannot be reached by
    // that name, only by its position.
    if (seg.size() >= 2 && seg.front() == '[' && seg.back() == ']')
        return byIndex(candidates, seg, doc, parent);
    // The index is asked only about lists it holds; for a short list it would answer "none" even
    // for a name that exists.
    if (index && index->covers(parent)) return byName(index->find(parent, seg), seg, doc, parent);
    SiblingIndex::Match match;
    // The scan does not stop at the second hit, because the full count appears in the ambiguity
    // message.
    for (int c : candidates) {
        if (doc.nodes[static_cast<std::size_t>(c)].name != seg) continue;
        if (match.count++ == 0) match.first = c;
    }
    return byName(match, seg, doc, parent);
}

// Keeps empty pieces so that step can report them: "A//B" gives "A", "" and "B", and an empty text
// gives one empty piece. The views point into the caller's text, which must outlive them.
std::vector<std::string_view> splitPath(std::string_view path) {
    std::vector<std::string_view> out;
    while (true) {
        auto slash = path.find('/');
        out.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return out;
}

}  // namespace

// Walks up through the parents, putting each name in front, which gives for example
// "/Farm/Barn/Door". A node of -1 gives an empty text. Siblings may share a name, so the result
// need not identify a single object.
std::string SceneDocument::objectPath(int node) const {
    std::string p;
    for (int n = node; n >= 0; n = nodes[static_cast<std::size_t>(n)].parent)
        p = "/" + nodes[static_cast<std::size_t>(n)].name + p;
    return p;
}

// A snapshot that later changes do not reach, so build it once names and children are final. For
// each long sibling list, with the roots under -1, it keeps how often a name occurs and the first
// node that has it.
SiblingIndex::SiblingIndex(const SceneDocument& doc) {
    auto add = [&](int parent, const std::vector<int>& children) {
        if (children.size() < kIndexedSiblings) return;
        auto& names = byParent_[parent];
        for (int c : children) {
            Match& m = names[doc.nodes[static_cast<std::size_t>(c)].name];
            if (m.count++ == 0) m.first = c;
        }
    };
    add(-1, doc.roots);
    for (std::size_t i = 0; i < doc.nodes.size(); ++i)
        add(static_cast<int>(i), doc.nodes[i].children);
}

// A count of 0 means either that the name is absent or that this parent's list was too short to be
// indexed; callers have to check covers to tell these apart.
SiblingIndex::Match SiblingIndex::find(int parent, std::string_view name) const {
    auto list = byParent_.find(parent);
    if (list == byParent_.end()) return {};
    auto it = list->second.find(name);
    return it == list->second.end() ? Match{} : it->second;
}

PathLookup lookUpBelow(const SceneDocument& doc, int node, std::string_view path,
                       const SiblingIndex* index) {
    PathLookup r;
    r.node = node;
    if (path.empty()) return r;
    for (std::string_view seg : splitPath(path)) {
        // Each step starts from the node the previous one found. The first failure is returned as
        // it is, so its message names the parent where the path broke off.
        r = step(doc, r.node, seg, index);
        if (r.node < 0) return r;
    }
    return r;
}

// Resolves an absolute path as seen from the file that wrote it. In a prefab's scope the first
// name stands for that instance's root, wherever in the tree it ended up; otherwise it is looked
// up among the document's roots.
PathLookup lookUpPath(const SceneDocument& doc, int scope, std::string_view path,
                      const SiblingIndex* index) {
    PathLookup r;
    r.code = data_errc::kBadKind;
    if (path.size() < 2 || path.front() != '/') {
        r.expected = "a path \"/Root/Child\"";
        r.found = "\"" + std::string(path) + "\"";
        r.message = "a path starts with \"/\" (\"/Root/Child\")";
        return r;
    }
    path.remove_prefix(1);
    // "/Barn/Door/Handle" splits into first "Barn" and rest "Door/Handle"; "/Barn" has no further
    // slash and is finished after the first name.
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? "" : path.substr(slash + 1);
    const PathScope& s = doc.scopes[static_cast<std::size_t>(scope)];
    if (s.root < 0) {
        r = step(doc, -1, first, index);
    } else if (first == s.rootName || first == "[0]") {
        // Starts from a fresh result, because r still carries the error code set at the top for
        // malformed paths.
        r = PathLookup{};
        r.node = s.root;
    } else {
        r.code = data_errc::kDanglingRef;
        r.expected = "\"" + s.rootName + "\"";
        r.found = "\"" + std::string(first) + "\"";
        r.message = "paths in a prefab start at its root \"" + s.rootName + "\", not \"" +
                    std::string(first) + "\"";
        return r;
    }
    if (r.node < 0 || slash == std::string_view::npos) return r;
    // "/A/" ends in an empty name, which step reports.
    if (rest.empty()) return step(doc, r.node, rest, index);
    return lookUpBelow(doc, r.node, rest, index);
}

// Problems in the files are returned in the document's diagnostics, not thrown. A document can be
// usable and still have diagnostics, so callers need to look at both.
SceneDocument readSceneDocument(const std::string& path, const std::string& assetsDir) {
    SceneDocument doc;
    try {
        Reader(doc, assetsDir).readTopFile(path);
    } catch (const std::exception& e) {
        // Only allocation failures can get here; keep what was read and say so.
        Diagnostic d;
        d.code = data_errc::kTooLarge;
        // The file list is still empty if the failure came before the top file was recorded, in
        // which case the path is shown as it was passed in.
        d.file = doc.files.empty() ? path : doc.files[0];
        d.expected = "a file that fits in memory";
        d.found = e.what();
        d.message = std::string("reading stopped: ") + e.what();
        doc.diagnostics.push_back(std::move(d));
    }
    return doc;
}

}  // namespace furrow
