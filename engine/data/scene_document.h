#pragma once
// A scene or prefab file read into memory with every prefab instance expanded and its overrides
// applied: a flat list of objects in scene order, each with its components' field values still as
// written. Reading needs no World and no registry, so it may run off the main thread.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/data/diagnostic.h"
#include "engine/data/raw_value.h"

namespace furrow {

// Where a piece was written: a file of the document and a JSON pointer into it.
struct Origin {
    int file = 0;
    std::string pointer;
};

struct FieldSpec {
    std::string name;
    const RawValue* value = nullptr;  // into SceneDocument::sources
    Origin origin;
    int scope = 0;  // what absolute paths in the value are relative to
};

struct ComponentSpec {
    std::string type;
    Origin origin;
    bool hasEnabled = false;
    bool enabled = true;
    std::vector<FieldSpec> fields;
};

struct NodeSpec {
    std::string name;
    std::string tag;  // "" = left at "Untagged"
    Origin tagOrigin;
    int layer = 0;
    bool active = true;
    glm::vec3 position{0.0f};
    glm::vec3 rotation{0.0f};  // local Euler degrees
    glm::vec3 scale{1.0f};
    std::vector<ComponentSpec> components;
    int parent = -1;  // index in SceneDocument::nodes; -1 = a root of the document
    std::vector<int> children;
    Origin origin;
};

// What an absolute path ("/Root/Child") starts from: the top-level objects of a scene file, or
// the root of one prefab instance (whose first path segment is the prefab root's own name).
struct PathScope {
    int root = -1;  // -1 = the document's roots
    std::string rootName;
};

struct SceneDocument {
    std::vector<std::string> files;  // display names; file 0 is the file that was read
    std::vector<std::unique_ptr<const RawValue>> sources;  // each file's JSON, as read
    std::vector<NodeSpec> nodes;                           // parents before children
    std::vector<int> roots;
    std::vector<PathScope> scopes;  // scope 0 is the file's own
    Diagnostics diagnostics;        // problems found while reading
    bool usable = false;            // false when the file itself could not be read
    bool prefab = false;            // a prefab file (one root) rather than a scene file

    std::string objectPath(int node) const;
};

// Result of following a path through a document.
struct PathLookup {
    int node = -1;  // -1 when it failed
    std::string code;
    std::string expected;
    std::string found;
    std::string message;
};

// Names of long sibling lists, so that following many paths through a scene with many roots
// (or wide objects) does not scan the list each time. Valid while the document is unchanged.
class SiblingIndex {
public:
    explicit SiblingIndex(const SceneDocument& doc);

    struct Match {
        int first = -1;  // the first object of that name
        int count = 0;   // how many siblings have it
    };
    // Whether the children of parent (-1 = the roots) are indexed; short lists are not.
    bool covers(int parent) const { return byParent_.count(parent) != 0; }
    Match find(int parent, std::string_view name) const;

private:
    std::unordered_map<int, std::unordered_map<std::string_view, Match>> byParent_;
};

// Follows an absolute path "/A/[2]/B" within a scope.
PathLookup lookUpPath(const SceneDocument& doc, int scope, std::string_view path,
                      const SiblingIndex* index = nullptr);
// Follows a path "A/[2]/B" below a node ("" = the node itself).
PathLookup lookUpBelow(const SceneDocument& doc, int node, std::string_view path,
                       const SiblingIndex* index = nullptr);

// Reads a scene file ("furrow-scene/1") or prefab file ("furrow-prefab/1"); prefab paths inside
// are relative to assetsDir. Never throws: problems go into the document's diagnostics.
SceneDocument readSceneDocument(const std::string& path, const std::string& assetsDir);

}  // namespace furrow
