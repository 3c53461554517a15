// Descriptive wrappers: application references, user values, names, attributes and user data.
//
// Ownership: a description object owns its application references (held by value); an
// attribute owner owns its attribute wrappers; user data owns its user values (by value). Every
// optional string is owned by the wrapper that holds it. The SDK elements belong to the loaded
// data (TELMUR_Data) and are never released here.
#pragma once

#include <telmur/Containers.h>
#include <telmur/Model.h>
#include <telmur/wrappers/Optional.h>

#include <telmur60.h>

class JsonObj;

// An application's name for an element: application and label. Not identified; held by value
// inside its owner.
class TELMURWrapper_ApplicationRef : public TELMURWrapper_Object {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_ApplicationRef);

public:
    // A new wrapper, or null when allocation fails.
    static TELMURWrapper_ApplicationRef* create(telmur60::ApplicationRef& element,
                                                telmur_api::Result* result);
    // True for ApplicationRef elements.
    static bool fitsMe(const telmur_api::Object& object);

    // Wraps the same element and holds equal strings of its own.
    TELMURWrapper_ApplicationRef(const TELMURWrapper_ApplicationRef& other);
    TELMURWrapper_ApplicationRef& operator=(const TELMURWrapper_ApplicationRef&) = delete;
    ~TELMURWrapper_ApplicationRef() override;

    telmur60::ApplicationRef& getTELMURApplicationRef();
    const telmur60::ApplicationRef& getTELMURApplicationRef() const;

    bool hasApplication() const { return m_application.has(); }
    // The application, or the null string when absent.
    const ACL_String& getApplication() const { return m_application.get(); }
    bool hasLabel() const { return m_label.has(); }
    // The label, or the null string when absent.
    const ACL_String& getLabel() const { return m_label.get(); }

    // Same run-time class, and application and label both absent or both equal; the wrapped
    // elements are not compared.
    bool operator==(const TELMURWrapper_ApplicationRef& other) const;
    bool operator!=(const TELMURWrapper_ApplicationRef& other) const { return !(*this == other); }

    const ACL_String& getObjectTypeName() const override;
    // "ClassType", then "Application" and "Label" when present.
    void writeToJson(JsonObj& obj) const override;

protected:
    explicit TELMURWrapper_ApplicationRef(telmur60::ApplicationRef& element);

    // Held by value: its description object constructs it in its own list.
    friend class TELMURWrapper_DescriptionObject;

private:
    TELMUR_OptionalString m_application;
    TELMUR_OptionalString m_label;
};

// One titled value of user data. Not identified; held by value inside its user data.
class TELMURWrapper_UserValue : public TELMURWrapper_Object {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_UserValue);

public:
    // A new wrapper, or null when allocation fails.
    static TELMURWrapper_UserValue* create(telmur60::UserValue& element,
                                           telmur_api::Result* result);
    // True for UserValue elements.
    static bool fitsMe(const telmur_api::Object& object);

    // Wraps the same element and holds equal strings of its own.
    TELMURWrapper_UserValue(const TELMURWrapper_UserValue& other);
    TELMURWrapper_UserValue& operator=(const TELMURWrapper_UserValue&) = delete;
    ~TELMURWrapper_UserValue() override;

    telmur60::UserValue& getTELMURUserValue();
    const telmur60::UserValue& getTELMURUserValue() const;

    bool hasTitle() const { return m_title.has(); }
    // The title, or the null string when absent.
    const ACL_String& getTitle() const { return m_title.get(); }
    bool hasValue() const { return m_value.has(); }
    // The value, or the null string when absent.
    const ACL_String& getValue() const { return m_value.get(); }

    const ACL_String& getObjectTypeName() const override;
    // "ClassType", then "Title" and "Value" when present.
    void writeToJson(JsonObj& obj) const override;

protected:
    explicit TELMURWrapper_UserValue(telmur60::UserValue& element);

    // Held by value: its user data constructs it in its own list.
    friend class TELMURWrapper_UserData;

private:
    TELMUR_OptionalString m_title;
    TELMUR_OptionalString m_value;
};

// An identified element with a name and application references.
class TELMURWrapper_DescriptionObject : public TELMURWrapper_IdObject {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_DescriptionObject);

public:
    // The wrapper of the most derived class (attribute owner, attribute, entity reference),
    // or null when allocation fails. View controls become plain description objects.
    static TELMURWrapper_DescriptionObject* create(telmur60::DescriptionObject& element,
                                                   telmur_api::Result* result);
    // True for DescriptionObject elements and their descendants.
    static bool fitsMe(const telmur_api::Object& object);

    ~TELMURWrapper_DescriptionObject() override;

    telmur60::DescriptionObject& getTELMURDescriptionObject();
    const telmur60::DescriptionObject& getTELMURDescriptionObject() const;

    bool hasName() const { return m_name.has(); }
    // The name, or the null string when absent.
    const ACL_String& getName() const { return m_name.get(); }
    // The first application reference whose application is present and equal to the
    // argument, or null when none fits.
    const TELMURWrapper_ApplicationRef* getApplicationRef(const ACL_String& application) const;
    // All application references, in the SDK's order.
    const ACL_Vector<TELMURWrapper_ApplicationRef>& getApplicationRefs() const {
        return m_applicationRefs;
    }

    const ACL_String& getObjectTypeName() const override;
    // "ClassType", "Name" when present, "ApplicationRefs" when there is at least one.
    void writeToJson(JsonObj& obj) const override;

protected:
    explicit TELMURWrapper_DescriptionObject(telmur60::DescriptionObject& element);

private:
    TELMUR_OptionalString m_name;
    ACL_Vector<TELMURWrapper_ApplicationRef> m_applicationRefs; // owned, by value
};

class TELMURWrapper_Attribute;

// A description object that owns a list of attributes; the factory entry for the document's
// attribute owners.
class TELMURWrapper_AttribOwner : public TELMURWrapper_DescriptionObject {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_AttribOwner);

public:
    // The wrapper of the most derived class of any family, or null when allocation fails.
    static TELMURWrapper_AttribOwner* create(telmur60::AttribOwner& element,
                                             telmur_api::Result* result);
    // True for AttribOwner elements and their descendants.
    static bool fitsMe(const telmur_api::Object& object);

    ~TELMURWrapper_AttribOwner() override;

    telmur60::AttribOwner& getTELMURAttribOwner();
    const telmur60::AttribOwner& getTELMURAttribOwner() const;

    // The attribute wrappers (user data among them), in the SDK's order.
    const ACL_PointerVector<TELMURWrapper_Attribute>& getAttributes() const { return m_attributes; }

    const ACL_String& getObjectTypeName() const override;
    // As a description object, then "Attributes" keyed by identifier when there is one.
    void writeToJson(JsonObj& obj) const override;

protected:
    TELMURWrapper_AttribOwner(telmur60::AttribOwner& element, telmur_api::Result* result);

private:
    ACL_PointerVector<TELMURWrapper_Attribute> m_attributes; // owned
};

// An attribute without content of its own.
class TELMURWrapper_Attribute : public TELMURWrapper_DescriptionObject {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_Attribute);

public:
    // A user data wrapper for UserData elements, else an attribute; null when allocation fails.
    static TELMURWrapper_Attribute* create(telmur60::Attribute& element,
                                           telmur_api::Result* result);
    // True for Attribute elements and their descendants.
    static bool fitsMe(const telmur_api::Object& object);

    ~TELMURWrapper_Attribute() override;

    telmur60::Attribute& getTELMURAttribute();
    const telmur60::Attribute& getTELMURAttribute() const;

    const ACL_String& getObjectTypeName() const override;

protected:
    explicit TELMURWrapper_Attribute(telmur60::Attribute& element);
};

// The attribute that carries a list of user values.
class TELMURWrapper_UserData : public TELMURWrapper_Attribute {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_UserData);

public:
    // A new wrapper, or null when allocation fails.
    static TELMURWrapper_UserData* create(telmur60::UserData& element, telmur_api::Result* result);
    // True for UserData elements.
    static bool fitsMe(const telmur_api::Object& object);

    ~TELMURWrapper_UserData() override;

    telmur60::UserData& getTELMURUserData();
    const telmur60::UserData& getTELMURUserData() const;

    // The user values, in the SDK's order.
    const ACL_Vector<TELMURWrapper_UserValue>& getUserValues() const { return m_userValues; }

    const ACL_String& getObjectTypeName() const override;
    // As a description object, then "Values", always (empty when there is no user value).
    void writeToJson(JsonObj& obj) const override;

protected:
    explicit TELMURWrapper_UserData(telmur60::UserData& element);

private:
    ACL_Vector<TELMURWrapper_UserValue> m_userValues; // owned, by value
};
