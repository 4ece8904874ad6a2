// The asset checks of every module, for the validator.
#include "app/asset_checks.h"

#include "engine/anim/anim_controller.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/registry.h"
#include "engine/render/gl/image.h"
#include "engine/render/material.h"
#include "engine/render/obj_loader.h"
#include "engine/render/render_assets.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"

namespace furrow {

// Hands the registry a check for each asset kind, and every check opens the file with the loader
// that kind belongs to. A check receives the full path, a display name and the assets directory,
// and answers with an empty string when the file loads or with the loader's message when it does
// not. What was loaded stays local to the check and is gone when it returns, so a check keeps
// nothing between files.
void registerAssetChecks(Registry& reg) {
    reg.addAssetCheck(AudioClipAsset::kAssetKind,
                      [](const std::string& full, const std::string& display, const std::string&) {
                          AudioClip clip = loadAudioClipFile(full, display);
                          return clip.ok() ? std::string() : clip.errorMessage;
                      });
    // Of the checks here, this one alone uses the assets directory, which the material loader
    // takes as well as the two names.
    reg.addAssetCheck(
        MaterialAsset::kAssetKind,
        [](const std::string& full, const std::string& display, const std::string& assetsDir) {
            Material material = loadMaterialFile(full, display, assetsDir);
            return material.ok() ? std::string() : material.errorMessage;
        });
    reg.addAssetCheck(AnimControllerAsset::kAssetKind,
                      [](const std::string& full, const std::string& display, const std::string&) {
                          AnimatorController c = loadAnimatorController(full, display);
                          // A controller can carry several problems, so success is an empty list
                          // here and not ok().
                          if (c.problems.empty()) return std::string();
                          std::string first = c.problems.front().text();
                          // The empty list has already returned, so this unsigned subtraction
                          // cannot wrap. Three problems give the first one's text plus " (and 2
                          // more)".
                          std::size_t more = c.problems.size() - 1;
                          return more ? first + " (and " + std::to_string(more) + " more)" : first;
                      });
    reg.addAssetCheck(ModelAsset::kAssetKind,
                      [](const std::string& full, const std::string& display, const std::string&) {
                          Mesh mesh = loadObjFile(full, display);
                          return mesh.ok() ? std::string() : mesh.errorMessage;
                      });
    reg.addAssetCheck(FontAsset::kAssetKind,
                      [](const std::string& full, const std::string&, const std::string&) {
                          std::string error;
                          return Font::load(full, &error) ? std::string() : error;
                      });
    reg.addAssetCheck(SpriteAsset::kAssetKind,
                      [](const std::string& full, const std::string&, const std::string&) {
                          std::string error;
                          // The result is only tested for success, and the reason for a failure
                          // comes back through error.
                          return readImage(full, &error) ? std::string() : error;
                      });
}

}  // namespace furrow
