// Resolving asset paths inside the assets folder.
#include "engine/data/asset_path.h"

#include <filesystem>

#include "engine/data/diagnostic.h"

namespace furrow {

namespace fs = std::filesystem;

// Turns a path from a data file into the full path of a regular file below the assets folder, or
// into a code and a reason. Checks on the text come first, then links are resolved and containment
// is tested, and only then is the file's status read. Refusals all go through one lambda that
// clears the full path, so a filled path and ok() go together.
AssetPath resolveAssetPath(const std::string& assetsDir, const std::string& relative) {
    AssetPath out;
    auto refuse = [&](const char* code, std::string problem) {
        out.full.clear();
        out.code = code;
        out.problem = std::move(problem);
        return out;
    };
    if (relative.empty()) return refuse(data_errc::kMissingAsset, "is empty");
    fs::path rel(relative);
    if (rel.is_absolute())
        return refuse(data_errc::kAssetOutside,
                      "is an absolute path; asset paths are relative to the assets folder");
    std::error_code ec;
    fs::path root = fs::canonical(assetsDir, ec);
    if (ec) return refuse(data_errc::kMissingAsset, "cannot be looked up: no assets folder");
    fs::path lexical = (root / rel).lexically_normal();
    fs::path full = fs::weakly_canonical(root / rel, ec);
    if (ec) full = lexical;
    auto inside = [&](const fs::path& p) {
        fs::path r = p.lexically_relative(root);
        return !r.empty() && *r.begin() != ".." && r != ".";
    };
    // Both forms must pass: the lexical one catches "../x.wav", the resolved one a link inside the
    // folder that points out. The folder itself, relative path ".", is refused too.
    if (!inside(lexical) || !inside(full))
        return refuse(data_errc::kAssetOutside,
                      "leads outside the assets folder (to " + full.string() + ")");
    fs::file_status st = fs::status(full, ec);
    if (ec || !fs::exists(st))
        return refuse(data_errc::kMissingAsset, "does not exist under assets/");
    if (fs::is_directory(st)) return refuse(data_errc::kMissingAsset, "is a folder, not a file");
    if (!fs::is_regular_file(st))
        return refuse(data_errc::kMissingAsset, "is not a regular file (a pipe or a device)");
    out.full = full.string();
    return out;
}

}  // namespace furrow
