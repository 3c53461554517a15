// The dynamics of the robotics exports: what the document's user data says of a link's mass,
// centre of mass and inertia and of a joint's effort and velocity limits, in SI units, checked
// for what the simulators refuse (a mass that is not positive, an inertia that is not positive
// definite or breaks the triangle inequality, numbers that are not finite), and the stated
// defaults that stand in where the document says nothing or says something unusable; and where a
// mesh lies in its component.
#pragma once

#include "Geometry.h"
#include "Problems.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

class TELMURWrapper_AttribOwner;
class TELMURWrapper_UserValue;

namespace telmur_export {

// The inertia tensor about the centre of mass: ixx, ixy, ixz, iyy, iyz, izz in kg m^2.
using Inertia = std::array<double, 6>;

// A body's mass properties.
struct Inertial {
    double mass = 0; // kilograms
    // The centre of mass and the axes the tensor is given in, in the link's frame.
    Frame pose;
    Inertia inertia{};
    bool defaultInertia = false; // the tensor is the default for the mass, not the document's
};

// The density of the stated default inertia: a solid sphere of water (1000 kg/m^3) of the
// link's mass, centred on the component's origin when no centre of mass is given.
constexpr double kDefaultDensity = 1000;
// The mass of a moving MJCF body whose document gives none (MuJoCo needs one).
constexpr double kDefaultMass = 1;
// The acceleration (rad/s^2 or m/s^2) that an MJCF motor gives its joint alone: the joint's
// armature (the rotor inertia, which documents do not give) is its effort limit over it.
// Without it, effort limits far beyond what a link's inertia calls for make MuJoCo diverge.
constexpr double kMotorAcceleration = 300;

// The default tensor for a mass: 2/5 m r^2 on the diagonal, r the radius of the sphere.
Inertia defaultInertia(double mass);

// The principal moments (ascending) and the axes (the columns of a rotation) of a tensor.
struct PrincipalInertia {
    std::array<double, 3> moments;
    Frame axes; // translation zero
};
PrincipalInertia principalInertia(const Inertia& inertia);

// The first user value of the element with the title (compared without regard to case); null
// when there is none.
const TELMURWrapper_UserValue* userValue(const TELMURWrapper_AttribOwner& owner, const char* title);

// The mass properties given by an occurrence's user data ("mass", "com", "inertia"), in the
// component's frame; nullopt without a usable mass. Every value that cannot be used is a
// problem in lost, naming what is used instead.
std::optional<Inertial> readInertial(const TELMURWrapper_AttribOwner& occurrence,
                                     std::vector<Problem>& lost);

// A joint's limit given by a constraint instance's user data ("effort" or "velocity"), in N m
// or N, rad/s or m/s; nullopt when not given or unusable (with a problem in lost).
std::optional<double> readEffort(const TELMURWrapper_AttribOwner& instance, bool translational,
                                 std::vector<Problem>& lost);
std::optional<double> readVelocity(const TELMURWrapper_AttribOwner& instance, bool translational,
                                   std::vector<Problem>& lost);

// A mesh's placement in its component by its external reference's user data: "origin" (x y z
// in metres, then roll pitch yaw in radians about the fixed axes) and "scale" (sx sy sz); the
// identity and 1 1 1 where not given or unusable (with a problem in lost).
struct MeshPlacement {
    Frame origin;
    Vec3 scale{1, 1, 1};
};
MeshPlacement readMeshPlacement(const TELMURWrapper_AttribOwner& reference,
                                std::vector<Problem>& lost);

} // namespace telmur_export
