// Mechanism wrappers and markers: the mechanism kinds of the structure classes and the markers
// that mechanism views, instances and occurrences own.
#include <telmur/wrappers/MechanismWrappers.h>

#include "model/OwnedLists.h"
#include "module/StaticStrings.h"
#include "module/TypeNames.h"
#include "wrappers/Enumerations.h"

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_Marker
// ---------------------------------------------------------------------------------------------

TELMURWrapper_Marker* TELMURWrapper_Marker::create(telmur60::Marker& element,
                                                   telmur_api::Result* result) {
    // The wrapper comes from new and nothing here keeps a pointer to it, so whoever calls create
    // takes over its deletion. No narrower class is looked for: a marker of any kind gets this one
    // wrapper, and its kind is held in m_type.
    return new TELMURWrapper_Marker(element, result);
}

bool TELMURWrapper_Marker::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassMarker) != 0;
}

// m_transform starts as null and stays null when the element has no transform. The destructor and
// writeToJson both rely on that, so the initial value must not be dropped.
TELMURWrapper_Marker::TELMURWrapper_Marker(telmur60::Marker& element, telmur_api::Result* result)
    : TELMURWrapper_AttribOwner(element, result), m_type(Unset), m_transform(nullptr) {
    // A type that equals none of the SDK constants becomes Unset, which is 0. The conversion is
    // not given the result, so such a marker is still built and the unknown type leaves no entry
    // there.
    m_type = TELMUR_Enumerations::toMarkerType(element.GetType());
    // Problems of the transform's numbers go into the marker's result.
    if (telmur60::Transform* transform = element.GetTransform())
        m_transform = TELMURWrapper_Transform::create(*transform, result);
}

TELMURWrapper_Marker::~TELMURWrapper_Marker() {
    // The transform wrapper was made in the constructor and belongs to this marker. For a marker
    // without a transform the pointer is null, and deleting null does nothing. A pointer to the
    // transform taken earlier is invalid from here on.
    delete m_transform;
}

// The cast is not checked at run time. It holds because the constructor takes a telmur60::Marker
// and hands that same object to the base class, which gives it back here under a more general
// type.
telmur60::Marker& TELMURWrapper_Marker::getTELMURMarker() {
    return static_cast<telmur60::Marker&>(getTELMURIdObject());
}

const telmur60::Marker& TELMURWrapper_Marker::getTELMURMarker() const {
    return static_cast<const telmur60::Marker&>(getTELMURIdObject());
}

const ACL_String& TELMURWrapper_Marker::getObjectTypeName() const {
    return TELMUR_TypeNames::s_Marker;
}

void TELMURWrapper_Marker::writeToJson(JsonObj& obj) const {
    TELMURWrapper_AttribOwner::writeToJson(obj);
    // This call has no condition, so an Unset type is passed on as 0 rather than skipped. The
    // transform below is different: it is passed on only if the SDK element had one.
    writeIntegerToJson(obj, TELMUR_Strings::s_MarkerType, std::int64_t(m_type));
    if (m_transform)
        writeObjectToJson(obj, TELMUR_Strings::s_Transform, *m_transform);
}

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_Mechanism
// ---------------------------------------------------------------------------------------------

TELMURWrapper_Mechanism* TELMURWrapper_Mechanism::create(telmur60::Mechanism& element,
                                                         telmur_api::Result* result) {
    // TELMURWrapper_Structure::create calls this once the element has passed the mechanism test.
    // It must build the object directly, because going back through the create of the base class
    // would lead here again without end.
    return new TELMURWrapper_Mechanism(element, result);
}

bool TELMURWrapper_Mechanism::fitsMe(const telmur_api::Object& object) {
    // A mechanism is also a structure, so an object accepted here is accepted by
    // TELMURWrapper_Structure::fitsMe too. Code that picks a wrapper by these tests has to ask the
    // narrower class first.
    return object.IsSubClass(telmur60::telmurClassMechanism) != 0;
}

// The base constructors do the reading: TELMURWrapper_Managed, for instance, picks up the sub
// type. A mechanism adds no step of its own to theirs.
TELMURWrapper_Mechanism::TELMURWrapper_Mechanism(telmur60::Mechanism& element,
                                                 telmur_api::Result* result)
    : TELMURWrapper_Structure(element, result) {}

TELMURWrapper_Mechanism::~TELMURWrapper_Mechanism() = default;

telmur60::Mechanism& TELMURWrapper_Mechanism::getTELMURMechanism() {
    return static_cast<telmur60::Mechanism&>(getTELMURIdObject());
}

const telmur60::Mechanism& TELMURWrapper_Mechanism::getTELMURMechanism() const {
    return static_cast<const telmur60::Mechanism&>(getTELMURIdObject());
}

const ACL_String& TELMURWrapper_Mechanism::getObjectTypeName() const {
    return TELMUR_TypeNames::s_Mechanism;
}

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_MechanismRevision
// ---------------------------------------------------------------------------------------------

TELMURWrapper_MechanismRevision*
TELMURWrapper_MechanismRevision::create(telmur60::MechanismRevision& element,
                                        telmur_api::Result* result) {
    // TELMURWrapper_StructureRevision::create gets here after its class test, and that test is
    // what makes its cast to MechanismRevision valid.
    return new TELMURWrapper_MechanismRevision(element, result);
}

bool TELMURWrapper_MechanismRevision::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassMechanismRevision) != 0;
}

// The base constructor reads the revision text and opens the reference to the master. A mechanism
// revision therefore resolves its master with the code of the structure revision, and
// getResolvedMaster still returns a pointer to a structure wrapper.
TELMURWrapper_MechanismRevision::TELMURWrapper_MechanismRevision(
    telmur60::MechanismRevision& element, telmur_api::Result* result)
    : TELMURWrapper_StructureRevision(element, result) {}

TELMURWrapper_MechanismRevision::~TELMURWrapper_MechanismRevision() = default;

telmur60::MechanismRevision& TELMURWrapper_MechanismRevision::getTELMURMechanismRevision() {
    return static_cast<telmur60::MechanismRevision&>(getTELMURIdObject());
}

const telmur60::MechanismRevision&
TELMURWrapper_MechanismRevision::getTELMURMechanismRevision() const {
    return static_cast<const telmur60::MechanismRevision&>(getTELMURIdObject());
}

const ACL_String& TELMURWrapper_MechanismRevision::getObjectTypeName() const {
    return TELMUR_TypeNames::s_MechanismRevision;
}

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_MechanismRevisionView
// ---------------------------------------------------------------------------------------------

TELMURWrapper_MechanismRevisionView*
TELMURWrapper_MechanismRevisionView::create(telmur60::MechanismRevisionView& element,
                                            telmur_api::Result* result) {
    return new TELMURWrapper_MechanismRevisionView(element, result);
}

bool TELMURWrapper_MechanismRevisionView::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassMechanismRevisionView) != 0;
}

TELMURWrapper_MechanismRevisionView::TELMURWrapper_MechanismRevisionView(
    telmur60::MechanismRevisionView& element, telmur_api::Result* result)
    : TELMURWrapper_StructureRevisionView(element, result) {
    // The SDK getter is passed as a member pointer, and wrapAll uses it to fill m_markers. By this
    // time the base constructor has wrapped the occurrences and opened the references of the view,
    // so a marker problem is met after theirs.
    TELMUR_OwnedLists::wrapAll(m_markers, element, &telmur60::MechanismRevisionView::GetMarkers,
                               result);
}

TELMURWrapper_MechanismRevisionView::~TELMURWrapper_MechanismRevisionView() {
    // The list holds what wrapAll created, and this class has to release it. The body runs before
    // the base destructor, so the markers go first and the occurrences after them, the reverse of
    // the order in which they were made.
    TELMUR_OwnedLists::deleteAll(m_markers);
}

telmur60::MechanismRevisionView&
TELMURWrapper_MechanismRevisionView::getTELMURMechanismRevisionView() {
    return static_cast<telmur60::MechanismRevisionView&>(getTELMURIdObject());
}

const telmur60::MechanismRevisionView&
TELMURWrapper_MechanismRevisionView::getTELMURMechanismRevisionView() const {
    return static_cast<const telmur60::MechanismRevisionView&>(getTELMURIdObject());
}

const ACL_String& TELMURWrapper_MechanismRevisionView::getObjectTypeName() const {
    return TELMUR_TypeNames::s_MechanismRevisionView;
}

void TELMURWrapper_MechanismRevisionView::writeToJson(JsonObj& obj) const {
    // The base call contributes the sub type, the occurrences and the three kinds of references.
    // Without it the JSON of a mechanism view would lose them and hold little more than its
    // markers.
    TELMURWrapper_StructureRevisionView::writeToJson(obj);
    writeIdObjectsToJson(obj, TELMUR_Strings::s_Markers, m_markers);
}

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_MechanismInstance
// ---------------------------------------------------------------------------------------------

TELMURWrapper_MechanismInstance*
TELMURWrapper_MechanismInstance::create(telmur60::MechanismInstance& element,
                                        telmur_api::Result* result) {
    return new TELMURWrapper_MechanismInstance(element, result);
}

bool TELMURWrapper_MechanismInstance::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassMechanismInstance) != 0;
}

// Views, instances and occurrences of mechanisms have different base classes, so each keeps its
// own m_markers and repeats the same three steps: wrap in the constructor, delete in the
// destructor, write in writeToJson. A change to how markers are handled has to be made in all
// three classes.
TELMURWrapper_MechanismInstance::TELMURWrapper_MechanismInstance(
    telmur60::MechanismInstance& element, telmur_api::Result* result)
    : TELMURWrapper_Instance(element, result) {
    TELMUR_OwnedLists::wrapAll(m_markers, element, &telmur60::MechanismInstance::GetMarkers,
                               result);
}

TELMURWrapper_MechanismInstance::~TELMURWrapper_MechanismInstance() {
    // This must stay paired with the wrapAll call in the constructor: without it the marker
    // wrappers would leak each time an instance wrapper is deleted.
    TELMUR_OwnedLists::deleteAll(m_markers);
}

// The cast relies on the constructor, which takes nothing but a telmur60::MechanismInstance. The
// compiler cannot check this, so a constructor with a wider parameter type would break it
// silently.
telmur60::MechanismInstance& TELMURWrapper_MechanismInstance::getTELMURMechanismInstance() {
    return static_cast<telmur60::MechanismInstance&>(getTELMURIdObject());
}

const telmur60::MechanismInstance&
TELMURWrapper_MechanismInstance::getTELMURMechanismInstance() const {
    return static_cast<const telmur60::MechanismInstance&>(getTELMURIdObject());
}

const ACL_String& TELMURWrapper_MechanismInstance::getObjectTypeName() const {
    return TELMUR_TypeNames::s_MechanismInstance;
}

void TELMURWrapper_MechanismInstance::writeToJson(JsonObj& obj) const {
    // The base part comes first, so the markers are added to an object that already holds the
    // members of the instance.
    TELMURWrapper_Instance::writeToJson(obj);
    writeIdObjectsToJson(obj, TELMUR_Strings::s_Markers, m_markers);
}

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_MechanismOccurrence
// ---------------------------------------------------------------------------------------------

TELMURWrapper_MechanismOccurrence*
TELMURWrapper_MechanismOccurrence::create(telmur60::MechanismOccurrence& element,
                                          telmur_api::Result* result) {
    return new TELMURWrapper_MechanismOccurrence(element, result);
}

bool TELMURWrapper_MechanismOccurrence::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassMechanismOccurrence) != 0;
}

TELMURWrapper_MechanismOccurrence::TELMURWrapper_MechanismOccurrence(
    telmur60::MechanismOccurrence& element, telmur_api::Result* result)
    : TELMURWrapper_Occurrence(element, result) {
    // The member pointer names the getter of MechanismOccurrence itself, as the base class
    // TELMURWrapper_Occurrence is handed the element without any word of markers. The result is
    // passed along so that wrapping can report into the same place as the base constructor.
    TELMUR_OwnedLists::wrapAll(m_markers, element, &telmur60::MechanismOccurrence::GetMarkers,
                               result);
}

TELMURWrapper_MechanismOccurrence::~TELMURWrapper_MechanismOccurrence() {
    // The markers are deleted while the base part of the occurrence still exists, since a base
    // destructor runs only after this body.
    TELMUR_OwnedLists::deleteAll(m_markers);
}

telmur60::MechanismOccurrence& TELMURWrapper_MechanismOccurrence::getTELMURMechanismOccurrence() {
    return static_cast<telmur60::MechanismOccurrence&>(getTELMURIdObject());
}

const telmur60::MechanismOccurrence&
TELMURWrapper_MechanismOccurrence::getTELMURMechanismOccurrence() const {
    return static_cast<const telmur60::MechanismOccurrence&>(getTELMURIdObject());
}

const ACL_String& TELMURWrapper_MechanismOccurrence::getObjectTypeName() const {
    return TELMUR_TypeNames::s_MechanismOccurrence;
}

void TELMURWrapper_MechanismOccurrence::writeToJson(JsonObj& obj) const {
    // As with the view and the instance, leaving out this call would drop what the base class
    // writes; only the markers are added here.
    TELMURWrapper_Occurrence::writeToJson(obj);
    writeIdObjectsToJson(obj, TELMUR_Strings::s_Markers, m_markers);
}
