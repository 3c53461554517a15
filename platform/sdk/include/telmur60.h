// The schema classes of the document format (schema 6.0): one class per element
// name, their class tokens and their enumerations.
//
// Ownership: every object is owned by the tree of the root handle that Load gave
// (telmur_api::Handle); the pointers that getters and resolve operations hand
// out stay valid until that root handle is destroyed, and are never freed by
// the caller. Array getters append to the array they are given, in document
// order. Resolve operations fill a handle that owns nothing.
#pragma once

#include "telmur_api.h"

namespace telmur60 {

// Class tokens, one per schema class, for telmur_api::Object::Is and IsSubClass.
inline constexpr telmur_api::ClassToken telmurClassDocument = 1;
inline constexpr telmur_api::ClassToken telmurClassApplicationRef = 2;
inline constexpr telmur_api::ClassToken telmurClassUserValue = 3;
inline constexpr telmur_api::ClassToken telmurClassIdObject = 4;
inline constexpr telmur_api::ClassToken telmurClassDocumentHeader = 5;
inline constexpr telmur_api::ClassToken telmurClassTransform = 6;
inline constexpr telmur_api::ClassToken telmurClassDescriptionObject = 7;
inline constexpr telmur_api::ClassToken telmurClassAttribute = 8;
inline constexpr telmur_api::ClassToken telmurClassUserData = 9;
inline constexpr telmur_api::ClassToken telmurClassEntityRef = 10;
inline constexpr telmur_api::ClassToken telmurClassLocatorRef = 11;
inline constexpr telmur_api::ClassToken telmurClassViewControl = 12;
inline constexpr telmur_api::ClassToken telmurClassAttribOwner = 13;
inline constexpr telmur_api::ClassToken telmurClassDriverComponent = 14;
inline constexpr telmur_api::ClassToken telmurClassDriverData = 15;
inline constexpr telmur_api::ClassToken telmurClassExternalReference = 16;
inline constexpr telmur_api::ClassToken telmurClassGDEReference = 17;
inline constexpr telmur_api::ClassToken telmurClassConstraintTargetRef = 18;
inline constexpr telmur_api::ClassToken telmurClassJointData = 19;
inline constexpr telmur_api::ClassToken telmurClassMarker = 20;
inline constexpr telmur_api::ClassToken telmurClassProperty = 21;
inline constexpr telmur_api::ClassToken telmurClassJointLimits = 22;
inline constexpr telmur_api::ClassToken telmurClassPropertyGroup = 23;
inline constexpr telmur_api::ClassToken telmurClassRangeWithUnit = 24;
inline constexpr telmur_api::ClassToken telmurClassEntity3D = 25;
inline constexpr telmur_api::ClassToken telmurClassManaged = 26;
inline constexpr telmur_api::ClassToken telmurClassGDE = 27;
inline constexpr telmur_api::ClassToken telmurClassConstraint = 28;
inline constexpr telmur_api::ClassToken telmurClassStructure = 29;
inline constexpr telmur_api::ClassToken telmurClassMechanism = 30;
inline constexpr telmur_api::ClassToken telmurClassStructureRevision = 31;
inline constexpr telmur_api::ClassToken telmurClassMechanismRevision = 32;
inline constexpr telmur_api::ClassToken telmurClassStructureRevisionView = 33;
inline constexpr telmur_api::ClassToken telmurClassMechanismRevisionView = 34;
inline constexpr telmur_api::ClassToken telmurClassStructureUsage = 35;
inline constexpr telmur_api::ClassToken telmurClassInstance = 36;
inline constexpr telmur_api::ClassToken telmurClassGDEInstance = 37;
inline constexpr telmur_api::ClassToken telmurClassConstraintInstance = 38;
inline constexpr telmur_api::ClassToken telmurClassMechanismInstance = 39;
inline constexpr telmur_api::ClassToken telmurClassOccurrence = 40;
inline constexpr telmur_api::ClassToken telmurClassMechanismOccurrence = 41;

namespace detail {
// A value of one of the SDK's enumerations: one of its constants, or
// "unknown" (the default value), which equals none of the constants.
template <typename Derived> class Enumeration {
public:
    constexpr Enumeration() = default;
    explicit constexpr Enumeration(int value) : value_(value) {}
    // The constant's place in its list (from 1), or 0 for "unknown".
    constexpr int Value() const { return value_; }
    friend constexpr bool operator==(const Enumeration& a, const Enumeration& b) {
        return a.value_ == b.value_;
    }

private:
    int value_ = 0;
};
} // namespace detail

class eJointEnum : public detail::Enumeration<eJointEnum> {
public:
    using Enumeration::Enumeration;
};
inline constexpr eJointEnum eJointEnumRevolute{1};
inline constexpr eJointEnum eJointEnumSpherical{2};
inline constexpr eJointEnum eJointEnumConstantVelocity{3};
inline constexpr eJointEnum eJointEnumPerpendicular{4};
inline constexpr eJointEnum eJointEnumInline{5};
inline constexpr eJointEnum eJointEnumFixed{6};
inline constexpr eJointEnum eJointEnumInplane{7};
inline constexpr eJointEnum eJointEnumUniversal{8};
inline constexpr eJointEnum eJointEnumAtpoint{9};
inline constexpr eJointEnum eJointEnumParallel{10};
inline constexpr eJointEnum eJointEnumScrew{11};
inline constexpr eJointEnum eJointEnumCylindrical{12};
inline constexpr eJointEnum eJointEnumTranslational{13};
inline constexpr eJointEnum eJointEnumOrientation{14};
inline constexpr eJointEnum eJointEnumPlanar{15};

class eDegreeOfFreedomEnum : public detail::Enumeration<eDegreeOfFreedomEnum> {
public:
    using Enumeration::Enumeration;
};
inline constexpr eDegreeOfFreedomEnum eDegreeOfFreedomEnumX{1};
inline constexpr eDegreeOfFreedomEnum eDegreeOfFreedomEnumY{2};
inline constexpr eDegreeOfFreedomEnum eDegreeOfFreedomEnumZ{3};
inline constexpr eDegreeOfFreedomEnum eDegreeOfFreedomEnumRx{4};
inline constexpr eDegreeOfFreedomEnum eDegreeOfFreedomEnumRy{5};
inline constexpr eDegreeOfFreedomEnum eDegreeOfFreedomEnumRz{6};

class eDriverEnum : public detail::Enumeration<eDriverEnum> {
public:
    using Enumeration::Enumeration;
};
inline constexpr eDriverEnum eDriverEnumGeneral{1};
inline constexpr eDriverEnum eDriverEnumConstant{2};
inline constexpr eDriverEnum eDriverEnumMotor{3};
inline constexpr eDriverEnum eDriverEnumHarmonic{4};

class eMarkerEnum : public detail::Enumeration<eMarkerEnum> {
public:
    using Enumeration::Enumeration;
};
inline constexpr eMarkerEnum eMarkerEnumReferenceFrame{1};
inline constexpr eMarkerEnum eMarkerEnumToolFrame{2};
inline constexpr eMarkerEnum eMarkerEnumLocator{3};
inline constexpr eMarkerEnum eMarkerEnumToolCentrePointFrame{4};
inline constexpr eMarkerEnum eMarkerEnumBaseFrame{5};

class eGDERelationshipType : public detail::Enumeration<eGDERelationshipType> {
public:
    using Enumeration::Enumeration;
};
inline constexpr eGDERelationshipType eGDERelationshipTypeProcessVariableValue{1};
inline constexpr eGDERelationshipType eGDERelationshipTypeRoute{2};
inline constexpr eGDERelationshipType eGDERelationshipTypeProcessVariable{3};
inline constexpr eGDERelationshipType eGDERelationshipTypeRealisation{4};
inline constexpr eGDERelationshipType eGDERelationshipTypeConnection{5};
inline constexpr eGDERelationshipType eGDERelationshipTypeAttached{6};
inline constexpr eGDERelationshipType eGDERelationshipTypeMass{7};
inline constexpr eGDERelationshipType eGDERelationshipTypeMisc{8};
inline constexpr eGDERelationshipType eGDERelationshipTypeSignalTransmitter{9};
inline constexpr eGDERelationshipType eGDERelationshipTypeSoftware{10};
inline constexpr eGDERelationshipType eGDERelationshipTypeProcessorGateway{11};
inline constexpr eGDERelationshipType eGDERelationshipTypeSignalValue{12};
inline constexpr eGDERelationshipType eGDERelationshipTypeSharedAssociated{13};
inline constexpr eGDERelationshipType eGDERelationshipTypeSignalSource{14};
inline constexpr eGDERelationshipType eGDERelationshipTypeImplementation{15};
inline constexpr eGDERelationshipType eGDERelationshipTypeSignalTarget{16};
inline constexpr eGDERelationshipType eGDERelationshipTypeRelated{17};
inline constexpr eGDERelationshipType eGDERelationshipTypeRedundancy{18};
inline constexpr eGDERelationshipType eGDERelationshipTypeComponent{19};
inline constexpr eGDERelationshipType eGDERelationshipTypeImplements{20};
inline constexpr eGDERelationshipType eGDERelationshipTypeAssociated{21};
inline constexpr eGDERelationshipType eGDERelationshipTypeStart{22};
inline constexpr eGDERelationshipType eGDERelationshipTypeLinked{23};

class eConstraintEnum : public detail::Enumeration<eConstraintEnum> {
public:
    using Enumeration::Enumeration;
};
inline constexpr eConstraintEnum eConstraintEnumRadius{1};
inline constexpr eConstraintEnum eConstraintEnumTangent{2};
inline constexpr eConstraintEnum eConstraintEnumEqualCurvature{3};
inline constexpr eConstraintEnum eConstraintEnumConcentric{4};
inline constexpr eConstraintEnum eConstraintEnumMidpoint{5};
inline constexpr eConstraintEnum eConstraintEnumAngle3D{6};
inline constexpr eConstraintEnum eConstraintEnumEqualDistance{7};
inline constexpr eConstraintEnum eConstraintEnumFixedParameter{8};
inline constexpr eConstraintEnum eConstraintEnumSymmetric{9};
inline constexpr eConstraintEnum eConstraintEnumEqualSecondDerivative{10};
inline constexpr eConstraintEnum eConstraintEnumDiameter{11};
inline constexpr eConstraintEnum eConstraintEnumCoupler{12};
inline constexpr eConstraintEnum eConstraintEnumContact{13};
inline constexpr eConstraintEnum eConstraintEnumSpring{14};
inline constexpr eConstraintEnum eConstraintEnumAngle2D{15};
inline constexpr eConstraintEnum eConstraintEnumCoincident{16};
inline constexpr eConstraintEnum eConstraintEnumParallel{17};
inline constexpr eConstraintEnum eConstraintEnumPerpendicular{18};
inline constexpr eConstraintEnum eConstraintEnumEqualParameter{19};
inline constexpr eConstraintEnum eConstraintEnumEqualRadius{20};
inline constexpr eConstraintEnum eConstraintEnumForce{21};
inline constexpr eConstraintEnum eConstraintEnumMajorRadius{22};
inline constexpr eConstraintEnum eConstraintEnumJoint{23};
inline constexpr eConstraintEnum eConstraintEnumMinorRadius{24};
inline constexpr eConstraintEnum eConstraintEnumTouchAlign{25};
inline constexpr eConstraintEnum eConstraintEnumFixed{26};
inline constexpr eConstraintEnum eConstraintEnumHalfAngle{27};
inline constexpr eConstraintEnum eConstraintEnumBushing{28};
inline constexpr eConstraintEnum eConstraintEnumEqualLength{29};
inline constexpr eConstraintEnum eConstraintEnumDistance{30};
inline constexpr eConstraintEnum eConstraintEnumSignedDistance{31};
inline constexpr eConstraintEnum eConstraintEnumDriver{32};
inline constexpr eConstraintEnum eConstraintEnumDamper{33};
inline constexpr eConstraintEnum eConstraintEnumLimitsDependency{34};
inline constexpr eConstraintEnum eConstraintEnumLength{35};
inline constexpr eConstraintEnum eConstraintEnumEqualFirstDerivative{36};
inline constexpr eConstraintEnum eConstraintEnumRigid{37};
inline constexpr eConstraintEnum eConstraintEnumEqualDirection{38};

class eTransformationType : public detail::Enumeration<eTransformationType> {
public:
    using Enumeration::Enumeration;
};
inline constexpr eTransformationType eTransformationTypeScale{1};
inline constexpr eTransformationType eTransformationTypeTranslate{2};
inline constexpr eTransformationType eTransformationTypeRotate{3};
inline constexpr eTransformationType eTransformationTypeGeneral3{4};
inline constexpr eTransformationType eTransformationTypeGeneral4{5};

class ApplicationRef;
class Attribute;
class ConstraintTargetRef;
class DocumentHeader;
class DriverComponent;
class DriverData;
class EntityRef;
class GDEReference;
class JointData;
class Marker;
class Occurrence;
class Property;
class PropertyGroup;
class RangeWithUnit;
class Structure;
class StructureRevision;
class Transform;
class UserValue;
class ViewControl;
class AttribOwner;

// The root element of a document file.
class Document : public telmur_api::Object {
public:
    void GetHeaders(telmur_api::Array<DocumentHeader*>& headers) const;
    // Structures and mechanisms.
    void GetStructures(telmur_api::Array<Structure*>& structures) const;
    // Structure revisions and mechanism revisions.
    void GetStructureRevisions(telmur_api::Array<StructureRevision*>& revisions) const;
    void GetViewControls(telmur_api::Array<ViewControl*>& viewControls) const;
    // Every other top-level attribute owner (views, instances, constraints, ...).
    void GetAttribOwners(telmur_api::Array<AttribOwner*>& owners) const;
};

// An application's name for an element (not an identified object).
class ApplicationRef : public telmur_api::Object {
public:
    int HasApplication() const;
    telmur_api::String GetApplication() const;
    int HasLabel() const;
    telmur_api::String GetLabel() const;
};

// One titled value of user data (not an identified object).
class UserValue : public telmur_api::Object {
public:
    int HasTitle() const;
    telmur_api::String GetTitle() const;
    int HasValue() const;
    telmur_api::String GetValue() const;
};

// An element with an id (GetId of telmur_api::Object).
class IdObject : public telmur_api::Object {};

class DocumentHeader : public IdObject {
public:
    int NumberOfTraverseRootURIs() const;
    // Resolves entry index (from 0) of traverseRootRefs.
    telmur_api::Result ResolveTraverseRootURI(int index, telmur_api::Handle& target,
                                              telmur_api::Configuration* configuration) const;
};

// A placement: a transformation type and numbers as text content (GetContent).
class Transform : public IdObject {
public:
    // general4 when the attribute is missing; unknown for an unknown literal.
    eTransformationType GetType() const;
};

class DescriptionObject : public IdObject {
public:
    int HasName() const;
    telmur_api::String GetName() const;
    void GetApplicationRefs(telmur_api::Array<ApplicationRef*>& refs) const;
};

class Attribute : public DescriptionObject {};

class UserData : public Attribute {
public:
    void GetUserValues(telmur_api::Array<UserValue*>& values) const;
};

class EntityRef : public DescriptionObject {};
class LocatorRef : public EntityRef {};
class ViewControl : public DescriptionObject {};

class AttribOwner : public DescriptionObject {
public:
    // Attribute and UserData children.
    void GetAttributes(telmur_api::Array<Attribute*>& attributes) const;
};

class DriverComponent : public AttribOwner {
public:
    eDriverEnum GetType() const;
    eDegreeOfFreedomEnum GetDegreeOfFreedom() const;
    int HasVelocity() const;
    // The velocity, or 0 when there is none.
    double GetVelocity() const;
    int HasAcceleration() const;
    // The acceleration, or 0 when there is none.
    double GetAcceleration() const;
};

class DriverData : public AttribOwner {
public:
    void GetDriverComponents(telmur_api::Array<DriverComponent*>& components) const;
};

// A reference to a file outside the document (JT geometry among others).
class ExternalReference : public AttribOwner {
public:
    int HasLocation() const;
    telmur_api::String GetLocation() const;
    int HasFormat() const;
    telmur_api::String GetFormat() const;
};

class GDEReference : public AttribOwner {
public:
    // The EntityRef or LocatorRef child, or null when there is none.
    EntityRef* GetEntityRef() const;
    eGDERelationshipType GetType() const;
    int HasOccurrenceURI() const;
    telmur_api::Result ResolveOccurrenceURI(telmur_api::Handle& target,
                                            telmur_api::Configuration* configuration) const;
    int NumberOfPathURIs() const;
    // Resolves entry index (from 0) of pathRefs.
    telmur_api::Result ResolvePathURI(int index, telmur_api::Handle& target,
                                      telmur_api::Configuration* configuration) const;
    int HasTargetURI() const;
    telmur_api::Result ResolveTargetURI(telmur_api::Handle& target,
                                        telmur_api::Configuration* configuration) const;
};

class ConstraintTargetRef : public GDEReference {};

class JointData : public AttribOwner {
public:
    eJointEnum GetType() const;
};

class Marker : public AttribOwner {
public:
    eMarkerEnum GetType() const;
    // The Transform child, or null when there is none.
    Transform* GetTransform() const;
};

class Property : public AttribOwner {};

class JointLimits : public Property {
public:
    // The RangeWithUnit child, or null when there is none.
    RangeWithUnit* GetRangeWithUnit() const;
    eDegreeOfFreedomEnum GetDegreeOfFreedom() const;
};

class PropertyGroup : public AttribOwner {
public:
    // Property and JointLimits children.
    void GetProperties(telmur_api::Array<Property*>& properties) const;
};

class RangeWithUnit : public AttribOwner {
public:
    int HasLowerLimit() const;
    // The lower limit, or 0 when there is none.
    double GetLowerLimit() const;
    int HasUpperLimit() const;
    // The upper limit, or 0 when there is none.
    double GetUpperLimit() const;
    // The unit is kept as written; nothing converts by it.
    int HasUnit() const;
    telmur_api::String GetUnit() const;
};

class Entity3D : public AttribOwner {};

class Managed : public Entity3D {
public:
    int HasSubType() const;
    telmur_api::String GetSubType() const;
};

class GDE : public Managed {};

class Constraint : public GDE {
public:
    eConstraintEnum GetType() const;
    // The JointData child, or null when there is none.
    JointData* GetJointData() const;
};

class Structure : public Managed {};
class Mechanism : public Structure {};

class StructureRevision : public Managed {
public:
    int HasRevision() const;
    telmur_api::String GetRevision() const;
    int HasMasterURI() const;
    telmur_api::Result ResolveMasterURI(telmur_api::Handle& target,
                                        telmur_api::Configuration* configuration) const;
};

class MechanismRevision : public StructureRevision {};

class StructureRevisionView : public Managed {
public:
    // Occurrence and MechanismOccurrence children.
    void GetOccurrences(telmur_api::Array<Occurrence*>& occurrences) const;
    int HasRevisionURI() const;
    telmur_api::Result ResolveRevisionURI(telmur_api::Handle& target,
                                          telmur_api::Configuration* configuration) const;
    int NumberOfInstanceRefs() const;
    // The element named by entry index (from 0) of instanceRefs, or null when the
    // entry names no element of the document (or the index is out of range).
    IdObject* ResolveInstanceRef(int index, telmur_api::Configuration* configuration) const;
    int NumberOfGdeInstanceURIs() const;
    // Resolves entry index (from 0) of gdeInstanceRefs.
    telmur_api::Result ResolveGdeInstanceURI(int index, telmur_api::Handle& target,
                                             telmur_api::Configuration* configuration) const;
};

class MechanismRevisionView : public StructureRevisionView {
public:
    void GetMarkers(telmur_api::Array<Marker*>& markers) const;
};

class StructureUsage : public Managed {
public:
    // The PropertyGroup child, or null when there is none.
    PropertyGroup* GetPropertyGroup() const;
    // GDEReference and ConstraintTargetRef children; for a ConstraintInstance
    // the GDEReference children only (its target references are listed by
    // GetConstraintTargetRefs).
    void GetReferences(telmur_api::Array<GDEReference*>& references) const;
    int HasPartURI() const;
    telmur_api::Result ResolvePartURI(telmur_api::Handle& target,
                                      telmur_api::Configuration* configuration) const;
    int HasInstancedURI() const;
    telmur_api::Result ResolveInstancedURI(telmur_api::Handle& target,
                                           telmur_api::Configuration* configuration) const;
};

class Instance : public StructureUsage {};
class GDEInstance : public Instance {};

class ConstraintInstance : public GDEInstance {
public:
    // The DriverData child, or null when there is none.
    DriverData* GetDriverData() const;
    void GetConstraintTargetRefs(telmur_api::Array<ConstraintTargetRef*>& targets) const;
};

class MechanismInstance : public Instance {
public:
    void GetMarkers(telmur_api::Array<Marker*>& markers) const;
};

class Occurrence : public StructureUsage {
public:
    int NumberOfInstanceURIs() const;
    // Resolves entry index (from 0) of instanceRefs.
    telmur_api::Result ResolveInstanceURI(int index, telmur_api::Handle& target,
                                          telmur_api::Configuration* configuration) const;
};

class MechanismOccurrence : public Occurrence {
public:
    void GetMarkers(telmur_api::Array<Marker*>& markers) const;
};

} // namespace telmur60
