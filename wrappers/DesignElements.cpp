// Design-element and reference wrappers: design elements and their instances, design-element
// references, entity and locator references, external references, properties and property
// groups.
#include <telmur/wrappers/DesignElements.h>

#include <telmur/Wrappers.h>

#include "model/OwnedLists.h"
#include "module/StaticStrings.h"
#include "module/TypeNames.h"
#include "wrappers/Enumerations.h"

using namespace TELMUR_Strings;

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_GDE
// ---------------------------------------------------------------------------------------------

TELMURWrapper_GDE::TELMURWrapper_GDE(telmur60::GDE& element, telmur_api::Result* result)
    : TELMURWrapper_Managed(element, result) {}

TELMURWrapper_GDE::~TELMURWrapper_GDE() = default;

// Chooses between the constraint wrapper and the plain one. Both ways hand the result on, since
// wrapping a design element may report something. The new wrapper belongs to the caller.
TELMURWrapper_GDE* TELMURWrapper_GDE::create(telmur60::GDE& element, telmur_api::Result* result) {
    if (element.IsSubClass(telmur60::telmurClassConstraint))
        return TELMURWrapper_Constraint::create(static_cast<telmur60::Constraint&>(element),
                                                result);
    return new TELMURWrapper_GDE(element, result);
}

// A constraint passes this test too, because create relies on IsSubClass accepting subclasses. A
// positive answer therefore does not mean a plain GDE.
bool TELMURWrapper_GDE::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassGDE);
}

// Unchecked cast: it is correct as long as GDE wrappers are built only from GDE elements, which
// the constructor's parameter type ensures.
telmur60::GDE& TELMURWrapper_GDE::getTELMURGDE() {
    return static_cast<telmur60::GDE&>(sdkObject());
}

const telmur60::GDE& TELMURWrapper_GDE::getTELMURGDE() const {
    return static_cast<const telmur60::GDE&>(sdkObject());
}

const ACL_String& TELMURWrapper_GDE::getObjectTypeName() const {
    return TELMUR_TypeNames::s_GDE;
}

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_GDEInstance
// ---------------------------------------------------------------------------------------------

TELMURWrapper_GDEInstance::TELMURWrapper_GDEInstance(telmur60::GDEInstance& element,
                                                     telmur_api::Result* result)
    : TELMURWrapper_Instance(element, result) {}

TELMURWrapper_GDEInstance::~TELMURWrapper_GDEInstance() = default;

// Mirrors GDE::create on the instance side: a constraint instance gets its own wrapper and any
// other instance this one. If constraints gain a further split, the two functions are separate
// places to look at.
TELMURWrapper_GDEInstance* TELMURWrapper_GDEInstance::create(telmur60::GDEInstance& element,
                                                             telmur_api::Result* result) {
    if (element.IsSubClass(telmur60::telmurClassConstraintInstance))
        return TELMURWrapper_ConstraintInstance::create(
            static_cast<telmur60::ConstraintInstance&>(element), result);
    return new TELMURWrapper_GDEInstance(element, result);
}

bool TELMURWrapper_GDEInstance::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassGDEInstance);
}

// Unchecked cast resting on the constructor's GDEInstance parameter.
telmur60::GDEInstance& TELMURWrapper_GDEInstance::getTELMURGDEInstance() {
    return static_cast<telmur60::GDEInstance&>(sdkObject());
}

const telmur60::GDEInstance& TELMURWrapper_GDEInstance::getTELMURGDEInstance() const {
    return static_cast<const telmur60::GDEInstance&>(sdkObject());
}

const ACL_String& TELMURWrapper_GDEInstance::getObjectTypeName() const {
    return TELMUR_TypeNames::s_GDEInstance;
}

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_GDEReference
// ---------------------------------------------------------------------------------------------

TELMURWrapper_GDEReference::TELMURWrapper_GDEReference(telmur60::GDEReference& element,
                                                       telmur_api::Result* result)
    : TELMURWrapper_AttribOwner(element, result), m_type(Unset), m_entityRef(nullptr),
      m_occurrence(), m_pathRefs() {
    // Nothing that concerns the entity reference is reported.
    if (telmur60::EntityRef* entity = element.GetEntityRef())
        m_entityRef = TELMURWrapper_EntityRef::create(*entity, nullptr);
    // Replaces the initial Unset with the place of the SDK constant in the relationship table: a
    // type of Route becomes 2, the second entry, and a type that is not in the table becomes 0.
    m_type = TELMUR_Enumerations::toRelationshipType(element.GetType());

    // Tells the helper whether there is an occurrence URI and which method resolves it. This comes
    // after the base constructor has run, because the resolver needs the SDK element from
    // sdkObject().
    openReference(m_occurrence, element.HasOccurrenceURI(),
                  &TELMURWrapper_GDEReference::resolveOccurrenceRef, result);
    // The path counterpart takes a count instead of a flag, since an element may have several path
    // URIs, each resolved by its index.
    openReferenceList(m_pathRefs, element.NumberOfPathURIs(),
                      &TELMURWrapper_GDEReference::resolvePathRefs, result);
}

// The entity reference wrapper was allocated by create and is owned here. When the element had
// none the pointer is still null, and deleting null does nothing.
TELMURWrapper_GDEReference::~TELMURWrapper_GDEReference() {
    delete m_entityRef;
    m_pathRefs.removeAllFreeBuf();
}

// Constraint target references are split off here, so AttribOwner::create needs to know only the
// GDE reference class.
TELMURWrapper_GDEReference* TELMURWrapper_GDEReference::create(telmur60::GDEReference& element,
                                                               telmur_api::Result* result) {
    if (element.IsSubClass(telmur60::telmurClassConstraintTargetRef))
        return TELMURWrapper_ConstraintTargetRef::create(
            static_cast<telmur60::ConstraintTargetRef&>(element), result);
    return new TELMURWrapper_GDEReference(element, result);
}

bool TELMURWrapper_GDEReference::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassGDEReference);
}

telmur60::GDEReference& TELMURWrapper_GDEReference::getTELMURGDEReference() {
    return static_cast<telmur60::GDEReference&>(sdkObject());
}

const telmur60::GDEReference& TELMURWrapper_GDEReference::getTELMURGDEReference() const {
    return static_cast<const telmur60::GDEReference&>(sdkObject());
}

// Supplies the generic helper with what is specific to the occurrence: the member to fill, the
// class expected of the target (Managed) and a lambda that asks the SDK for the target.
void TELMURWrapper_GDEReference::resolveOccurrenceRef(telmur_api::Result* result) {
    const telmur60::GDEReference& element = getTELMURGDEReference();
    resolveReference(m_occurrence, telmur60::telmurClassManaged, result,
                     [&element](telmur_api::Handle& target) {
                         // The SDK call gets no result of its own. The caller's result goes to
                         // resolveReference instead, which leaves the reporting to that helper.
                         return element.ResolveOccurrenceURI(target, nullptr);
                     });
}

// Same pattern as for the occurrence, applied to a list. The expected target class is AttribOwner
// here, not Managed, and the lambda receives the index of the path URI to resolve.
void TELMURWrapper_GDEReference::resolvePathRefs(telmur_api::Result* result) {
    const telmur60::GDEReference& element = getTELMURGDEReference();
    resolveReferenceList(m_pathRefs, telmur60::telmurClassAttribOwner, result,
                         [&element](int index, telmur_api::Handle& target) {
                             return element.ResolvePathURI(index, target, nullptr);
                         });
}

// The two tests are not the same question: the occurrence merely must not be in the unresolved
// state, while the path list has to count as resolved. The entity reference plays no part, because
// it is wrapped directly in the constructor and has no URI to follow.
bool TELMURWrapper_GDEReference::gdeReferencesResolved() const noexcept {
    return !m_occurrence.isUnresolved() && m_pathRefs.isResolved();
}

// Both resolvers run whatever the first one achieves, so a failed occurrence does not keep the
// paths from being tried. The return value is read from the stored state afterwards and therefore
// must stay last.
bool TELMURWrapper_GDEReference::resolveReferences_internal(telmur_api::Result* result) {
    resolveOccurrenceRef(result);
    resolvePathRefs(result);
    return gdeReferencesResolved();
}

const ACL_String& TELMURWrapper_GDEReference::getObjectTypeName() const {
    return TELMUR_TypeNames::s_GDEReference;
}

void TELMURWrapper_GDEReference::writeToJson(JsonObj& obj) const {
    TELMURWrapper_AttribOwner::writeToJson(obj);
    // The type is written as a number, not a name, so the order of the relationship table is part
    // of the output: Route appears as 2, and a type without a match as 0.
    writeIntegerToJson(obj, s_RelationshipType, static_cast<std::int64_t>(m_type));
    writeCrossReferenceToJson(obj, s_OccurrenceRef, m_occurrence);
    // Keyed by the declared class's type name, also for a locator reference.
    if (m_entityRef)
        writeObjectToJson(obj, TELMUR_TypeNames::s_EntityRef, *m_entityRef);
    // Handed over without an emptiness check here, unlike the entity reference, which is written
    // only when there is one.
    writeCrossReferenceVectorToJson(obj, s_PathRefs, m_pathRefs);
}

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_EntityRef, TELMURWrapper_LocatorRef
// ---------------------------------------------------------------------------------------------

TELMURWrapper_EntityRef::TELMURWrapper_EntityRef(telmur60::EntityRef& element)
    : TELMURWrapper_DescriptionObject(element) {}

TELMURWrapper_EntityRef::~TELMURWrapper_EntityRef() = default;

// Reached from DescriptionObject::create and from the constructor of a GDE reference, which passes
// a null result. That works because the result is only handed on to LocatorRef::create, which
// ignores it. Code added here must not assume that the result is set.
TELMURWrapper_EntityRef* TELMURWrapper_EntityRef::create(telmur60::EntityRef& element,
                                                         telmur_api::Result* result) {
    if (element.IsSubClass(telmur60::telmurClassLocatorRef))
        return TELMURWrapper_LocatorRef::create(static_cast<telmur60::LocatorRef&>(element),
                                                result);
    return new TELMURWrapper_EntityRef(element);
}

// True for locator references as well, as these are a subclass of entity references.
bool TELMURWrapper_EntityRef::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassEntityRef);
}

// Unchecked cast; a locator reference wrapper also passes through this constructor, with an
// element that is an EntityRef too.
telmur60::EntityRef& TELMURWrapper_EntityRef::getTELMUREntityRef() {
    return static_cast<telmur60::EntityRef&>(sdkObject());
}

const telmur60::EntityRef& TELMURWrapper_EntityRef::getTELMUREntityRef() const {
    return static_cast<const telmur60::EntityRef&>(sdkObject());
}

const ACL_String& TELMURWrapper_EntityRef::getObjectTypeName() const {
    return TELMUR_TypeNames::s_EntityRef;
}

// Adds no data to the entity reference. The separate class exists for the type: it has its own
// class test, type name and typed access to the SDK element.
TELMURWrapper_LocatorRef::TELMURWrapper_LocatorRef(telmur60::LocatorRef& element)
    : TELMURWrapper_EntityRef(element) {}

TELMURWrapper_LocatorRef::~TELMURWrapper_LocatorRef() = default;

// Last step for a locator reference. Like EntityRef::create it may be given a null result, and it
// does not touch it.
TELMURWrapper_LocatorRef* TELMURWrapper_LocatorRef::create(telmur60::LocatorRef& element,
                                                           telmur_api::Result*) {
    return new TELMURWrapper_LocatorRef(element);
}

bool TELMURWrapper_LocatorRef::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassLocatorRef);
}

// Unchecked cast, valid because the constructor admits nothing wider than a LocatorRef.
telmur60::LocatorRef& TELMURWrapper_LocatorRef::getTELMURLocatorRef() {
    return static_cast<telmur60::LocatorRef&>(sdkObject());
}

const telmur60::LocatorRef& TELMURWrapper_LocatorRef::getTELMURLocatorRef() const {
    return static_cast<const telmur60::LocatorRef&>(sdkObject());
}

const ACL_String& TELMURWrapper_LocatorRef::getObjectTypeName() const {
    return TELMUR_TypeNames::s_LocatorRef;
}

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_ExternalReference
// ---------------------------------------------------------------------------------------------

TELMURWrapper_ExternalReference::TELMURWrapper_ExternalReference(
    telmur60::ExternalReference& element, telmur_api::Result* result)
    : TELMURWrapper_AttribOwner(element, result) {}

// Nothing is owned at this level; the attribute wrappers are released by the AttribOwner
// destructor, which runs afterwards.
TELMURWrapper_ExternalReference::~TELMURWrapper_ExternalReference() = default;

// There are no subclasses to tell apart, but the result is still needed, as the base constructor
// uses it while wrapping the attributes.
TELMURWrapper_ExternalReference*
TELMURWrapper_ExternalReference::create(telmur60::ExternalReference& element,
                                        telmur_api::Result* result) {
    return new TELMURWrapper_ExternalReference(element, result);
}

bool TELMURWrapper_ExternalReference::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassExternalReference);
}

// Unchecked cast that depends on the ExternalReference parameter of the constructor.
telmur60::ExternalReference& TELMURWrapper_ExternalReference::getTELMURExternalReference() {
    return static_cast<telmur60::ExternalReference&>(sdkObject());
}

const telmur60::ExternalReference&
TELMURWrapper_ExternalReference::getTELMURExternalReference() const {
    return static_cast<const telmur60::ExternalReference&>(sdkObject());
}

const ACL_String& TELMURWrapper_ExternalReference::getObjectTypeName() const {
    return TELMUR_TypeNames::s_ExternalReference;
}

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_Property
// ---------------------------------------------------------------------------------------------

TELMURWrapper_Property::TELMURWrapper_Property(telmur60::Property& element,
                                               telmur_api::Result* result)
    : TELMURWrapper_AttribOwner(element, result) {}

TELMURWrapper_Property::~TELMURWrapper_Property() = default;

// Joint limits are a kind of property with a wrapper of their own. An element of that class comes
// from AttribOwner::create as a Property and is narrowed here, one level further down.
TELMURWrapper_Property* TELMURWrapper_Property::create(telmur60::Property& element,
                                                       telmur_api::Result* result) {
    if (element.IsSubClass(telmur60::telmurClassJointLimits))
        return TELMURWrapper_JointLimits::create(static_cast<telmur60::JointLimits&>(element),
                                                 result);
    return new TELMURWrapper_Property(element, result);
}

// Joint limits are accepted too, so a caller that needs a plain property has to test for them
// separately.
bool TELMURWrapper_Property::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassProperty);
}

// Unchecked cast; JointLimits elements satisfy it because they are properties.
telmur60::Property& TELMURWrapper_Property::getTELMURProperty() {
    return static_cast<telmur60::Property&>(sdkObject());
}

const telmur60::Property& TELMURWrapper_Property::getTELMURProperty() const {
    return static_cast<const telmur60::Property&>(sdkObject());
}

const ACL_String& TELMURWrapper_Property::getObjectTypeName() const {
    return TELMUR_TypeNames::s_Property;
}

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_PropertyGroup
// ---------------------------------------------------------------------------------------------

TELMURWrapper_PropertyGroup::TELMURWrapper_PropertyGroup(telmur60::PropertyGroup& element,
                                                         telmur_api::Result* result)
    : TELMURWrapper_AttribOwner(element, result), m_properties() {
    // The base constructor has already wrapped the element's attributes with the same helper. The
    // properties go into a list of their own, so the two stay apart both in memory and in the
    // JSON.
    TELMUR_OwnedLists::wrapAll(m_properties, element, &telmur60::PropertyGroup::GetProperties,
                               result);
}

// Counterpart of wrapAll in the constructor: the property wrappers are owned through plain
// pointers. The attributes are not released here, because the base destructor does that next.
TELMURWrapper_PropertyGroup::~TELMURWrapper_PropertyGroup() {
    TELMUR_OwnedLists::deleteAll(m_properties);
}

// Creates the group's wrapper directly, and the properties are wrapped during construction, so the
// caller receives a group with its list already filled and has just the group to delete.
TELMURWrapper_PropertyGroup* TELMURWrapper_PropertyGroup::create(telmur60::PropertyGroup& element,
                                                                 telmur_api::Result* result) {
    return new TELMURWrapper_PropertyGroup(element, result);
}

bool TELMURWrapper_PropertyGroup::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassPropertyGroup);
}

// Unchecked cast based on the constructor's PropertyGroup parameter.
telmur60::PropertyGroup& TELMURWrapper_PropertyGroup::getTELMURPropertyGroup() {
    return static_cast<telmur60::PropertyGroup&>(sdkObject());
}

const telmur60::PropertyGroup& TELMURWrapper_PropertyGroup::getTELMURPropertyGroup() const {
    return static_cast<const telmur60::PropertyGroup&>(sdkObject());
}

const ACL_String& TELMURWrapper_PropertyGroup::getObjectTypeName() const {
    return TELMUR_TypeNames::s_PropertyGroup;
}

// The inherited data, including the attributes, is written first, then the properties under a key
// of their own.
void TELMURWrapper_PropertyGroup::writeToJson(JsonObj& obj) const {
    TELMURWrapper_AttribOwner::writeToJson(obj);
    writeIdObjectsToJson(obj, s_Properties, m_properties);
}
