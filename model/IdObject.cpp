// Identified wrappers: registration in the identity map, lookups, the resolution step and pass,
// and the JSON writers for lists of identified wrappers and references.
#include <telmur/Model.h>

#include <telmur60.h>

#include "base/LiveUses.h"
#include "base/StaticStrings.h"
#include "base/TypeNames.h"
#include "model/IdentityMap.h"
#include "model/SdkText.h"

namespace {

// How many wrappers of the process have unresolved references: once none has, a resolution pass
// has nothing left to try and ends (rather than visit every wrapper of every document).
unsigned s_unresolvedWrappers = 0;

} // namespace

TELMURWrapper_IdObject::TELMURWrapper_IdObject(telmur60::IdObject& object)
    : TELMURWrapper_Object(object), m_referencesResolved(true) {
    m_id = aclString(object.GetId());
    // Appended after every earlier entry, also one of the same element: lookups keep finding
    // the wrapper registered first. When memory runs out the wrapper stays unregistered.
    s_objects.insert(&object, this);
}

TELMURWrapper_IdObject::~TELMURWrapper_IdObject() {
    if (!m_referencesResolved)
        --s_unresolvedWrappers;
    TELMUR_LiveUses::expectUnused(
        static_cast<const TELMURWrapper_IdObject*>(this),
        "a wrapper deleted while a mechanism root made from it lives: delete the root first");
    s_objects.remove(&getTELMURIdObject(), this);
}

bool TELMURWrapper_IdObject::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassIdObject) != 0;
}

telmur60::IdObject& TELMURWrapper_IdObject::getTELMURIdObject() noexcept {
    // The downcast is unchecked and relies on the constructor having stored an IdObject.
    return static_cast<telmur60::IdObject&>(sdkObject());
}

const telmur60::IdObject& TELMURWrapper_IdObject::getTELMURIdObject() const noexcept {
    return static_cast<const telmur60::IdObject&>(sdkObject());
}

const ACL_String& TELMURWrapper_IdObject::getObjectTypeName() const {
    return TELMUR_TypeNames::s_IdObject;
}

// Gives the wrapper registered first among those still alive for the element, or null when the
// element is null or has none.
TELMURWrapper_IdObject*
TELMURWrapper_IdObject::lookupTELMURIdObject(const telmur60::IdObject* object) {
    return s_objects.lookup(object);
}

TELMURWrapper_IdObject*
TELMURWrapper_IdObject::resolveUnformedObjectReference(TELMURWrapper_IdObject* /*referrer*/,
                                                       const telmur60::IdObject* target) {
    return lookupTELMURIdObject(target);
}

unsigned TELMURWrapper_IdObject::registeredCount() noexcept {
    return s_objects.count();
}

// True means that nothing is left open, which holds here because this class has no references of
// its own. False keeps the wrapper open for another pass.
bool TELMURWrapper_IdObject::resolveReferences_internal(telmur_api::Result* /*result*/) {
    return true;
}

void TELMURWrapper_IdObject::clearReferencesResolved() noexcept {
    if (m_referencesResolved)
        ++s_unresolvedWrappers;
    m_referencesResolved = false;
}

void TELMURWrapper_IdObject::resolveReferences(telmur_api::Result* result) {
    if (m_referencesResolved)
        return;
    m_referencesResolved = resolveReferences_internal(result);
    if (m_referencesResolved)
        --s_unresolvedWrappers;
}

void TELMURWrapper_IdObject::resolveAllReferences(telmur_api::Result* result) {
    // One walk in registration order; a reference whose target still has no wrapper waits for
    // a later pass. The walk ends once no wrapper has an unresolved reference: the wrappers
    // after that point would all be passed over (a document's wrappers mostly settle their
    // references in their constructors, and this walk would read every one of them).
    s_objects.forEachWhile([result](TELMURWrapper_IdObject* wrapper) {
        wrapper->resolveReferences(result);
        return s_unresolvedWrappers > 0;
    });
}

// ---------------------------------------------------------------------------------------------
// The resolution step.
// ---------------------------------------------------------------------------------------------

bool TELMURWrapper_IdObject::acceptResolveResult(const telmur_api::Result& sdkResult,
                                                 telmur_api::Result* result, StepOutcome& outcome) {
    // On success the outcome is left untouched and the caller goes on with the target it got. A
    // return of false means that the outcome is already filled in.
    if (sdkResult.Ok())
        return true;
    // Without a collector the failure cannot be reported, so the entry stays open for a later
    // pass that has one.
    if (result) {
        result->Merge(sdkResult);
        // Settled without a target: the failure is now in the collector, and another try could
        // report it twice.
        outcome = StepOutcome{true, nullptr};
    } else {
        outcome = StepOutcome{false, nullptr};
    }
    return false;
}

TELMURWrapper_IdObject::StepOutcome
TELMURWrapper_IdObject::findTarget(const telmur_api::Object* target,
                                   const telmur_api::ClassToken& expected,
                                   telmur_api::Result* result) {
    // A null target has nothing to wait for, so it counts as settled with no wrapper.
    if (!target)
        return StepOutcome{true, nullptr};
    // Only identified elements have wrappers in the map, whatever class is expected.
    if (!target->IsSubClass(expected) || !target->IsSubClass(telmur60::telmurClassIdObject)) {
        reportTypeMismatch(result);
        // A target of the wrong class cannot become right in a later pass, so the entry is closed.
        return StepOutcome{true, nullptr};
    }
    TELMURWrapper_IdObject* wrapper =
        resolveUnformedObjectReference(this, static_cast<const telmur60::IdObject*>(target));
    // A missing wrapper is the one case here that stays open, since the target's wrapper may still
    // be created and registered.
    return wrapper ? StepOutcome{true, wrapper} : StepOutcome{false, nullptr};
}

void TELMURWrapper_IdObject::reportProblem(telmur_api::Result* result, int code,
                                           const char* message) const {
    if (!result)
        return;
    const telmur60::IdObject& element = getTELMURIdObject();
    // Line and ID come from this wrapper's element, the one that holds the reference, not from the
    // target.
    result->AddError(telmur_api::Error(code, telmur_api::eError, telmur_api::String(message),
                                       element.GetLine(), element.GetId()));
}

void TELMURWrapper_IdObject::reportTypeMismatch(telmur_api::Result* result) const {
    reportProblem(result, 517, "The type of the referenced object does not fit.");
}

// ---------------------------------------------------------------------------------------------
// JSON writers.
// ---------------------------------------------------------------------------------------------

void TELMURWrapper_IdObject::writeIdObjectMember(JsonObj& members,
                                                 const TELMURWrapper_IdObject& element) {
    // The element's ID serves as the key of its JSON object.
    writeObjectToJson(members, element.getID(), element);
}

void TELMURWrapper_IdObject::writeCrossReferenceEntry(JsonArray& array, bool unresolved,
                                                      const TELMURWrapper_IdObject* target) {
    // The unresolved case is tested first, so target counts only for a settled reference. A
    // settled reference without a target still writes a mark, which keeps one array entry for each
    // call.
    if (unresolved)
        writeStringToJson(array, TELMUR_Strings::s_unresolvedMark);
    else if (target)
        writeStringToJson(array, target->getID());
    else
        writeStringToJson(array, TELMUR_Strings::s_absentMark);
}

void TELMURWrapper_IdObject::writeCrossReferenceMember(JsonObj& obj, const ACL_String& key,
                                                       bool unresolved,
                                                       const TELMURWrapper_IdObject* target) {
    // Unlike the array form, a settled reference without a target writes nothing, so the key is
    // missing from the object.
    if (unresolved)
        writeStringToJson(obj, key, TELMUR_Strings::s_unresolvedMark);
    else if (target)
        writeStringToJson(obj, key, target->getID());
}
