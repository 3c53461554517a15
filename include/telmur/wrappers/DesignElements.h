// Design-element and reference wrappers: design elements and their instances, design-element
// references with their relationship type, occurrence and path references, entity and locator
// references, external references, properties and property groups.
//
// Ownership: a design-element reference owns its entity reference; a property group owns its
// properties. The occurrence and path references are CrossReferences and own nothing. The SDK
// elements belong to the loaded data (TELMUR_Data) and are never released here.
#pragma once

#include <telmur/wrappers/ProductStructureUsage.h>

#include <cstdint>

class JsonObj;
// Constraint family (Constraints.h): the classes these factories hand elements on to.
class TELMURWrapper_Constraint;
class TELMURWrapper_ConstraintInstance;
class TELMURWrapper_ConstraintTargetRef;
class TELMURWrapper_JointLimits;
class TELMURWrapper_EntityRef;

// A managed design element; no content of its own. Constraints derive from it.
class TELMURWrapper_GDE : public TELMURWrapper_Managed {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_GDE);

public:
    // A constraint wrapper for Constraint elements, else a design element; null when
    // allocation fails.
    static TELMURWrapper_GDE* create(telmur60::GDE& element, telmur_api::Result* result);
    // True for GDE elements and their descendants.
    static bool fitsMe(const telmur_api::Object& object);

    ~TELMURWrapper_GDE() override;

    telmur60::GDE& getTELMURGDE();
    const telmur60::GDE& getTELMURGDE() const;

    // "GDE".
    const ACL_String& getObjectTypeName() const override;

protected:
    TELMURWrapper_GDE(telmur60::GDE& element, telmur_api::Result* result);
};

// An instance of a design element; no content of its own. Constraint instances derive from it.
class TELMURWrapper_GDEInstance : public TELMURWrapper_Instance {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_GDEInstance);

public:
    // A constraint instance wrapper for ConstraintInstance elements, else a design-element
    // instance; null when allocation fails.
    static TELMURWrapper_GDEInstance* create(telmur60::GDEInstance& element,
                                             telmur_api::Result* result);
    // True for GDEInstance elements and their descendants.
    static bool fitsMe(const telmur_api::Object& object);

    ~TELMURWrapper_GDEInstance() override;

    telmur60::GDEInstance& getTELMURGDEInstance();
    const telmur60::GDEInstance& getTELMURGDEInstance() const;

    // "GDEInstance".
    const ACL_String& getObjectTypeName() const override;

protected:
    TELMURWrapper_GDEInstance(telmur60::GDEInstance& element, telmur_api::Result* result);
};

// A typed relation to other elements: a relationship type, an occurrence reference, a list of
// path references and optionally an owned entity reference.
class TELMURWrapper_GDEReference : public TELMURWrapper_AttribOwner {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_GDEReference);

public:
    // The relationship type, stored and written as its number (Implementation is 15,
    // Implements 20).
    enum RelationshipType : std::int32_t {
        Unset = 0,
        ProcessVariableValue = 1,
        Route = 2,
        ProcessVariable = 3,
        Realisation = 4,
        Connection = 5,
        Attached = 6,
        Mass = 7,
        Misc = 8,
        SignalTransmitter = 9,
        Software = 10,
        ProcessorGateway = 11,
        SignalValue = 12,
        SharedAssociated = 13,
        SignalSource = 14,
        Implementation = 15,
        SignalTarget = 16,
        Related = 17,
        Redundancy = 18,
        Component = 19,
        Implements = 20,
        Associated = 21,
        Start = 22,
        Linked = 23,
    };

    // A constraint target reference wrapper for ConstraintTargetRef elements, else a
    // design-element reference; null when allocation fails.
    static TELMURWrapper_GDEReference* create(telmur60::GDEReference& element,
                                              telmur_api::Result* result);
    // True for GDEReference elements and their descendants.
    static bool fitsMe(const telmur_api::Object& object);

    // Deletes the entity reference; the targets of the references are not released.
    ~TELMURWrapper_GDEReference() override;

    telmur60::GDEReference& getTELMURGDEReference();
    const telmur60::GDEReference& getTELMURGDEReference() const;

    // The relationship type; Unset when the SDK's type is none of the known ones.
    RelationshipType getType() const noexcept { return m_type; }
    // True when the element has an entity reference.
    bool hasEntityRef() const noexcept { return m_entityRef != nullptr; }
    // The entity reference (possibly a locator reference); ask hasEntityRef first.
    const TELMURWrapper_EntityRef& getEntityRef() const noexcept { return *m_entityRef; }
    // The occurrence reference (any managed element).
    const CrossReference<TELMURWrapper_Managed>& getOccurrenceRef() const noexcept {
        return m_occurrence;
    }
    // The occurrence, or null unless the reference is resolved to a wrapper.
    TELMURWrapper_Managed* getResolvedOccurrence() const noexcept { return m_occurrence.target(); }
    // The path references, one entry per path URI, in the SDK's order.
    const CrossReferenceVector<TELMURWrapper_AttribOwner>& getPathRefs() const noexcept {
        return m_pathRefs;
    }

    // Tries the occurrence reference if it is unresolved.
    void resolveOccurrenceRef(telmur_api::Result* result);
    // Tries the unresolved path references, from the last entry to the first.
    void resolvePathRefs(telmur_api::Result* result);
    // Tries the occurrence and the path references; true when none of them is unresolved.
    bool resolveReferences_internal(telmur_api::Result* result) override;

    // "GDEReference".
    const ACL_String& getObjectTypeName() const override;
    // As an attribute owner, then "RelationshipType", "OccurrenceRef", "EntityRef" and
    // "PathRefs", each after the first only when there is something to write.
    void writeToJson(JsonObj& obj) const override;

protected:
    TELMURWrapper_GDEReference(telmur60::GDEReference& element, telmur_api::Result* result);

    // True when neither the occurrence nor any path reference is unresolved.
    bool gdeReferencesResolved() const noexcept;

private:
    RelationshipType m_type;
    TELMURWrapper_EntityRef* m_entityRef; // owned, null when none
    CrossReference<TELMURWrapper_Managed> m_occurrence;
    CrossReferenceVector<TELMURWrapper_AttribOwner> m_pathRefs;
};

// An entity reference of a design-element reference: a description object (name and
// application references, no attributes).
class TELMURWrapper_EntityRef : public TELMURWrapper_DescriptionObject {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_EntityRef);

public:
    // A locator reference wrapper for LocatorRef elements, else an entity reference; null when
    // allocation fails.
    static TELMURWrapper_EntityRef* create(telmur60::EntityRef& element,
                                           telmur_api::Result* result);
    // True for EntityRef elements and their descendants.
    static bool fitsMe(const telmur_api::Object& object);

    ~TELMURWrapper_EntityRef() override;

    telmur60::EntityRef& getTELMUREntityRef();
    const telmur60::EntityRef& getTELMUREntityRef() const;

    // "EntityRef".
    const ACL_String& getObjectTypeName() const override;

protected:
    explicit TELMURWrapper_EntityRef(telmur60::EntityRef& element);
};

// An entity reference that locates its entity; no content of its own.
class TELMURWrapper_LocatorRef : public TELMURWrapper_EntityRef {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_LocatorRef);

public:
    // A new wrapper, or null when allocation fails.
    static TELMURWrapper_LocatorRef* create(telmur60::LocatorRef& element,
                                            telmur_api::Result* result);
    // True for LocatorRef elements.
    static bool fitsMe(const telmur_api::Object& object);

    ~TELMURWrapper_LocatorRef() override;

    telmur60::LocatorRef& getTELMURLocatorRef();
    const telmur60::LocatorRef& getTELMURLocatorRef() const;

    // "LocatorRef".
    const ACL_String& getObjectTypeName() const override;

protected:
    explicit TELMURWrapper_LocatorRef(telmur60::LocatorRef& element);
};

// A reference to something outside the document (JT geometry among others): an attribute
// owner without content of its own.
class TELMURWrapper_ExternalReference : public TELMURWrapper_AttribOwner {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_ExternalReference);

public:
    // A new wrapper, or null when allocation fails.
    static TELMURWrapper_ExternalReference* create(telmur60::ExternalReference& element,
                                                   telmur_api::Result* result);
    // True for ExternalReference elements.
    static bool fitsMe(const telmur_api::Object& object);

    ~TELMURWrapper_ExternalReference() override;

    telmur60::ExternalReference& getTELMURExternalReference();
    const telmur60::ExternalReference& getTELMURExternalReference() const;

    // "ExternalReference".
    const ACL_String& getObjectTypeName() const override;

protected:
    TELMURWrapper_ExternalReference(telmur60::ExternalReference& element,
                                    telmur_api::Result* result);
};

// A property of a property group; no content of its own. Joint limits derive from it.
class TELMURWrapper_Property : public TELMURWrapper_AttribOwner {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_Property);

public:
    // A joint limits wrapper for JointLimits elements, else a property; null when allocation
    // fails.
    static TELMURWrapper_Property* create(telmur60::Property& element, telmur_api::Result* result);
    // True for Property elements and their descendants.
    static bool fitsMe(const telmur_api::Object& object);

    ~TELMURWrapper_Property() override;

    telmur60::Property& getTELMURProperty();
    const telmur60::Property& getTELMURProperty() const;

    // "Property".
    const ACL_String& getObjectTypeName() const override;

protected:
    TELMURWrapper_Property(telmur60::Property& element, telmur_api::Result* result);
};

// A group of properties (joint limits among them), held by a usage or made on its own.
class TELMURWrapper_PropertyGroup : public TELMURWrapper_AttribOwner {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_PropertyGroup);

public:
    // A new wrapper, or null when allocation fails.
    static TELMURWrapper_PropertyGroup* create(telmur60::PropertyGroup& element,
                                               telmur_api::Result* result);
    // True for PropertyGroup elements.
    static bool fitsMe(const telmur_api::Object& object);

    // Deletes the properties.
    ~TELMURWrapper_PropertyGroup() override;

    telmur60::PropertyGroup& getTELMURPropertyGroup();
    const telmur60::PropertyGroup& getTELMURPropertyGroup() const;

    // The properties (joint limits among them), in the SDK's order.
    const ACL_PointerVector<TELMURWrapper_Property>& getProperties() const noexcept {
        return m_properties;
    }

    // "PropertyGroup".
    const ACL_String& getObjectTypeName() const override;
    // As an attribute owner, then "Properties" keyed by identifier when there is one.
    void writeToJson(JsonObj& obj) const override;

protected:
    TELMURWrapper_PropertyGroup(telmur60::PropertyGroup& element, telmur_api::Result* result);

private:
    ACL_PointerVector<TELMURWrapper_Property> m_properties; // owned
};
