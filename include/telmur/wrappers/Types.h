// Shared enumerations of the constraint wrappers and the mechanism analysis: joint types and
// degrees of freedom, with their mappings from the SDK's enumerations.
#pragma once

#include <telmur60.h>

#include <cstdint>

namespace TELMURTypes {

// The kind of a joint, stored and written as its number; Unset when the SDK's value is none of
// the known ones.
enum class JointType : std::int32_t {
    Unset = 0,
    Revolute = 1,
    Spherical = 2,
    ConstantVelocity = 3,
    Perpendicular = 4,
    Inline = 5,
    Fixed = 6,
    Inplane = 7,
    Universal = 8,
    Atpoint = 9,
    Parallel = 10,
    Screw = 11,
    Cylindrical = 12,
    Translational = 13,
    Orientation = 14,
    Planar = 15,
};

// The degree of freedom that joint limits or a driver apply to, stored and written as its
// number; Unset when the SDK's value is none of the known ones.
enum class DegreeOfFreedom : std::int32_t {
    Unset = 0,
    X = 1,
    Y = 2,
    Z = 3,
    Rx = 4,
    Ry = 5,
    Rz = 6,
};

// The joint type of an SDK value: the first SDK constant it equals, or Unset.
JointType toJointType(const telmur60::eJointEnum& value) noexcept;
// The degree of freedom of an SDK value (taken by value): the first SDK constant it equals, or
// Unset.
DegreeOfFreedom toDegreeOfFreedom(telmur60::eDegreeOfFreedomEnum value) noexcept;

} // namespace TELMURTypes
