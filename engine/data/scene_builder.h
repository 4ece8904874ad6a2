#pragma once
// Builds a SceneDocument into a World: objects first (not woken), then every field once all
// objects exist, so that references find their targets. Each broken piece is reported and
// skipped: that field, that component or that object; the rest is built.

#include <map>
#include <string>
#include <vector>

#include "engine/data/diagnostic.h"
#include "engine/data/scene_document.h"

namespace furrow {

class World;
class SceneObject;

struct BuildOptions {
    std::string assetsDir;          // asset fields name files below it
    SceneObject* parent = nullptr;  // where the document's roots go; nullptr = scene roots
    bool checkNeeds = false;        // also run every type's needs checks (the validator does)
    // Also open every asset file named through its module's registered check (the validator
    // does); what each check said is kept in assetProblems when given (kind + "\n" + file -> "" or
    // the problem), so a file named by many scenes is opened once.
    bool checkAssets = false;
    std::map<std::string, std::string>* assetProblems = nullptr;
};

// Creates the document's objects in world without waking them and returns its roots (in file
// order). Problems are appended to out. Main thread only.
std::vector<SceneObject*> buildSceneDocument(World& world, const SceneDocument& doc,
                                             const BuildOptions& options, Diagnostics& out);

}  // namespace furrow
