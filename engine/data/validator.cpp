// The validator: the loader's checks into a scratch World, then the needs checks.
#include "engine/data/validator.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>

#include "engine/core/world.h"
#include "engine/data/project.h"
#include "engine/data/raw_value.h"
#include "engine/data/scene_builder.h"
#include "engine/data/scene_document.h"

namespace furrow {

namespace {

namespace fs = std::filesystem;

// Drops repeats of one problem (same code, place and words), which a prefab instanced many
// times would otherwise produce once per instance.
class Collector {
public:
    // Keeps the first copy of each problem in arrival order, across every call on the same
    // Collector. The key leaves out expected and found, so two problems that differ only there
    // count as one.
    void add(const Diagnostics& more) {
        for (const Diagnostic& d : more)
            if (seen_.insert({d.code, d.file, d.pointer, d.message}).second) all.push_back(d);
    }
    Diagnostics all;

private:
    std::set<std::tuple<std::string, std::string, std::string, std::string>> seen_;
};

// Peeks at the format before a reader is chosen. A file that cannot be read or parsed gives false,
// and its problems are dropped here because the scene path reads the file again and reports them.
bool isProjectFile(const std::string& file) {
    RawValue raw;
    Diagnostic error;
    Diagnostics ignored;
    if (!readJsonFile(file, file, raw, error, ignored)) return false;
    const RawValue* format = raw.member("format");
    // The match is exact: "furrow-project/2", a missing format or a non-string one all send the
    // file down the scene path.
    return format && format->isString() && format->text == "furrow-project/1";
}

// What each asset file's check said, shared by the files of one validation run.
using AssetProblems = std::map<std::string, std::string>;

// Problems from reading come first in the result, then those from building. assetProblems is
// handed on to the build, so it must outlive this call.
Diagnostics validateScene(const std::string& file, const std::string& assetsDir,
                          const std::vector<std::string>& tags, AssetProblems& assetProblems) {
    SceneDocument doc = readSceneDocument(file, assetsDir);
    Diagnostics found = doc.diagnostics;
    // A document that is not usable is never built; what reading it reported is still returned.
    if (doc.usable) {
        World scratch;
        scratch.declareTags(tags);
        BuildOptions options;
        options.assetsDir = assetsDir;
        options.checkNeeds = true;
        options.checkAssets = true;
        options.assetProblems = &assetProblems;
        // An exception becomes one more problem in the list, so a single file that fails to build
        // does not end a whole project's run.
        try {
            buildSceneDocument(scratch, doc, options, found);
        } catch (const std::exception& e) {
            Diagnostic d;
            d.code = data_errc::kTooLarge;
            d.file = doc.files[0];
            d.expected = "a scene that can be built";
            d.found = e.what();
            d.message = std::string("building stopped: ") + e.what();
            found.push_back(std::move(d));
        }
    }
    Collector c;
    c.add(found);
    return c.all;
}

}  // namespace

Diagnostics validateSceneFile(const std::string& file, const std::string& assetsDir,
                              const std::vector<std::string>& tags) {
    // This map lasts for one call; validateProject keeps one for all its files instead.
    AssetProblems assetProblems;
    return validateScene(file, assetsDir, tags, assetProblems);
}

Diagnostics validateFile(const std::string& file, const std::string& assetsDir) {
    if (isProjectFile(file)) return readProjectFile(file, assetsDir).diagnostics;
    Project project = readProjectFile((fs::path(assetsDir) / "project.json").string(), assetsDir);
    Collector c;
    // Problems in a readable project.json are left out here, as another file was asked about;
    // validateProject does report them.
    if (!project.readable) c.add(project.diagnostics);
    c.add(validateSceneFile(file, assetsDir, project.tags));
    return c.all;
}

ValidationReport validateProject(const std::string& assetsDir) {
    ValidationReport report;
    // One Collector spans the whole run: if three scenes report the same problem in a shared
    // prefab, only the first is kept.
    Collector c;
    AssetProblems assetProblems;
    Project project = readProjectFile((fs::path(assetsDir) / "project.json").string(), assetsDir);
    report.files.push_back(displayPath(project.file, assetsDir));
    c.add(project.diagnostics);
    for (const SceneEntry& scene : project.scenes) {
        // With an error_code, a path that cannot be examined counts as not a regular file instead
        // of throwing.
        std::error_code ec;
        if (!fs::is_regular_file(scene.path, ec)) continue;  // reported with the project
        report.files.push_back(displayPath(scene.path, assetsDir));
        c.add(validateScene(scene.path, assetsDir, project.tags, assetProblems));
    }
    std::vector<fs::path> prefabs;
    std::error_code ec;
    fs::path dir = fs::path(assetsDir) / "prefabs";
    if (fs::is_directory(dir, ec)) {
        // increment(ec) rather than ++ makes a directory error end the walk instead of throwing.
        for (auto it = fs::recursive_directory_iterator(dir, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file(ec) && it->path().extension() == ".json")
                prefabs.push_back(it->path());
    }
    // Directory iteration order is unspecified, so sorting keeps the report the same between runs
    // and machines.
    std::sort(prefabs.begin(), prefabs.end());
    for (const fs::path& p : prefabs) {
        report.files.push_back(displayPath(p.string(), assetsDir));
        c.add(validateScene(p.string(), assetsDir, project.tags, assetProblems));
    }
    report.diagnostics = std::move(c.all);
    return report;
}

}  // namespace furrow
