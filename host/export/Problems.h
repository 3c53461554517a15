// What the robotics exports cannot carry as the document says it, as values: a kind and its
// parts (the texts and numbers it names), found while the joint tree is built. The sentence is
// made once, by describe(), where a problem is written (a file's comment) or printed (a
// warning); no code that finds a problem builds its words.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace telmur_export {

// A quantity of the user data, for the problems of its value.
enum class Quantity {
    Mass,         // kilograms
    CentreOfMass, // metres
    Inertia,      // kg m^2
    RevoluteEffort,
    TranslationalEffort,
    RevoluteVelocity,
    TranslationalVelocity,
    MeshOrigin, // texts[1]: the external reference's identifier
    MeshScale,  // texts[1]: the external reference's identifier
};

// What the export uses instead of an unusable value.
enum class Fallback {
    NotGiven,        // the mass taken as not given
    ComponentOrigin, // the centre of mass at the component's origin
    DefaultInertia,  // numbers[0]: the mass whose default inertia is used
    LeftOut,
    MeshAtOrigin,
    MeshNotScaled,
};

struct Problem {
    enum class Kind {
        // A marker's transform (texts: role "entrance", "binding" or "frame", marker id).
        TransformNotFinite,
        TransformScaled,
        TransformMirrored,
        TransformProjective,
        // A joint (texts and numbers as noted).
        JointTypeUnsupported, // texts: the joint type's name
        LimitsDoNotFit,       // texts: degree of freedom, "revolute" or "translational"
        DriverDoesNotFit,     // texts: degree of freedom, "revolute" or "translational"
        DriverSecondDof,      // texts: the driver's degree of freedom, the limits'
        LimitUnitUnknown,     // texts: unit, "revolute" or "translational"
        LowerAboveUpper,      // numbers: lower, upper
        LimitsNotFinite,
        DriverAcceleration, // numbers: the acceleration
        DriverType,         // texts: the driver type's name
        OtherDriver,        // texts: driver id, type, degree of freedom
        // A value of user data (quantity, texts[0] the value or unit as written).
        ValueNotNumbers,  // numbers[0]: how many numbers it needs
        ValueUnitUnknown, // texts[0]: the unit
        ValueNotFinite,
        ValueNotPositive,           // a mass or a scale
        ValueNegative,              // an effort or a velocity limit
        InertiaNotPositiveDefinite, // numbers: the principal moments, then the mass
        InertiaTriangle,            // numbers: the principal moments, then the mass
        InertiaWithoutMass,
        // Places beyond the range of doubles.
        CentreOfMassOutOfRange,
        OriginOutOfRange,
        FrameOutOfRange, // texts: the marker's id
        MeshOutOfRange,  // texts: the JT label
        // What took part in no hierarchy, or was written once for many.
        SharedFrames,      // numbers: markers, components placing them; texts: the first link
        HierarchyNotBuilt, // texts: the root component's name; numbers: 1 when memory ran out
        ComponentUnplaced, // texts: name, occurrence id (may be empty)
        JointNotSupported, // texts: name, joint type; numbers: markers
        FixedJointUnused,  // texts: name
        JointUnfollowed,   // texts: name
    };
    Problem(Kind kind, std::vector<std::string> texts = {}, std::vector<double> numbers = {},
            Quantity quantity = Quantity::Mass, Fallback fallback = Fallback::LeftOut)
        : kind(kind), texts(std::move(texts)), numbers(std::move(numbers)), quantity(quantity),
          fallback(fallback) {}

    Kind kind;
    std::vector<std::string> texts;
    std::vector<double> numbers;
    Quantity quantity;
    Fallback fallback;
};

// The problem in words ("the lower limit 1 lies above the upper limit -1: the limits are left
// out"); the texts it names are quoted and made valid XML text.
std::string describe(const Problem& problem);
// Each problem in words, in order.
std::vector<std::string> describeAll(const std::vector<Problem>& problems);
// The problem in words (for messages and tests).
std::ostream& operator<<(std::ostream& out, const Problem& problem);

} // namespace telmur_export
