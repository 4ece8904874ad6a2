// WaterMove: the scrolling water.
#include "game/fx/water_move.h"

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/render/render_assets.h"

namespace furrow {

namespace {

// Slack for sums of frame times that should land on a step exactly.
constexpr double kTimeEpsilon = 1e-9;

}  // namespace

void WaterMove::bind(TypeBuilder<WaterMove>& type) {
    type FURROW_FIELDS(WaterMove, waterMat, speed) FURROW_OPS(WaterMove, WaterFlow)
        FURROW_REQUIRED(WaterMove, waterMat);
}

void WaterMove::start() {
    startRoutine(WaterFlow());
}

Routine WaterMove::WaterFlow() {
    double nextStep = time().time;
    for (;;) {
        // A frame longer than a step has passed several step times: each gets its step.
        while (time().time + kTimeEpsilon >= nextStep) {
            Material& water =
                world().service<RenderAssets>().requireMaterial(waterMat, *this, "waterMat");
            water.textureOffset.y += speed;
            nextStep += kStepSeconds;
        }
        co_await waitSeconds(nextStep - time().time);
    }
}

}  // namespace furrow
