#pragma once
// Settings and readouts shared by everything that rolls on raycast wheels (vehicles, trailers).
//
// A wheel is a child object of the body's root: where it is placed is the wheel's centre with its
// spring at rest length; the spring hangs from restLength above that point. Wheel objects are
// visuals only: they must not carry colliders (those would become part of the body).

namespace furrow {

template <class T>
class TypeBuilder;

struct VehicleSuspension {
    float restLength = 0.3f;          // metres of spring above the placed wheel centre
    float travel = 0.2f;              // metres the spring may compress or stretch from rest
    float stiffness = 25.0f;          // spring force per metre, per kilogram of the body
    float compressionDamping = 2.5f;  // damping while the spring shortens, per kilogram
    float relaxationDamping = 3.5f;   // damping while it lengthens, per kilogram
    float frictionSlip = 1.5f;        // tyre grip: forward or side force per newton of load
    float rollInfluence = 0.1f;       // 0 keeps side forces from rolling the body, 1 is full

    static void bind(TypeBuilder<VehicleSuspension>& type);
};

// One wheel as it was during the last physics tick.
struct WheelReadout {
    bool inContact = false;
    float suspensionForce = 0.0f;  // newtons pressing the wheel to the ground
    float compression = 0.0f;      // metres the spring is shorter than its rest length
    float driveForce = 0.0f;       // newtons the engine pushed with (negative in reverse)
    float brakeForce = 0.0f;       // newtons of brake
    float steerDegrees = 0.0f;     // clockwise seen from above
    float spinDegrees = 0.0f;      // turned about the axle, 0..360
    float skid = 1.0f;             // 1 gripping; below 1 sliding by that factor
};

}  // namespace furrow
