// Product-structure wrappers: 3D entities, managed elements, structures, revisions, revision
// views, view controls and document headers. Usages are in ProductStructureUsage.cpp.
#include <telmur/wrappers/ProductStructure.h>

#include <telmur/Wrappers.h>

#include "model/OwnedLists.h"
#include "module/StaticStrings.h"
#include "module/TypeNames.h"

using namespace TELMUR_Strings;

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_Entity3D
// ---------------------------------------------------------------------------------------------

TELMURWrapper_Entity3D::TELMURWrapper_Entity3D(telmur60::Entity3D& element,
                                               telmur_api::Result* result)
    : TELMURWrapper_AttribOwner(element, result) {}

TELMURWrapper_Entity3D::~TELMURWrapper_Entity3D() = default;

// This is the widest entry to a chain in which each create tests for narrower classes and passes
// the element on. A mechanism goes from here to TELMURWrapper_Managed::create, then to
// TELMURWrapper_Structure::create and last to TELMURWrapper_Mechanism::create. The caller receives
// the narrowest wrapper as a pointer to TELMURWrapper_Entity3D and has to delete it.
TELMURWrapper_Entity3D* TELMURWrapper_Entity3D::create(telmur60::Entity3D& element,
                                                       telmur_api::Result* result) {
    if (element.IsSubClass(telmur60::telmurClassManaged))
        return TELMURWrapper_Managed::create(static_cast<telmur60::Managed&>(element), result);
    // Only an entity that is not a managed element gets this far. It still receives a wrapper,
    // with the general type name, instead of a null pointer.
    return new TELMURWrapper_Entity3D(element, result);
}

// True for narrower classes as well, so a managed element or a structure also fits. A positive
// answer does not mean that create would build a plain TELMURWrapper_Entity3D.
bool TELMURWrapper_Entity3D::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassEntity3D);
}

// The wrapped object is stored under a more general type and cast back without a run-time check.
// That is valid as long as the constructor accepts only an Entity3D, and the same holds for the
// matching getters of the classes below.
telmur60::Entity3D& TELMURWrapper_Entity3D::getTELMUREntity3D() {
    return static_cast<telmur60::Entity3D&>(sdkObject());
}

const telmur60::Entity3D& TELMURWrapper_Entity3D::getTELMUREntity3D() const {
    return static_cast<const telmur60::Entity3D&>(sdkObject());
}

const ACL_String& TELMURWrapper_Entity3D::getObjectTypeName() const {
    return TELMUR_TypeNames::s_Entity3D;
}

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_Managed
// ---------------------------------------------------------------------------------------------

TELMURWrapper_Managed::TELMURWrapper_Managed(telmur60::Managed& element, telmur_api::Result* result)
    : TELMURWrapper_Entity3D(element, result) {
    // The assignment is made only if the element carries a sub type. This keeps a missing sub type
    // apart from one that is present but empty.
    if (element.HasSubType())
        m_subType.assign(ACL_String(element.GetSubType().c_str()));
}

TELMURWrapper_Managed::~TELMURWrapper_Managed() = default;

// Each test guards the static_cast that follows it, so the two must name the same class. A new
// managed class needs its own branch above the last return, or its elements end up as plain
// managed wrappers without the data of their class.
TELMURWrapper_Managed* TELMURWrapper_Managed::create(telmur60::Managed& element,
                                                     telmur_api::Result* result) {
    if (element.IsSubClass(telmur60::telmurClassGDE))
        return TELMURWrapper_GDE::create(static_cast<telmur60::GDE&>(element), result);
    // The structure branch does not build the wrapper itself but asks the next create, which still
    // has to separate mechanisms from other structures. The revision and view branches below work
    // the same way.
    if (element.IsSubClass(telmur60::telmurClassStructure))
        return TELMURWrapper_Structure::create(static_cast<telmur60::Structure&>(element), result);
    if (element.IsSubClass(telmur60::telmurClassStructureRevision))
        return TELMURWrapper_StructureRevision::create(
            static_cast<telmur60::StructureRevision&>(element), result);
    if (element.IsSubClass(telmur60::telmurClassStructureRevisionView))
        return TELMURWrapper_StructureRevisionView::create(
            static_cast<telmur60::StructureRevisionView&>(element), result);
    if (element.IsSubClass(telmur60::telmurClassStructureUsage))
        return TELMURWrapper_StructureUsage::create(static_cast<telmur60::StructureUsage&>(element),
                                                    result);
    // A managed element that matches none of the five classes above keeps its sub type and
    // attributes in this general wrapper.
    return new TELMURWrapper_Managed(element, result);
}

bool TELMURWrapper_Managed::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassManaged);
}

telmur60::Managed& TELMURWrapper_Managed::getTELMURManaged() {
    return static_cast<telmur60::Managed&>(sdkObject());
}

const telmur60::Managed& TELMURWrapper_Managed::getTELMURManaged() const {
    return static_cast<const telmur60::Managed&>(sdkObject());
}

const ACL_String& TELMURWrapper_Managed::getObjectTypeName() const {
    return TELMUR_TypeNames::s_Managed;
}

void TELMURWrapper_Managed::writeToJson(JsonObj& obj) const {
    // The call names TELMURWrapper_AttribOwner and so passes over the direct base,
    // TELMURWrapper_Entity3D. If that class gets JSON output of its own, this line has to change,
    // or managed elements will not show it.
    TELMURWrapper_AttribOwner::writeToJson(obj);
    // A missing sub type is left out of the JSON altogether, not written as an empty or null
    // value.
    if (hasSubType())
        writeStringToJson(obj, s_SubType, getSubType());
}

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_Structure
// ---------------------------------------------------------------------------------------------

TELMURWrapper_Structure::TELMURWrapper_Structure(telmur60::Structure& element,
                                                 telmur_api::Result* result)
    : TELMURWrapper_Managed(element, result) {}

TELMURWrapper_Structure::~TELMURWrapper_Structure() = default;

TELMURWrapper_Structure* TELMURWrapper_Structure::create(telmur60::Structure& element,
                                                         telmur_api::Result* result) {
    // A mechanism also counts as a structure, so this test has to come before the plain wrapper is
    // built. Otherwise a mechanism would be wrapped and named as an ordinary structure.
    if (element.IsSubClass(telmur60::telmurClassMechanism))
        return TELMURWrapper_Mechanism::create(static_cast<telmur60::Mechanism&>(element), result);
    return new TELMURWrapper_Structure(element, result);
}

bool TELMURWrapper_Structure::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassStructure);
}

telmur60::Structure& TELMURWrapper_Structure::getTELMURStructure() {
    return static_cast<telmur60::Structure&>(sdkObject());
}

const telmur60::Structure& TELMURWrapper_Structure::getTELMURStructure() const {
    return static_cast<const telmur60::Structure&>(sdkObject());
}

const ACL_String& TELMURWrapper_Structure::getObjectTypeName() const {
    return TELMUR_TypeNames::s_Structure;
}

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_StructureRevision
// ---------------------------------------------------------------------------------------------

TELMURWrapper_StructureRevision::TELMURWrapper_StructureRevision(
    telmur60::StructureRevision& element, telmur_api::Result* result)
    : TELMURWrapper_Managed(element, result) {
    // As with the sub type, the text is stored only when the element has a revision, and
    // writeToJson leaves the member out when there is none.
    if (element.HasRevision())
        m_revision.assign(ACL_String(element.GetRevision().c_str()));
    // The reference is set up with two facts: whether the element names a master at all, and which
    // method can resolve it. That method is the one resolveReferences_internal calls, so both
    // routes share one way of resolving.
    openReference(m_master, element.HasMasterURI(),
                  &TELMURWrapper_StructureRevision::resolveMasterRef, result);
}

TELMURWrapper_StructureRevision::~TELMURWrapper_StructureRevision() = default;

TELMURWrapper_StructureRevision*
TELMURWrapper_StructureRevision::create(telmur60::StructureRevision& element,
                                        telmur_api::Result* result) {
    // Mechanism revisions are singled out here, not in TELMURWrapper_Managed::create, which knows
    // only the structure revision. Code that calls this create directly therefore gets the right
    // wrapper too.
    if (element.IsSubClass(telmur60::telmurClassMechanismRevision))
        return TELMURWrapper_MechanismRevision::create(
            static_cast<telmur60::MechanismRevision&>(element), result);
    return new TELMURWrapper_StructureRevision(element, result);
}

bool TELMURWrapper_StructureRevision::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassStructureRevision);
}

telmur60::StructureRevision& TELMURWrapper_StructureRevision::getTELMURStructureRevision() {
    return static_cast<telmur60::StructureRevision&>(sdkObject());
}

const telmur60::StructureRevision&
TELMURWrapper_StructureRevision::getTELMURStructureRevision() const {
    return static_cast<const telmur60::StructureRevision&>(sdkObject());
}

// This only reads the stored target and starts no resolving. The answer is meaningful once
// resolveMasterRef has run.
TELMURWrapper_Structure* TELMURWrapper_StructureRevision::getResolvedMaster() const {
    return m_master.target();
}

// The SDK lookup is wrapped in a lambda, so resolveReference can handle the state of the reference
// and the problems while this method supplies just the call. The class constant states what the
// target must be and has to agree with the wrapper type that getResolvedMaster returns.
void TELMURWrapper_StructureRevision::resolveMasterRef(telmur_api::Result* result) {
    const telmur60::StructureRevision& element = getTELMURStructureRevision();
    resolveReference(
        m_master, telmur60::telmurClassStructure, result,
        [&](telmur_api::Handle& handle) { return element.ResolveMasterURI(handle, nullptr); });
}

bool TELMURWrapper_StructureRevision::resolveReferences_internal(telmur_api::Result* result) {
    resolveMasterRef(result);
    // The answer comes from the state of the reference after the attempt, as resolveMasterRef
    // itself returns nothing.
    return m_master.isResolved();
}

const ACL_String& TELMURWrapper_StructureRevision::getObjectTypeName() const {
    return TELMUR_TypeNames::s_StructureRevision;
}

void TELMURWrapper_StructureRevision::writeToJson(JsonObj& obj) const {
    TELMURWrapper_Managed::writeToJson(obj);
    if (hasRevision())
        writeStringToJson(obj, s_Revision, getRevision());
    // Unlike the revision text, the reference is passed on without a test here, so the writer has
    // to deal with one that is absent or not resolved.
    writeCrossReferenceToJson(obj, s_MasterRef, m_master);
}

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_StructureRevisionView
// ---------------------------------------------------------------------------------------------

TELMURWrapper_StructureRevisionView::TELMURWrapper_StructureRevisionView(
    telmur60::StructureRevisionView& element, telmur_api::Result* result)
    : TELMURWrapper_Managed(element, result) {
    // The occurrences are children of the view: they are wrapped at once and owned by it. The
    // revision and the instances below are only referred to, and so are opened as references to be
    // resolved.
    TELMUR_OwnedLists::wrapAll(m_occurrences, element,
                               &telmur60::StructureRevisionView::GetOccurrences, result);
    openReference(m_revision, element.HasRevisionURI(),
                  &TELMURWrapper_StructureRevisionView::resolveRevisionRef, result);
    // For a list the SDK count takes the place of the yes or no flag of a single reference. A view
    // without required instances passes 0 here. The count and the resolver must speak of the same
    // SDK list, or the indices would not match.
    openReferenceList(m_requiredInstances, element.NumberOfInstanceRefs(),
                      &TELMURWrapper_StructureRevisionView::resolveInstanceRefs, result);
    openReferenceList(m_gdeInstances, element.NumberOfGdeInstanceURIs(),
                      &TELMURWrapper_StructureRevisionView::resolveGDEInstanceRefs, result);
}

TELMURWrapper_StructureRevisionView::~TELMURWrapper_StructureRevisionView() {
    // Only the occurrences are deleted by hand, because wrapAll created them for this view. The
    // reference members are not touched here and clean up through their own destructors.
    TELMUR_OwnedLists::deleteAll(m_occurrences);
}

TELMURWrapper_StructureRevisionView*
TELMURWrapper_StructureRevisionView::create(telmur60::StructureRevisionView& element,
                                            telmur_api::Result* result) {
    // Without this test a mechanism view would become a plain view wrapper, and its markers would
    // be neither wrapped nor written to JSON.
    if (element.IsSubClass(telmur60::telmurClassMechanismRevisionView))
        return TELMURWrapper_MechanismRevisionView::create(
            static_cast<telmur60::MechanismRevisionView&>(element), result);
    return new TELMURWrapper_StructureRevisionView(element, result);
}

bool TELMURWrapper_StructureRevisionView::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassStructureRevisionView);
}

telmur60::StructureRevisionView&
TELMURWrapper_StructureRevisionView::getTELMURStructureRevisionView() {
    return static_cast<telmur60::StructureRevisionView&>(sdkObject());
}

const telmur60::StructureRevisionView&
TELMURWrapper_StructureRevisionView::getTELMURStructureRevisionView() const {
    return static_cast<const telmur60::StructureRevisionView&>(sdkObject());
}

// Gives the target found by resolveRevisionRef; calling it does not trigger that search.
TELMURWrapper_StructureRevision* TELMURWrapper_StructureRevisionView::getResolvedRevision() const {
    return m_revision.target();
}

void TELMURWrapper_StructureRevisionView::resolveRevisionRef(telmur_api::Result* result) {
    const telmur60::StructureRevisionView& element = getTELMURStructureRevisionView();
    resolveReference(
        m_revision, telmur60::telmurClassStructureRevision, result,
        [&](telmur_api::Handle& handle) { return element.ResolveRevisionURI(handle, nullptr); });
}

// Required instances are reached by references inside the document model, for which the SDK call
// returns the target itself and fills no handle. That is why this method uses
// resolveReferenceTargetList and not resolveReferenceList. The expected class is the general
// IdObject, so the targets are not limited to one kind of instance.
void TELMURWrapper_StructureRevisionView::resolveInstanceRefs(telmur_api::Result* result) {
    const telmur60::StructureRevisionView& element = getTELMURStructureRevisionView();
    resolveReferenceTargetList(
        m_requiredInstances, telmur60::telmurClassIdObject, result,
        [&](int index) { return element.ResolveInstanceRef(index, nullptr); });
}

// These instances are named by URIs, so the SDK call fills a handle for each index. The class is
// fixed to GDEInstance, narrower than the one used for the required instances.
void TELMURWrapper_StructureRevisionView::resolveGDEInstanceRefs(telmur_api::Result* result) {
    const telmur60::StructureRevisionView& element = getTELMURStructureRevisionView();
    resolveReferenceList(m_gdeInstances, telmur60::telmurClassGDEInstance, result,
                         [&](int index, telmur_api::Handle& handle) {
                             return element.ResolveGdeInstanceURI(index, handle, nullptr);
                         });
}

// The three attempts run one after the other before any state is looked at, so a failure in one
// does not keep the others from being tried. If the revision stays unresolved but both lists
// succeed, the method returns false and the lists are resolved all the same.
bool TELMURWrapper_StructureRevisionView::resolveReferences_internal(telmur_api::Result* result) {
    resolveRevisionRef(result);
    resolveInstanceRefs(result);
    resolveGDEInstanceRefs(result);
    // The resolve calls must not be folded into this expression: && stops at the first false, and
    // the remaining references would then never be attempted.
    return m_revision.isResolved() && m_requiredInstances.isResolved() &&
           m_gdeInstances.isResolved();
}

const ACL_String& TELMURWrapper_StructureRevisionView::getObjectTypeName() const {
    return TELMUR_TypeNames::s_StructureRevisionView;
}

void TELMURWrapper_StructureRevisionView::writeToJson(JsonObj& obj) const {
    // The managed part brings the attributes and the sub type. Occurrences follow through
    // writeIdObjectsToJson as owned objects, while the revision and both instance lists go through
    // the cross-reference writers.
    TELMURWrapper_Managed::writeToJson(obj);
    writeIdObjectsToJson(obj, s_Occurrences, m_occurrences);
    writeCrossReferenceToJson(obj, s_RevisionRef, m_revision);
    writeCrossReferenceVectorToJson(obj, s_RequiredInstances, m_requiredInstances);
    writeCrossReferenceVectorToJson(obj, s_GDEInstances, m_gdeInstances);
}

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_ViewControl
// ---------------------------------------------------------------------------------------------

TELMURWrapper_ViewControl::TELMURWrapper_ViewControl(telmur60::ViewControl& element)
    : TELMURWrapper_DescriptionObject(element) {}

TELMURWrapper_ViewControl::~TELMURWrapper_ViewControl() = default;

// The result parameter has no name because nothing here uses it: the constructor takes the element
// alone. It keeps the signature in line with the other create methods, and building this wrapper
// reports no problems through it.
TELMURWrapper_ViewControl* TELMURWrapper_ViewControl::create(telmur60::ViewControl& element,
                                                             telmur_api::Result*) {
    return new TELMURWrapper_ViewControl(element);
}

bool TELMURWrapper_ViewControl::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassViewControl);
}

// A view control is based on TELMURWrapper_DescriptionObject and not on the managed classes, so it
// is not part of the chain that starts at TELMURWrapper_Entity3D::create.
telmur60::ViewControl& TELMURWrapper_ViewControl::getTELMURViewControl() {
    return static_cast<telmur60::ViewControl&>(sdkObject());
}

const telmur60::ViewControl& TELMURWrapper_ViewControl::getTELMURViewControl() const {
    return static_cast<const telmur60::ViewControl&>(sdkObject());
}

const ACL_String& TELMURWrapper_ViewControl::getObjectTypeName() const {
    return TELMUR_TypeNames::s_ViewControl;
}

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_DocumentHeader
// ---------------------------------------------------------------------------------------------

TELMURWrapper_DocumentHeader::TELMURWrapper_DocumentHeader(telmur60::DocumentHeader& element,
                                                           telmur_api::Result* result)
    : TELMURWrapper_IdObject(element) {
    // The number of roots is read once, while the header is being wrapped. A header without roots
    // passes 0, and the list then has nothing to look up.
    openReferenceList(m_traverseRoots, element.NumberOfTraverseRootURIs(),
                      &TELMURWrapper_DocumentHeader::resolveTraverseRoots, result);
}

TELMURWrapper_DocumentHeader::~TELMURWrapper_DocumentHeader() = default;

TELMURWrapper_DocumentHeader*
TELMURWrapper_DocumentHeader::create(telmur60::DocumentHeader& element,
                                     telmur_api::Result* result) {
    return new TELMURWrapper_DocumentHeader(element, result);
}

bool TELMURWrapper_DocumentHeader::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassDocumentHeader);
}

telmur60::DocumentHeader& TELMURWrapper_DocumentHeader::getTELMURDocumentHeader() {
    return static_cast<telmur60::DocumentHeader&>(sdkObject());
}

const telmur60::DocumentHeader& TELMURWrapper_DocumentHeader::getTELMURDocumentHeader() const {
    return static_cast<const telmur60::DocumentHeader&>(sdkObject());
}

// A traverse root may be any object with an id, so the expected class is the general IdObject.
// Each index from the list is handed to the SDK call, which fills the handle for that root.
void TELMURWrapper_DocumentHeader::resolveTraverseRoots(telmur_api::Result* result) {
    const telmur60::DocumentHeader& element = getTELMURDocumentHeader();
    resolveReferenceList(m_traverseRoots, telmur60::telmurClassIdObject, result,
                         [&](int index, telmur_api::Handle& handle) {
                             return element.ResolveTraverseRootURI(index, handle, nullptr);
                         });
}

// The roots are the only references opened by this class, so their state alone decides the answer.
bool TELMURWrapper_DocumentHeader::resolveReferences_internal(telmur_api::Result* result) {
    resolveTraverseRoots(result);
    return m_traverseRoots.isResolved();
}

const ACL_String& TELMURWrapper_DocumentHeader::getObjectTypeName() const {
    return TELMUR_TypeNames::s_DocumentHeader;
}

void TELMURWrapper_DocumentHeader::writeToJson(JsonObj& obj) const {
    TELMURWrapper_IdObject::writeToJson(obj);
    // The list is passed on whether or not it has been resolved, so the output can depend on
    // whether resolveTraverseRoots ran before.
    writeCrossReferenceVectorToJson(obj, s_TraverseRoots, m_traverseRoots);
}
