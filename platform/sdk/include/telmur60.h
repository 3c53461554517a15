// The schema classes of the document format (schema 6.0): one class per element
// name; their class tokens and enumerations are in telmur60_schema.h.
//
// Ownership: every object is owned by the tree of the root handle that Load gave
// (telmur_api::Handle); the pointers that getters and resolve operations hand
// out stay valid until that root handle is destroyed, and are never freed by
// the caller. Array getters append to the array they are given, in document
// order. Resolve operations fill a handle that owns nothing.
#pragma once

#include "telmur60_schema.h"
#include "telmur_api.h"

namespace telmur60 {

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
