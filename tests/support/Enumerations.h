// The enumerations of the document format: each literal with the SDK constant it stands for,
// in the order of the constants' numbers (from 1). The SDK tests check that a literal gives its
// constant; the wrapper tests write each literal and check the number its constant maps to.
#pragma once

#include <telmur60.h>

#include <vector>

namespace telmur_test {

// One literal of an enumeration and its SDK constant.
template <typename E> struct Literal {
    // The spelling used in the document, case included, as in "angle3D" or "toolCentrePointFrame".
    // It is unique within its table but not across them: "fixed", "parallel" and "perpendicular"
    // are both joint types and constraint types, so a literal has to be looked up in the table of
    // the attribute it was written for. The pointer refers to a string literal, which lives as
    // long as the program, so entries can be copied freely and own nothing.
    const char* text;
    // E keeps the tables apart: "fixed" pairs with eJointEnumFixed in one and eConstraintEnumFixed
    // in another, and a constant of one enumeration does not convert to a different one. In these
    // tables the constant's name is that of the enumeration followed by the literal with its first
    // letter capitalised, so "rx" goes with eDegreeOfFreedomEnumRx, which makes a wrong pairing
    // easy to spot. Place a new entry by its constant's number, not by the alphabet: a test that
    // derives the number from the position would otherwise be off for every entry after it.
    E constant;
};

// The joint types of JointData.
inline const std::vector<Literal<telmur60::eJointEnum>> kJointLiterals = {
    {"revolute", telmur60::eJointEnumRevolute},
    {"spherical", telmur60::eJointEnumSpherical},
    {"constantVelocity", telmur60::eJointEnumConstantVelocity},
    {"perpendicular", telmur60::eJointEnumPerpendicular},
    {"inline", telmur60::eJointEnumInline},
    {"fixed", telmur60::eJointEnumFixed},
    {"inplane", telmur60::eJointEnumInplane},
    {"universal", telmur60::eJointEnumUniversal},
    {"atpoint", telmur60::eJointEnumAtpoint},
    {"parallel", telmur60::eJointEnumParallel},
    {"screw", telmur60::eJointEnumScrew},
    {"cylindrical", telmur60::eJointEnumCylindrical},
    {"translational", telmur60::eJointEnumTranslational},
    {"orientation", telmur60::eJointEnumOrientation},
    {"planar", telmur60::eJointEnumPlanar},
};

// The degrees of freedom of JointLimits and DriverComponent.
inline const std::vector<Literal<telmur60::eDegreeOfFreedomEnum>> kDegreeOfFreedomLiterals = {
    {"x", telmur60::eDegreeOfFreedomEnumX},   {"y", telmur60::eDegreeOfFreedomEnumY},
    {"z", telmur60::eDegreeOfFreedomEnumZ},   {"rx", telmur60::eDegreeOfFreedomEnumRx},
    {"ry", telmur60::eDegreeOfFreedomEnumRy}, {"rz", telmur60::eDegreeOfFreedomEnumRz},
};

// The driver types of DriverComponent.
inline const std::vector<Literal<telmur60::eDriverEnum>> kDriverLiterals = {
    {"general", telmur60::eDriverEnumGeneral},
    {"constant", telmur60::eDriverEnumConstant},
    {"motor", telmur60::eDriverEnumMotor},
    {"harmonic", telmur60::eDriverEnumHarmonic},
};

// The marker types of Marker.
inline const std::vector<Literal<telmur60::eMarkerEnum>> kMarkerLiterals = {
    {"referenceFrame", telmur60::eMarkerEnumReferenceFrame},
    {"toolFrame", telmur60::eMarkerEnumToolFrame},
    {"locator", telmur60::eMarkerEnumLocator},
    {"toolCentrePointFrame", telmur60::eMarkerEnumToolCentrePointFrame},
    {"baseFrame", telmur60::eMarkerEnumBaseFrame},
};

// The relationship types of GDEReference.
inline const std::vector<Literal<telmur60::eGDERelationshipType>> kRelationshipLiterals = {
    {"processVariableValue", telmur60::eGDERelationshipTypeProcessVariableValue},
    {"route", telmur60::eGDERelationshipTypeRoute},
    {"processVariable", telmur60::eGDERelationshipTypeProcessVariable},
    {"realisation", telmur60::eGDERelationshipTypeRealisation},
    {"connection", telmur60::eGDERelationshipTypeConnection},
    {"attached", telmur60::eGDERelationshipTypeAttached},
    {"mass", telmur60::eGDERelationshipTypeMass},
    {"misc", telmur60::eGDERelationshipTypeMisc},
    {"signalTransmitter", telmur60::eGDERelationshipTypeSignalTransmitter},
    {"software", telmur60::eGDERelationshipTypeSoftware},
    {"processorGateway", telmur60::eGDERelationshipTypeProcessorGateway},
    {"signalValue", telmur60::eGDERelationshipTypeSignalValue},
    {"sharedAssociated", telmur60::eGDERelationshipTypeSharedAssociated},
    {"signalSource", telmur60::eGDERelationshipTypeSignalSource},
    {"implementation", telmur60::eGDERelationshipTypeImplementation},
    {"signalTarget", telmur60::eGDERelationshipTypeSignalTarget},
    {"related", telmur60::eGDERelationshipTypeRelated},
    {"redundancy", telmur60::eGDERelationshipTypeRedundancy},
    {"component", telmur60::eGDERelationshipTypeComponent},
    {"implements", telmur60::eGDERelationshipTypeImplements},
    {"associated", telmur60::eGDERelationshipTypeAssociated},
    {"start", telmur60::eGDERelationshipTypeStart},
    {"linked", telmur60::eGDERelationshipTypeLinked},
};

// The constraint types of Constraint.
inline const std::vector<Literal<telmur60::eConstraintEnum>> kConstraintLiterals = {
    {"radius", telmur60::eConstraintEnumRadius},
    {"tangent", telmur60::eConstraintEnumTangent},
    {"equalCurvature", telmur60::eConstraintEnumEqualCurvature},
    {"concentric", telmur60::eConstraintEnumConcentric},
    {"midpoint", telmur60::eConstraintEnumMidpoint},
    {"angle3D", telmur60::eConstraintEnumAngle3D},
    {"equalDistance", telmur60::eConstraintEnumEqualDistance},
    {"fixedParameter", telmur60::eConstraintEnumFixedParameter},
    {"symmetric", telmur60::eConstraintEnumSymmetric},
    {"equalSecondDerivative", telmur60::eConstraintEnumEqualSecondDerivative},
    {"diameter", telmur60::eConstraintEnumDiameter},
    {"coupler", telmur60::eConstraintEnumCoupler},
    {"contact", telmur60::eConstraintEnumContact},
    {"spring", telmur60::eConstraintEnumSpring},
    {"angle2D", telmur60::eConstraintEnumAngle2D},
    {"coincident", telmur60::eConstraintEnumCoincident},
    {"parallel", telmur60::eConstraintEnumParallel},
    {"perpendicular", telmur60::eConstraintEnumPerpendicular},
    {"equalParameter", telmur60::eConstraintEnumEqualParameter},
    {"equalRadius", telmur60::eConstraintEnumEqualRadius},
    {"force", telmur60::eConstraintEnumForce},
    {"majorRadius", telmur60::eConstraintEnumMajorRadius},
    {"joint", telmur60::eConstraintEnumJoint},
    {"minorRadius", telmur60::eConstraintEnumMinorRadius},
    {"touchAlign", telmur60::eConstraintEnumTouchAlign},
    {"fixed", telmur60::eConstraintEnumFixed},
    {"halfAngle", telmur60::eConstraintEnumHalfAngle},
    {"bushing", telmur60::eConstraintEnumBushing},
    {"equalLength", telmur60::eConstraintEnumEqualLength},
    {"distance", telmur60::eConstraintEnumDistance},
    {"signedDistance", telmur60::eConstraintEnumSignedDistance},
    {"driver", telmur60::eConstraintEnumDriver},
    {"damper", telmur60::eConstraintEnumDamper},
    {"limitsDependency", telmur60::eConstraintEnumLimitsDependency},
    {"length", telmur60::eConstraintEnumLength},
    {"equalFirstDerivative", telmur60::eConstraintEnumEqualFirstDerivative},
    {"rigid", telmur60::eConstraintEnumRigid},
    {"equalDirection", telmur60::eConstraintEnumEqualDirection},
};

// The transformation types of Transform.
inline const std::vector<Literal<telmur60::eTransformationType>> kTransformationLiterals = {
    {"scale", telmur60::eTransformationTypeScale},
    {"translate", telmur60::eTransformationTypeTranslate},
    {"rotate", telmur60::eTransformationTypeRotate},
    {"general3", telmur60::eTransformationTypeGeneral3},
    {"general4", telmur60::eTransformationTypeGeneral4},
};

} // namespace telmur_test
