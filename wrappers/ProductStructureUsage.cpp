// Product-structure wrappers of usages: structure usages with their property groups and
// design-element references, instances and occurrences.
#include <telmur/wrappers/ProductStructureUsage.h>

#include <telmur/Wrappers.h>

#include "model/OwnedLists.h"
#include "module/StaticStrings.h"
#include "module/TypeNames.h"

using namespace TELMUR_Strings;

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_StructureUsage
// ---------------------------------------------------------------------------------------------

TELMURWrapper_StructureUsage::TELMURWrapper_StructureUsage(telmur60::StructureUsage& element,
                                                           telmur_api::Result* result)
    : TELMURWrapper_Managed(element, result), m_propertyGroup(nullptr) {
    // The property group is optional. Without one, m_propertyGroup keeps the null from the
    // initialiser list, which the destructor and writeToJson both accept.
    if (telmur60::PropertyGroup* group = element.GetPropertyGroup())
        m_propertyGroup = TELMURWrapper_PropertyGroup::create(*group, result);

    // Fills m_references with one wrapper list built through the SDK getter passed as a member
    // pointer. The wrappers belong to this usage and are deleted in its destructor.
    TELMUR_OwnedLists::wrapAll(m_references, element, &telmur60::StructureUsage::GetReferences,
                               result);
    // Part and instanced element are cross references, not children. Each is opened with a flag
    // telling whether the element carries a URI for it, and with the member function that can
    // resolve it.
    openReference(m_part, element.HasPartURI(), &TELMURWrapper_StructureUsage::resolvePartRef,
                  result);
    openReference(m_instanced, element.HasInstancedURI(),
                  &TELMURWrapper_StructureUsage::resolveInstancedRef, result);
}

// Deletes what the constructor wrapped as children: the property group, where deleting null does
// nothing, and the design-element references. The targets of m_part and m_instanced are not
// deleted here, because this usage merely refers to them.
TELMURWrapper_StructureUsage::~TELMURWrapper_StructureUsage() {
    delete m_propertyGroup;
    TELMUR_OwnedLists::deleteAll(m_references);
}

// Picks the wrapper class by the run-time class of the element, going down one level per create. A
// GDE instance, for example, passes from here to TELMURWrapper_Instance::create and on to
// TELMURWrapper_GDEInstance::create. The plain wrapper is the fallback, so a test for a new
// derived class must stand before the final return; otherwise its elements would end up as plain
// structure usages.
TELMURWrapper_StructureUsage*
TELMURWrapper_StructureUsage::create(telmur60::StructureUsage& element,
                                     telmur_api::Result* result) {
    if (element.IsSubClass(telmur60::telmurClassInstance))
        return TELMURWrapper_Instance::create(static_cast<telmur60::Instance&>(element), result);
    if (element.IsSubClass(telmur60::telmurClassOccurrence))
        return TELMURWrapper_Occurrence::create(static_cast<telmur60::Occurrence&>(element),
                                                result);
    return new TELMURWrapper_StructureUsage(element, result);
}

bool TELMURWrapper_StructureUsage::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassStructureUsage);
}

// The unchecked downcast holds because the constructor accepts nothing but a StructureUsage as the
// element.
telmur60::StructureUsage& TELMURWrapper_StructureUsage::getTELMURStructureUsage() {
    return static_cast<telmur60::StructureUsage&>(sdkObject());
}

const telmur60::StructureUsage& TELMURWrapper_StructureUsage::getTELMURStructureUsage() const {
    return static_cast<const telmur60::StructureUsage&>(sdkObject());
}

// Reads the current state of the reference and does not start resolving; that is the job of
// resolvePartRef.
TELMURWrapper_Managed* TELMURWrapper_StructureUsage::getResolvedPart() const {
    return m_part.target();
}

TELMURWrapper_Managed* TELMURWrapper_StructureUsage::getResolvedInstancedRef() const {
    return m_instanced.target();
}

// Appends to the caller's vector without clearing it, so results of several usages can be gathered
// in one. Null entries and references of other types are skipped. The pointers stay owned by this
// usage and dangle once it is destroyed.
void TELMURWrapper_StructureUsage::addImplementationReferences(
    ACL_BufferedScalarVector<const TELMURWrapper_GDEReference*, 1>& references) const {
    for (const TELMURWrapper_GDEReference* reference : m_references)
        if (reference && reference->getType() == TELMURWrapper_GDEReference::Implementation)
            references.push_back(reference);
}

// Hands resolveReference the expected class and a callback that does the SDK call. The class is
// the general Managed, matching the pointer type that getResolvedPart returns.
void TELMURWrapper_StructureUsage::resolvePartRef(telmur_api::Result* result) {
    const telmur60::StructureUsage& element = getTELMURStructureUsage();
    resolveReference(m_part, telmur60::telmurClassManaged, result, [&](telmur_api::Handle& handle) {
        return element.ResolvePartURI(handle, nullptr);
    });
}

void TELMURWrapper_StructureUsage::resolveInstancedRef(telmur_api::Result* result) {
    const telmur60::StructureUsage& element = getTELMURStructureUsage();
    resolveReference(
        m_instanced, telmur60::telmurClassManaged, result,
        [&](telmur_api::Handle& handle) { return element.ResolveInstancedURI(handle, nullptr); });
}

// Combined state of the two references each structure usage has. It is separate from
// resolveReferences_internal so that TELMURWrapper_Occurrence can combine it with the state of its
// instance list.
bool TELMURWrapper_StructureUsage::usageReferencesResolved() const {
    return m_part.isResolved() && m_instanced.isResolved();
}

// Both references are tried before the state is read, so a part that cannot be resolved does not
// keep the instanced element from being resolved.
bool TELMURWrapper_StructureUsage::resolveReferences_internal(telmur_api::Result* result) {
    resolvePartRef(result);
    resolveInstancedRef(result);
    return usageReferencesResolved();
}

const ACL_String& TELMURWrapper_StructureUsage::getObjectTypeName() const {
    return TELMUR_TypeNames::s_StructureUsage;
}

// Base entries come first, then the owned children, then the two cross references. A missing
// property group leaves no entry.
void TELMURWrapper_StructureUsage::writeToJson(JsonObj& obj) const {
    TELMURWrapper_Managed::writeToJson(obj);
    writeIdObjectsToJson(obj, s_References, m_references);
    if (m_propertyGroup)
        writeObjectToJson(obj, TELMUR_TypeNames::s_PropertyGroup, *m_propertyGroup);
    writeCrossReferenceToJson(obj, s_InstancedPart, m_part);
    writeCrossReferenceToJson(obj, s_InstancedRef, m_instanced);
}

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_Instance
// ---------------------------------------------------------------------------------------------

TELMURWrapper_Instance::TELMURWrapper_Instance(telmur60::Instance& element,
                                               telmur_api::Result* result)
    : TELMURWrapper_StructureUsage(element, result) {}

// Nothing to release here: the children are deleted by the base class destructor.
TELMURWrapper_Instance::~TELMURWrapper_Instance() = default;

// Second step of the dispatch begun in TELMURWrapper_StructureUsage::create, and equally usable
// when the caller already holds an Instance. GDE and mechanism instances go to their own wrappers,
// and what remains becomes a plain instance.
TELMURWrapper_Instance* TELMURWrapper_Instance::create(telmur60::Instance& element,
                                                       telmur_api::Result* result) {
    if (element.IsSubClass(telmur60::telmurClassGDEInstance))
        return TELMURWrapper_GDEInstance::create(static_cast<telmur60::GDEInstance&>(element),
                                                 result);
    if (element.IsSubClass(telmur60::telmurClassMechanismInstance))
        return TELMURWrapper_MechanismInstance::create(
            static_cast<telmur60::MechanismInstance&>(element), result);
    return new TELMURWrapper_Instance(element, result);
}

bool TELMURWrapper_Instance::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassInstance);
}

telmur60::Instance& TELMURWrapper_Instance::getTELMURInstance() {
    return static_cast<telmur60::Instance&>(sdkObject());
}

const telmur60::Instance& TELMURWrapper_Instance::getTELMURInstance() const {
    return static_cast<const telmur60::Instance&>(sdkObject());
}

const ACL_String& TELMURWrapper_Instance::getObjectTypeName() const {
    return TELMUR_TypeNames::s_Instance;
}

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_Occurrence
// ---------------------------------------------------------------------------------------------

TELMURWrapper_Occurrence::TELMURWrapper_Occurrence(telmur60::Occurrence& element,
                                                   telmur_api::Result* result)
    : TELMURWrapper_StructureUsage(element, result) {
    // The base constructor has already opened the part and instanced references. An occurrence
    // adds a list of references, sized by the number of instance URIs and resolved together by
    // resolveInstanceRefs.
    openReferenceList(m_instances, element.NumberOfInstanceURIs(),
                      &TELMURWrapper_Occurrence::resolveInstanceRefs, result);
}

TELMURWrapper_Occurrence::~TELMURWrapper_Occurrence() = default;

TELMURWrapper_Occurrence* TELMURWrapper_Occurrence::create(telmur60::Occurrence& element,
                                                           telmur_api::Result* result) {
    // Mechanism occurrences have a wrapper of their own and must be recognised before the fallback
    // below.
    if (element.IsSubClass(telmur60::telmurClassMechanismOccurrence))
        return TELMURWrapper_MechanismOccurrence::create(
            static_cast<telmur60::MechanismOccurrence&>(element), result);
    return new TELMURWrapper_Occurrence(element, result);
}

bool TELMURWrapper_Occurrence::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassOccurrence);
}

telmur60::Occurrence& TELMURWrapper_Occurrence::getTELMUROccurrence() {
    return static_cast<telmur60::Occurrence&>(sdkObject());
}

const telmur60::Occurrence& TELMURWrapper_Occurrence::getTELMUROccurrence() const {
    return static_cast<const telmur60::Occurrence&>(sdkObject());
}

// List counterpart of resolvePartRef: the callback also receives the index of the URI to resolve.
// Targets are expected to be of class Instance, which is narrower than the Managed used for the
// single references.
void TELMURWrapper_Occurrence::resolveInstanceRefs(telmur_api::Result* result) {
    const telmur60::Occurrence& element = getTELMUROccurrence();
    resolveReferenceList(m_instances, telmur60::telmurClassInstance, result,
                         [&](int index, telmur_api::Handle& handle) {
                             return element.ResolveInstanceURI(index, handle, nullptr);
                         });
}

// Replaces the base version instead of calling it, so a reference added to the structure usage has
// to be resolved here as well. All three steps run before the state is read; joining them with &&
// would skip the later ones after a failure.
bool TELMURWrapper_Occurrence::resolveReferences_internal(telmur_api::Result* result) {
    resolveInstanceRefs(result);
    resolvePartRef(result);
    resolveInstancedRef(result);
    return m_instances.isResolved() && usageReferencesResolved();
}

const ACL_String& TELMURWrapper_Occurrence::getObjectTypeName() const {
    return TELMUR_TypeNames::s_Occurrence;
}

// Adds the instance list after everything the structure usage writes, including its children and
// its own two cross references.
void TELMURWrapper_Occurrence::writeToJson(JsonObj& obj) const {
    TELMURWrapper_StructureUsage::writeToJson(obj);
    writeCrossReferenceVectorToJson(obj, s_Instances, m_instances);
}
