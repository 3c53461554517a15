// Descriptive wrappers: application references, user values, description objects, attribute
// owners, attributes and user data.
#include <telmur/wrappers/Descriptive.h>

#include <telmur/Wrappers.h>

#include "model/OwnedLists.h"
#include "module/StaticStrings.h"
#include "module/TypeNames.h"

using namespace TELMUR_Strings;

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_ApplicationRef
// ---------------------------------------------------------------------------------------------

TELMURWrapper_ApplicationRef::TELMURWrapper_ApplicationRef(telmur60::ApplicationRef& element)
    : TELMURWrapper_Object(element) {
    // An application that the element lacks is never assigned, so the member keeps its initial
    // state, and operator== and writeToJson can tell the missing value through hasApplication().
    // The label is treated the same way.
    if (element.HasApplication())
        m_application.assign(ACL_String(element.GetApplication().c_str()));
    if (element.HasLabel())
        m_label.assign(ACL_String(element.GetLabel().c_str()));
}

// A description object keeps these wrappers by value and fills its list from temporaries, so the
// class has to stay copyable.
TELMURWrapper_ApplicationRef::TELMURWrapper_ApplicationRef(
    const TELMURWrapper_ApplicationRef& other) = default;

TELMURWrapper_ApplicationRef::~TELMURWrapper_ApplicationRef() = default;

// The wrapper is allocated with new and belongs to the caller. The result parameter is unnamed
// because nothing is reported here: the constructor merely takes over two optional strings.
TELMURWrapper_ApplicationRef*
TELMURWrapper_ApplicationRef::create(telmur60::ApplicationRef& element, telmur_api::Result*) {
    return new TELMURWrapper_ApplicationRef(element);
}

// Tests the SDK object rather than a wrapper, so it can be asked before the object is cast down
// and passed to create.
bool TELMURWrapper_ApplicationRef::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassApplicationRef);
}

// The cast is unchecked. It relies on the constructor, which accepts nothing but an ApplicationRef
// and hands that element to the base class.
telmur60::ApplicationRef& TELMURWrapper_ApplicationRef::getTELMURApplicationRef() {
    return static_cast<telmur60::ApplicationRef&>(sdkObject());
}

const telmur60::ApplicationRef& TELMURWrapper_ApplicationRef::getTELMURApplicationRef() const {
    return static_cast<const telmur60::ApplicationRef&>(sdkObject());
}

// Equality needs the same class, the same strings present and equal text in those that are
// present. Two references with application "A" and no label are equal; if just one of them has a
// label, the presence test returns false before any text is compared.
bool TELMURWrapper_ApplicationRef::operator==(const TELMURWrapper_ApplicationRef& other) const {
    if (getClass() != other.getClass())
        return false;
    if (hasApplication() != other.hasApplication() || hasLabel() != other.hasLabel())
        return false;
    // Presence is known to match by now, so asking this side is enough, and the getter is not
    // called on a side without an application.
    if (hasApplication() && getApplication() != other.getApplication())
        return false;
    // When this side has no label the other has none either, so nothing is left to compare and the
    // result is true.
    return !hasLabel() || getLabel() == other.getLabel();
}

const ACL_String& TELMURWrapper_ApplicationRef::getObjectTypeName() const {
    return TELMUR_TypeNames::s_ApplicationRef;
}

// An unset string gets no key at all, so a reader of the JSON has to treat both keys as optional.
void TELMURWrapper_ApplicationRef::writeToJson(JsonObj& obj) const {
    TELMURWrapper_Object::writeToJson(obj);
    if (hasApplication())
        writeStringToJson(obj, s_Application, getApplication());
    if (hasLabel())
        writeStringToJson(obj, s_Label, getLabel());
}

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_UserValue
// ---------------------------------------------------------------------------------------------

TELMURWrapper_UserValue::TELMURWrapper_UserValue(telmur60::UserValue& element)
    : TELMURWrapper_Object(element) {
    // Title and value are checked separately: a user value may carry both, one or neither, and a
    // missing one stays unset.
    if (element.HasTitle())
        m_title.assign(ACL_String(element.GetTitle().c_str()));
    if (element.HasValue())
        m_value.assign(ACL_String(element.GetValue().c_str()));
}

// User data stores its values by value and adds them from temporaries, which needs this copy.
TELMURWrapper_UserValue::TELMURWrapper_UserValue(const TELMURWrapper_UserValue& other) = default;

TELMURWrapper_UserValue::~TELMURWrapper_UserValue() = default;

// The caller owns the new wrapper. As with application references, there is nothing to report and
// no subclass to look for.
TELMURWrapper_UserValue* TELMURWrapper_UserValue::create(telmur60::UserValue& element,
                                                         telmur_api::Result*) {
    return new TELMURWrapper_UserValue(element);
}

bool TELMURWrapper_UserValue::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassUserValue);
}

// Unchecked cast, valid because the constructor takes a UserValue and nothing wider.
telmur60::UserValue& TELMURWrapper_UserValue::getTELMURUserValue() {
    return static_cast<telmur60::UserValue&>(sdkObject());
}

const telmur60::UserValue& TELMURWrapper_UserValue::getTELMURUserValue() const {
    return static_cast<const telmur60::UserValue&>(sdkObject());
}

const ACL_String& TELMURWrapper_UserValue::getObjectTypeName() const {
    return TELMUR_TypeNames::s_UserValue;
}

// A missing title or value is left out rather than written as an empty string.
void TELMURWrapper_UserValue::writeToJson(JsonObj& obj) const {
    TELMURWrapper_Object::writeToJson(obj);
    if (hasTitle())
        writeStringToJson(obj, s_Title, getTitle());
    if (hasValue())
        writeStringToJson(obj, s_Value, getValue());
}

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_DescriptionObject
// ---------------------------------------------------------------------------------------------

TELMURWrapper_DescriptionObject::TELMURWrapper_DescriptionObject(
    telmur60::DescriptionObject& element)
    : TELMURWrapper_IdObject(element) {
    if (element.HasName())
        m_name.assign(ACL_String(element.GetName().c_str()));
    // The SDK fills an array of pointers, and the loop turns each non-null one into a wrapper held
    // by value. Null entries are dropped, so a position in m_applicationRefs can differ from the
    // position in the SDK's array: from {a, null, b} the list gets a at 0 and b at 1.
    telmur_api::Array<telmur60::ApplicationRef*> refs;
    element.GetApplicationRefs(refs);
    for (telmur60::ApplicationRef* ref : refs)
        if (ref)
            m_applicationRefs.push_back(TELMURWrapper_ApplicationRef(*ref));
}

// The application references are held by value, so the list destroys them itself and no explicit
// delete is needed.
TELMURWrapper_DescriptionObject::~TELMURWrapper_DescriptionObject() = default;

// Picks the wrapper class from the element's runtime class. Each test leads to the create of that
// subclass, which narrows further. A UserData element, for example, fails the AttribOwner test,
// passes the Attribute test, and Attribute::create then sends it on to UserData::create. The
// caller owns whatever comes back.
TELMURWrapper_DescriptionObject*
TELMURWrapper_DescriptionObject::create(telmur60::DescriptionObject& element,
                                        telmur_api::Result* result) {
    // Each static_cast in this chain is valid only because the IsSubClass test just before it
    // succeeded, so a test and its cast have to be changed together.
    if (element.IsSubClass(telmur60::telmurClassAttribOwner))
        return TELMURWrapper_AttribOwner::create(static_cast<telmur60::AttribOwner&>(element),
                                                 result);
    if (element.IsSubClass(telmur60::telmurClassAttribute))
        return TELMURWrapper_Attribute::create(static_cast<telmur60::Attribute&>(element), result);
    if (element.IsSubClass(telmur60::telmurClassEntityRef))
        return TELMURWrapper_EntityRef::create(static_cast<telmur60::EntityRef&>(element), result);
    // Reached when no listed subclass matches. This constructor takes no result, so nothing is
    // reported on this path.
    return new TELMURWrapper_DescriptionObject(element);
}

bool TELMURWrapper_DescriptionObject::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassDescriptionObject);
}

telmur60::DescriptionObject& TELMURWrapper_DescriptionObject::getTELMURDescriptionObject() {
    return static_cast<telmur60::DescriptionObject&>(sdkObject());
}

const telmur60::DescriptionObject&
TELMURWrapper_DescriptionObject::getTELMURDescriptionObject() const {
    return static_cast<const telmur60::DescriptionObject&>(sdkObject());
}

// Returns the first reference whose application matches; a later duplicate is not reached.
// References without an application are passed over. The pointer leads into this wrapper's own
// list, so it must not be deleted or kept beyond the wrapper's life, and it is null when nothing
// matches.
const TELMURWrapper_ApplicationRef*
TELMURWrapper_DescriptionObject::getApplicationRef(const ACL_String& application) const {
    for (const TELMURWrapper_ApplicationRef& ref : m_applicationRefs)
        if (ref.hasApplication() && ref.getApplication() == application)
            return &ref;
    return nullptr;
}

const ACL_String& TELMURWrapper_DescriptionObject::getObjectTypeName() const {
    return TELMUR_TypeNames::s_DescriptionObject;
}

void TELMURWrapper_DescriptionObject::writeToJson(JsonObj& obj) const {
    TELMURWrapper_IdObject::writeToJson(obj);
    if (hasName())
        writeStringToJson(obj, s_Name, getName());
    // Without references the key is left out entirely. User data differs: it asks for its array
    // even when it has no values.
    if (m_applicationRefs.isEmpty())
        return;
    JsonArray* refs = writeEmptyArrayToJson(obj, s_ApplicationRefs);
    // Without an array there is nowhere to put the references, so writing ends here; the base data
    // and the name have already been written.
    if (!refs)
        return;
    for (const TELMURWrapper_ApplicationRef& ref : m_applicationRefs)
        writeObjectToJson(*refs, ref);
}

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_AttribOwner
// ---------------------------------------------------------------------------------------------

TELMURWrapper_AttribOwner::TELMURWrapper_AttribOwner(telmur60::AttribOwner& element,
                                                     telmur_api::Result* result)
    : TELMURWrapper_DescriptionObject(element) {
    // User data gets a user data wrapper, any other attribute an attribute wrapper.
    TELMUR_OwnedLists::wrapAll(m_attributes, element, &telmur60::AttribOwner::GetAttributes,
                               result);
}

// The attributes are wrappers of differing classes held by pointer, and this object owns them.
// They have to be released explicitly, unlike the application references in the base class.
TELMURWrapper_AttribOwner::~TELMURWrapper_AttribOwner() {
    TELMUR_OwnedLists::deleteAll(m_attributes);
}

// Second stage of the choice begun in DescriptionObject::create, which sends attribute owners
// here. The first matching test wins. A new direct subclass with its own wrapper needs a branch
// here, otherwise its elements end up as plain attribute owners.
TELMURWrapper_AttribOwner* TELMURWrapper_AttribOwner::create(telmur60::AttribOwner& element,
                                                             telmur_api::Result* result) {
    if (element.IsSubClass(telmur60::telmurClassDriverComponent))
        return TELMURWrapper_DriverComponent::create(
            static_cast<telmur60::DriverComponent&>(element), result);
    if (element.IsSubClass(telmur60::telmurClassDriverData))
        return TELMURWrapper_DriverData::create(static_cast<telmur60::DriverData&>(element),
                                                result);
    if (element.IsSubClass(telmur60::telmurClassEntity3D))
        return TELMURWrapper_Entity3D::create(static_cast<telmur60::Entity3D&>(element), result);
    if (element.IsSubClass(telmur60::telmurClassExternalReference))
        return TELMURWrapper_ExternalReference::create(
            static_cast<telmur60::ExternalReference&>(element), result);
    // Constraint target references have no branch of their own at this level: they match as GDE
    // references, and GDEReference::create tells them apart.
    if (element.IsSubClass(telmur60::telmurClassGDEReference))
        return TELMURWrapper_GDEReference::create(static_cast<telmur60::GDEReference&>(element),
                                                  result);
    if (element.IsSubClass(telmur60::telmurClassJointData))
        return TELMURWrapper_JointData::create(static_cast<telmur60::JointData&>(element), result);
    if (element.IsSubClass(telmur60::telmurClassMarker))
        return TELMURWrapper_Marker::create(static_cast<telmur60::Marker&>(element), result);
    // Joint limits also arrive through this branch and are separated from plain properties in
    // Property::create.
    if (element.IsSubClass(telmur60::telmurClassProperty))
        return TELMURWrapper_Property::create(static_cast<telmur60::Property&>(element), result);
    if (element.IsSubClass(telmur60::telmurClassPropertyGroup))
        return TELMURWrapper_PropertyGroup::create(static_cast<telmur60::PropertyGroup&>(element),
                                                   result);
    if (element.IsSubClass(telmur60::telmurClassRangeWithUnit))
        return TELMURWrapper_RangeWithUnit::create(static_cast<telmur60::RangeWithUnit&>(element),
                                                   result);
    // The result goes to the constructor because wrapping the attributes may have something to
    // report, even for an element of no more specific class.
    return new TELMURWrapper_AttribOwner(element, result);
}

bool TELMURWrapper_AttribOwner::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassAttribOwner);
}

// Unchecked cast, valid because the constructor and those of the derived wrappers pass on an
// AttribOwner or a subclass of it.
telmur60::AttribOwner& TELMURWrapper_AttribOwner::getTELMURAttribOwner() {
    return static_cast<telmur60::AttribOwner&>(sdkObject());
}

const telmur60::AttribOwner& TELMURWrapper_AttribOwner::getTELMURAttribOwner() const {
    return static_cast<const telmur60::AttribOwner&>(sdkObject());
}

const ACL_String& TELMURWrapper_AttribOwner::getObjectTypeName() const {
    return TELMUR_TypeNames::s_AttribOwner;
}

// Derived writers such as those of GDE references and property groups call this first, so a change
// to the attributes entry shows up in their output too.
void TELMURWrapper_AttribOwner::writeToJson(JsonObj& obj) const {
    TELMURWrapper_DescriptionObject::writeToJson(obj);
    writeIdObjectsToJson(obj, s_Attributes, m_attributes);
}

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_Attribute
// ---------------------------------------------------------------------------------------------

TELMURWrapper_Attribute::TELMURWrapper_Attribute(telmur60::Attribute& element)
    : TELMURWrapper_DescriptionObject(element) {}

TELMURWrapper_Attribute::~TELMURWrapper_Attribute() = default;

// User data is the one kind of attribute with a wrapper of its own. For other attributes the
// result is not used, since their constructor reports nothing.
TELMURWrapper_Attribute* TELMURWrapper_Attribute::create(telmur60::Attribute& element,
                                                         telmur_api::Result* result) {
    if (element.IsSubClass(telmur60::telmurClassUserData))
        return TELMURWrapper_UserData::create(static_cast<telmur60::UserData&>(element), result);
    return new TELMURWrapper_Attribute(element);
}

bool TELMURWrapper_Attribute::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassAttribute);
}

// Unchecked cast that relies on the constructor's parameter type, which a UserData element
// satisfies as well.
telmur60::Attribute& TELMURWrapper_Attribute::getTELMURAttribute() {
    return static_cast<telmur60::Attribute&>(sdkObject());
}

const telmur60::Attribute& TELMURWrapper_Attribute::getTELMURAttribute() const {
    return static_cast<const telmur60::Attribute&>(sdkObject());
}

const ACL_String& TELMURWrapper_Attribute::getObjectTypeName() const {
    return TELMUR_TypeNames::s_Attribute;
}

// ---------------------------------------------------------------------------------------------
// TELMURWrapper_UserData
// ---------------------------------------------------------------------------------------------

TELMURWrapper_UserData::TELMURWrapper_UserData(telmur60::UserData& element)
    : TELMURWrapper_Attribute(element) {
    // Works like the application references in the description object: null entries are skipped,
    // the others are wrapped and stored by value in the SDK's order.
    telmur_api::Array<telmur60::UserValue*> values;
    element.GetUserValues(values);
    for (telmur60::UserValue* value : values)
        if (value)
            m_userValues.push_back(TELMURWrapper_UserValue(*value));
}

TELMURWrapper_UserData::~TELMURWrapper_UserData() = default;

// End of the chain for user data: there is no further subclass to test, and the unnamed result
// shows that nothing is reported.
TELMURWrapper_UserData* TELMURWrapper_UserData::create(telmur60::UserData& element,
                                                       telmur_api::Result*) {
    return new TELMURWrapper_UserData(element);
}

bool TELMURWrapper_UserData::fitsMe(const telmur_api::Object& object) {
    return object.IsSubClass(telmur60::telmurClassUserData);
}

telmur60::UserData& TELMURWrapper_UserData::getTELMURUserData() {
    return static_cast<telmur60::UserData&>(sdkObject());
}

const telmur60::UserData& TELMURWrapper_UserData::getTELMURUserData() const {
    return static_cast<const telmur60::UserData&>(sdkObject());
}

const ACL_String& TELMURWrapper_UserData::getObjectTypeName() const {
    return TELMUR_TypeNames::s_UserData;
}

// Calls the description object's writer directly, which supplies the name and application
// references, and then adds the values.
void TELMURWrapper_UserData::writeToJson(JsonObj& obj) const {
    TELMURWrapper_DescriptionObject::writeToJson(obj);
    // The array is requested even when there are no values, so user data without values is still
    // asked to have its values entry. A null return ends the writing with the base data already in
    // place.
    JsonArray* values = writeEmptyArrayToJson(obj, s_Values);
    if (!values)
        return;
    for (const TELMURWrapper_UserValue& value : m_userValues)
        writeObjectToJson(*values, value);
}
