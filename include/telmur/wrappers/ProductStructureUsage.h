// Product-structure wrappers of usages: structure usages with their property groups and
// design-element references, instances and occurrences, with their URI references.
//
// Ownership: a usage owns its property group and its design-element references. Its part,
// instanced element and an occurrence's instances are CrossReferences, which own nothing.
#pragma once

#include <telmur/wrappers/ProductStructure.h>

// Design-element family (DesignElements.h).
class TELMURWrapper_GDEReference;
class TELMURWrapper_PropertyGroup;

// A usage of a part: its property group and design-element references (owned), its part and
// its instanced element.
class TELMURWrapper_StructureUsage : public TELMURWrapper_Managed {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_StructureUsage);

public:
    // The wrapper of the most derived class (instance, occurrence and below), or null when
    // allocation fails.
    static TELMURWrapper_StructureUsage* create(telmur60::StructureUsage& element,
                                                telmur_api::Result* result);
    // True for StructureUsage elements and their descendants.
    static bool fitsMe(const telmur_api::Object& object);

    ~TELMURWrapper_StructureUsage() override;

    telmur60::StructureUsage& getTELMURStructureUsage();
    const telmur60::StructureUsage& getTELMURStructureUsage() const;

    // The property group, or null when the element has none.
    const TELMURWrapper_PropertyGroup* getPropertyGroup() const { return m_propertyGroup; }
    // The design-element references (constraint target references among them), in order.
    const ACL_PointerVector<TELMURWrapper_GDEReference>& getReferences() const {
        return m_references;
    }
    // The part, or null unless it is resolved.
    TELMURWrapper_Managed* getResolvedPart() const;
    // The instanced element, or null unless it is resolved.
    TELMURWrapper_Managed* getResolvedInstancedRef() const;
    const CrossReference<TELMURWrapper_Managed>& getPartRef() const { return m_part; }
    const CrossReference<TELMURWrapper_Managed>& getInstancedRef() const { return m_instanced; }
    // Appends every reference of type Implementation, in order, after what the list holds.
    void addImplementationReferences(
        ACL_BufferedScalarVector<const TELMURWrapper_GDEReference*, 1>& references) const;

    // Each tries the reference if it is unresolved.
    void resolvePartRef(telmur_api::Result* result);
    void resolveInstancedRef(telmur_api::Result* result);
    // Tries the part and the instanced reference; true when neither is unresolved.
    bool resolveReferences_internal(telmur_api::Result* result) override;

    const ACL_String& getObjectTypeName() const override;
    // As a managed element, then "References", "PropertyGroup", "InstancedPart",
    // "InstancedRef", each when there is something to write.
    void writeToJson(JsonObj& obj) const override;

protected:
    TELMURWrapper_StructureUsage(telmur60::StructureUsage& element, telmur_api::Result* result);

    // True when neither the part nor the instanced reference is unresolved.
    bool usageReferencesResolved() const;

private:
    TELMURWrapper_PropertyGroup* m_propertyGroup;               // owned, null when none
    ACL_PointerVector<TELMURWrapper_GDEReference> m_references; // owned
    CrossReference<TELMURWrapper_Managed> m_part;
    CrossReference<TELMURWrapper_Managed> m_instanced;
};

// An instance of a part; no content of its own.
class TELMURWrapper_Instance : public TELMURWrapper_StructureUsage {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_Instance);

public:
    // The wrapper of the most derived class (design-element instance, mechanism instance),
    // or null when allocation fails.
    static TELMURWrapper_Instance* create(telmur60::Instance& element, telmur_api::Result* result);
    // True for Instance elements and their descendants.
    static bool fitsMe(const telmur_api::Object& object);

    ~TELMURWrapper_Instance() override;

    telmur60::Instance& getTELMURInstance();
    const telmur60::Instance& getTELMURInstance() const;

    const ACL_String& getObjectTypeName() const override;

protected:
    TELMURWrapper_Instance(telmur60::Instance& element, telmur_api::Result* result);
};

// An occurrence in a revision view: a usage with a list of instances.
class TELMURWrapper_Occurrence : public TELMURWrapper_StructureUsage {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_Occurrence);

public:
    // A mechanism occurrence wrapper for MechanismOccurrence elements, else an occurrence;
    // null when allocation fails.
    static TELMURWrapper_Occurrence* create(telmur60::Occurrence& element,
                                            telmur_api::Result* result);
    // True for Occurrence elements and their descendants.
    static bool fitsMe(const telmur_api::Object& object);

    ~TELMURWrapper_Occurrence() override;

    telmur60::Occurrence& getTELMUROccurrence();
    const telmur60::Occurrence& getTELMUROccurrence() const;

    // The instances, one entry per instance URI, in the SDK's order.
    const CrossReferenceVector<TELMURWrapper_Instance>& getInstances() const { return m_instances; }

    // Tries the unresolved instances, from the last entry to the first.
    void resolveInstanceRefs(telmur_api::Result* result);
    // Tries the instances, then the part and the instanced reference; true when none of them
    // is unresolved.
    bool resolveReferences_internal(telmur_api::Result* result) override;

    const ACL_String& getObjectTypeName() const override;
    // As a usage, then "Instances" when there is at least one.
    void writeToJson(JsonObj& obj) const override;

protected:
    TELMURWrapper_Occurrence(telmur60::Occurrence& element, telmur_api::Result* result);

private:
    CrossReferenceVector<TELMURWrapper_Instance> m_instances;
};
