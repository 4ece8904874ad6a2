/*
 * Connects the engine's subsystems and the game's services to the host that runs them.
 * Registration and the scenario hooks are done once per process through registerAllTypes, while
 * prepareModules runs for each GameHost, before its scenes can load. The hooks are process-wide
 * functions that receive the World they act on, though the teleport and ad ones ignore it. The ad
 * and analytics services are singletons shared by successive hosts, so prepareModules resets them
 * each time.
 */
#include "app/modules.h"

#include "app/asset_checks.h"
#include "app/scenario/hooks.h"
#include "engine/anim/anim_types.h"
#include "engine/anim/animation_system.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/audio_types.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/render/render_assets.h"
#include "engine/render/render_types.h"
#include "engine/ui/ui_query.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_types.h"
#include "services/ads/ad_service.h"
#include "services/analytics/analytics_service.h"
#include "services/service_types.h"
#include "services/vehicle/vehicle_types.h"

namespace furrow {

void registerModuleTypes() {
    Registry& reg = registry();
    registerPhysicsTypes(reg);
    registerUiTypes(reg);
    registerAudioTypes(reg);
    registerAnimTypes(reg);
    registerRenderTypes(reg);
    registerServiceTypes(reg);
    registerVehicleTypes(reg);  // after physics, UI and render: vehicles build on them
    registerAssetChecks(reg);
}

namespace {

// A UI element's centre, or else where the main camera shows the object.
std::optional<glm::vec2> screenPointOf(const Value& target, World& world) {
    if (auto p = uiScreenPointOf(target, world)) return p;
    SceneObject* o = objectOf(target);
    if (!o || !o->activeInHierarchy()) return std::nullopt;
    // A missing camera throws, since no object could be projected without one; an inactive object
    // or one behind the camera just gives no point. The result is not checked against the screen's
    // edges.
    Camera* camera = Camera::main(world);
    if (!camera)
        throw SceneError(errc::kMissingComponent,
                         "no main camera (an enabled Camera tagged \"MainCamera\") to project " +
                             o->path() + " onto the screen");
    glm::vec3 p = camera->worldToScreenPoint(o->transform().position());
    if (p.z <= 0.0f) return std::nullopt;  // behind the camera
    return glm::vec2(p.x, p.y);
}

}  // namespace

void installScenarioHooks() {
    // A hook already in place (a test's own) is left alone.
    ScenarioHooks& hooks = scenarioHooks();
    // Each hook is tested by itself, so a test can replace one and still get the defaults for the
    // others.
    if (!hooks.screenPointOf) hooks.screenPointOf = screenPointOf;
    if (!hooks.sliderPointFor) hooks.sliderPointFor = sliderScreenPointFor;
    if (!hooks.teleport)
        hooks.teleport = [](const Value& what, glm::vec3 position, glm::quat rotation, World&) {
            SceneObject* o = objectOf(what);
            return o && teleport(*o, position, rotation);
        };
    // This returns from the whole function, so a default for another hook has to be installed
    // above it.
    if (hooks.configureAds) return;
    hooks.configureAds = [](const std::string& rewarded, double delaySeconds, World&) {
        auto made = makeAdPolicy(rewarded, delaySeconds);
        // A rejected policy throws before setPolicy, which leaves the service's current policy in
        // place.
        if (!made.policy) throw SceneError(made.code, made.message);
        AdService::Instance().setPolicy(*made.policy);
    };
}

void prepareModules(World& world, const std::string& assetsDir, const std::string& dataDir) {
    world.service<AudioSystem>().setAssetsDir(assetsDir);
    world.service<AnimationSystem>().setAssetsDir(assetsDir);
    world.service<RenderAssets>().setAssetsDir(assetsDir);
    world.service<UiSystem>().setAssetsDir(assetsDir);
    AdService::Instance().reset();
    AnalyticsService::Instance().reset();
    // Without a data folder no event file is set here. The path is set after the reset above, so
    // the reset cannot undo it.
    if (!dataDir.empty())
        AnalyticsService::Instance().setEventFile(dataDir + "/" +
                                                  AnalyticsService::kDefaultFileName);
}

}  // namespace furrow
