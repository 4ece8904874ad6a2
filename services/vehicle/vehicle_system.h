#pragma once
// VehicleSystem: the per-World service that steps every wheeled body (vehicles and trailers) once
// per physics tick and places their wheel visuals at the end of each frame. It runs their wheels
// even while the component is disabled, so a parked vehicle or an unhitched trailer still stands on
// its wheels.

#include <vector>

#include "engine/core/handle.h"
#include "engine/core/world.h"

namespace furrow {

// What the system steps: a component with raycast wheels.
class WheeledBody {
public:
    virtual ~WheeledBody() = default;
    // One physics tick of dt seconds: inputs, drive and brakes, then the wheels.
    virtual void stepWheels(double dt) = 0;
    // Moves the wheel visuals to where the wheels are now.
    virtual void placeWheelVisuals() = 0;
};

class VehicleSystem final : public WorldSystem {
public:
    explicit VehicleSystem(World& world);
    ~VehicleSystem() override;
    VehicleSystem(const VehicleSystem&) = delete;
    VehicleSystem& operator=(const VehicleSystem&) = delete;

    // Adds a component that is also a WheeledBody; it leaves by being destroyed (or remove()).
    void add(Component& member);
    void remove(const Component& member);

    void fixedStep(double dt) override;
    void frameEnd() override;

private:
    template <class F>
    void forEach(F&& fn);

    World& world_;
    std::vector<Handle<Component>> members_;
};

}  // namespace furrow
