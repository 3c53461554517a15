// The SDK's enumerations as the library's numbers: one table of SDK constants per enumeration,
// in the order of the numbers they stand for (from 1), and one mapper for all of them.
#include "wrappers/Enumerations.h"

#include <cstddef>

namespace {

// The number of the first constant that value equals (its place in the table, from 1), or 0
// when it equals none of them.
template <class Number, class Enum, std::size_t N>
Number numberOf(const Enum& value, const Enum* const (&constants)[N]) noexcept {
    // Compares values, not addresses, and stops at the first match, so a constant listed twice
    // would get its earlier place. For a spherical joint the match is at i = 1, which gives 2.
    for (std::size_t i = 0; i < N; ++i)
        if (value == *constants[i])
            return static_cast<Number>(i + 1);
    // Zero stays free for "no match" because places are counted from 1.
    return static_cast<Number>(0);
}

// Fifteen entries, numbers 1 to 15. The table holds addresses, which are constant expressions for
// objects of static storage, so it can be constexpr without the SDK values being compile-time
// constants. Inserting or sorting entries would shift the numbers after them.
constexpr const telmur60::eJointEnum* kJointTypes[] = {
    &telmur60::eJointEnumRevolute,
    &telmur60::eJointEnumSpherical,
    &telmur60::eJointEnumConstantVelocity,
    &telmur60::eJointEnumPerpendicular,
    &telmur60::eJointEnumInline,
    &telmur60::eJointEnumFixed,
    &telmur60::eJointEnumInplane,
    &telmur60::eJointEnumUniversal,
    &telmur60::eJointEnumAtpoint,
    &telmur60::eJointEnumParallel,
    &telmur60::eJointEnumScrew,
    &telmur60::eJointEnumCylindrical,
    &telmur60::eJointEnumTranslational,
    &telmur60::eJointEnumOrientation,
    &telmur60::eJointEnumPlanar,
};

// Read left to right, row by row: X, Y and Z are 1 to 3, and Rx, Ry and Rz are 4 to 6.
constexpr const telmur60::eDegreeOfFreedomEnum* kDegreesOfFreedom[] = {
    &telmur60::eDegreeOfFreedomEnumX,  &telmur60::eDegreeOfFreedomEnumY,
    &telmur60::eDegreeOfFreedomEnumZ,  &telmur60::eDegreeOfFreedomEnumRx,
    &telmur60::eDegreeOfFreedomEnumRy, &telmur60::eDegreeOfFreedomEnumRz,
};

// Four entries, so General is 1 and Harmonic is 4.
constexpr const telmur60::eDriverEnum* kDriverTypes[] = {
    &telmur60::eDriverEnumGeneral,
    &telmur60::eDriverEnumConstant,
    &telmur60::eDriverEnumMotor,
    &telmur60::eDriverEnumHarmonic,
};

// Two entries to a row, 38 in all, counted across before down: Angle3D, on the right of the third
// row, is 6, and EqualDirection is 38. New constants belong at the end, together with a matching
// value in ConstraintType.
constexpr const telmur60::eConstraintEnum* kConstraintTypes[] = {
    &telmur60::eConstraintEnumRadius,         &telmur60::eConstraintEnumTangent,
    &telmur60::eConstraintEnumEqualCurvature, &telmur60::eConstraintEnumConcentric,
    &telmur60::eConstraintEnumMidpoint,       &telmur60::eConstraintEnumAngle3D,
    &telmur60::eConstraintEnumEqualDistance,  &telmur60::eConstraintEnumFixedParameter,
    &telmur60::eConstraintEnumSymmetric,      &telmur60::eConstraintEnumEqualSecondDerivative,
    &telmur60::eConstraintEnumDiameter,       &telmur60::eConstraintEnumCoupler,
    &telmur60::eConstraintEnumContact,        &telmur60::eConstraintEnumSpring,
    &telmur60::eConstraintEnumAngle2D,        &telmur60::eConstraintEnumCoincident,
    &telmur60::eConstraintEnumParallel,       &telmur60::eConstraintEnumPerpendicular,
    &telmur60::eConstraintEnumEqualParameter, &telmur60::eConstraintEnumEqualRadius,
    &telmur60::eConstraintEnumForce,          &telmur60::eConstraintEnumMajorRadius,
    &telmur60::eConstraintEnumJoint,          &telmur60::eConstraintEnumMinorRadius,
    &telmur60::eConstraintEnumTouchAlign,     &telmur60::eConstraintEnumFixed,
    &telmur60::eConstraintEnumHalfAngle,      &telmur60::eConstraintEnumBushing,
    &telmur60::eConstraintEnumEqualLength,    &telmur60::eConstraintEnumDistance,
    &telmur60::eConstraintEnumSignedDistance, &telmur60::eConstraintEnumDriver,
    &telmur60::eConstraintEnumDamper,         &telmur60::eConstraintEnumLimitsDependency,
    &telmur60::eConstraintEnumLength,         &telmur60::eConstraintEnumEqualFirstDerivative,
    &telmur60::eConstraintEnumRigid,          &telmur60::eConstraintEnumEqualDirection,
};

// Numbers 1 to 23, from ProcessVariableValue to Linked. The constructor of a GDE reference stores
// them and its JSON writer puts them out, so reordering changes exported data.
constexpr const telmur60::eGDERelationshipType* kRelationshipTypes[] = {
    &telmur60::eGDERelationshipTypeProcessVariableValue,
    &telmur60::eGDERelationshipTypeRoute,
    &telmur60::eGDERelationshipTypeProcessVariable,
    &telmur60::eGDERelationshipTypeRealisation,
    &telmur60::eGDERelationshipTypeConnection,
    &telmur60::eGDERelationshipTypeAttached,
    &telmur60::eGDERelationshipTypeMass,
    &telmur60::eGDERelationshipTypeMisc,
    &telmur60::eGDERelationshipTypeSignalTransmitter,
    &telmur60::eGDERelationshipTypeSoftware,
    &telmur60::eGDERelationshipTypeProcessorGateway,
    &telmur60::eGDERelationshipTypeSignalValue,
    &telmur60::eGDERelationshipTypeSharedAssociated,
    &telmur60::eGDERelationshipTypeSignalSource,
    &telmur60::eGDERelationshipTypeImplementation,
    &telmur60::eGDERelationshipTypeSignalTarget,
    &telmur60::eGDERelationshipTypeRelated,
    &telmur60::eGDERelationshipTypeRedundancy,
    &telmur60::eGDERelationshipTypeComponent,
    &telmur60::eGDERelationshipTypeImplements,
    &telmur60::eGDERelationshipTypeAssociated,
    &telmur60::eGDERelationshipTypeStart,
    &telmur60::eGDERelationshipTypeLinked,
};

// Five entries, again counted across the rows: Locator is 3 and BaseFrame is 5.
constexpr const telmur60::eMarkerEnum* kMarkerTypes[] = {
    &telmur60::eMarkerEnumReferenceFrame, &telmur60::eMarkerEnumToolFrame,
    &telmur60::eMarkerEnumLocator,        &telmur60::eMarkerEnumToolCentrePointFrame,
    &telmur60::eMarkerEnumBaseFrame,
};

} // namespace

// Only the target type is named; the SDK type and the table length are deduced from the arguments.
// JointType must number its values as the table does, since the place is simply cast to it.
TELMURTypes::JointType TELMURTypes::toJointType(const telmur60::eJointEnum& value) noexcept {
    return numberOf<JointType>(value, kJointTypes);
}

// Takes its argument by value, unlike the other mappers, but the lookup is the same: Ry gives 5.
TELMURTypes::DegreeOfFreedom
TELMURTypes::toDegreeOfFreedom(telmur60::eDegreeOfFreedomEnum value) noexcept {
    return numberOf<DegreeOfFreedom>(value, kDegreesOfFreedom);
}

// Constraints have their own numbering even where names coincide with joints: Parallel is 17 here
// but 10 as a joint type.
TELMURWrapper_Constraint::ConstraintType
TELMUR_Enumerations::toConstraintType(const telmur60::eConstraintEnum& value) noexcept {
    return numberOf<TELMURWrapper_Constraint::ConstraintType>(value, kConstraintTypes);
}

// A driver type missing from the table comes back as 0, so callers have to expect that value as
// well as 1 to 4.
TELMURWrapper_DriverComponent::DriverType
TELMUR_Enumerations::toDriverType(const telmur60::eDriverEnum& value) noexcept {
    return numberOf<TELMURWrapper_DriverComponent::DriverType>(value, kDriverTypes);
}

// Used while a GDE reference is being constructed; being noexcept, it gives 0 for an unknown type
// instead of failing the construction.
TELMURWrapper_GDEReference::RelationshipType
TELMUR_Enumerations::toRelationshipType(const telmur60::eGDERelationshipType& value) noexcept {
    return numberOf<TELMURWrapper_GDEReference::RelationshipType>(value, kRelationshipTypes);
}

// The table passed has to hold constants of the same SDK enumeration as the value, otherwise the
// template does not compile.
TELMURWrapper_Marker::MarkerType
TELMUR_Enumerations::toMarkerType(const telmur60::eMarkerEnum& value) noexcept {
    return numberOf<TELMURWrapper_Marker::MarkerType>(value, kMarkerTypes);
}
