// Product-structure wrappers: 3D entities, managed elements, structures, revisions, revision
// views, view controls and document headers, with their URI references. Usages are in
// ProductStructureUsage.h.
//
// Ownership: a revision view owns its occurrences. Every other link between these wrappers is
// a CrossReference, which owns nothing. Optional strings are owned by their wrapper.
#pragma once

#include <telmur/wrappers/Descriptive.h>

class TELMURWrapper_Structure;
class TELMURWrapper_StructureRevision;
class TELMURWrapper_Occurrence;
// Design-element family (DesignElements.h).
class TELMURWrapper_GDEInstance;

// An attribute owner placed in 3D; no content of its own.
class TELMURWrapper_Entity3D : public TELMURWrapper_AttribOwner {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_Entity3D);

public:
    // The wrapper of the most derived class, or null when allocation fails.
    static TELMURWrapper_Entity3D* create(telmur60::Entity3D& element, telmur_api::Result* result);
    // True for Entity3D elements and their descendants.
    static bool fitsMe(const telmur_api::Object& object);

    ~TELMURWrapper_Entity3D() override;

    telmur60::Entity3D& getTELMUREntity3D();
    const telmur60::Entity3D& getTELMUREntity3D() const;

    const ACL_String& getObjectTypeName() const override;

protected:
    TELMURWrapper_Entity3D(telmur60::Entity3D& element, telmur_api::Result* result);
};

// A managed element: an optional sub-type.
class TELMURWrapper_Managed : public TELMURWrapper_Entity3D {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_Managed);

public:
    // The wrapper of the most derived class (design element, structure, revision, view,
    // usage), or null when allocation fails.
    static TELMURWrapper_Managed* create(telmur60::Managed& element, telmur_api::Result* result);
    // True for Managed elements and their descendants.
    static bool fitsMe(const telmur_api::Object& object);

    ~TELMURWrapper_Managed() override;

    telmur60::Managed& getTELMURManaged();
    const telmur60::Managed& getTELMURManaged() const;

    bool hasSubType() const { return m_subType.has(); }
    // The sub-type, or the null string when absent.
    const ACL_String& getSubType() const { return m_subType.get(); }

    const ACL_String& getObjectTypeName() const override;
    // As an attribute owner, then "SubType" when present.
    void writeToJson(JsonObj& obj) const override;

protected:
    TELMURWrapper_Managed(telmur60::Managed& element, telmur_api::Result* result);

private:
    TELMUR_OptionalString m_subType;
};

// A structure (the master of its revisions).
class TELMURWrapper_Structure : public TELMURWrapper_Managed {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_Structure);

public:
    // A mechanism wrapper for Mechanism elements, else a structure; null when allocation fails.
    static TELMURWrapper_Structure* create(telmur60::Structure& element,
                                           telmur_api::Result* result);
    // True for Structure elements and their descendants.
    static bool fitsMe(const telmur_api::Object& object);

    ~TELMURWrapper_Structure() override;

    telmur60::Structure& getTELMURStructure();
    const telmur60::Structure& getTELMURStructure() const;

    const ACL_String& getObjectTypeName() const override;

protected:
    TELMURWrapper_Structure(telmur60::Structure& element, telmur_api::Result* result);
};

// A revision of a structure: a revision label and the master structure.
class TELMURWrapper_StructureRevision : public TELMURWrapper_Managed {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_StructureRevision);

public:
    // A mechanism revision wrapper for MechanismRevision elements, else a structure revision;
    // null when allocation fails.
    static TELMURWrapper_StructureRevision* create(telmur60::StructureRevision& element,
                                                   telmur_api::Result* result);
    // True for StructureRevision elements and their descendants.
    static bool fitsMe(const telmur_api::Object& object);

    ~TELMURWrapper_StructureRevision() override;

    telmur60::StructureRevision& getTELMURStructureRevision();
    const telmur60::StructureRevision& getTELMURStructureRevision() const;

    bool hasRevision() const { return m_revision.has(); }
    // The revision label, or the null string when absent.
    const ACL_String& getRevision() const { return m_revision.get(); }
    // The master structure, or null unless the master is resolved.
    TELMURWrapper_Structure* getResolvedMaster() const;
    const CrossReference<TELMURWrapper_Structure>& getMasterRef() const { return m_master; }

    // Tries the master if it is unresolved.
    void resolveMasterRef(telmur_api::Result* result);
    // Tries the master; true when it is settled.
    bool resolveReferences_internal(telmur_api::Result* result) override;

    const ACL_String& getObjectTypeName() const override;
    // As a managed element, then "Revision" when present and "MasterRef".
    void writeToJson(JsonObj& obj) const override;

protected:
    TELMURWrapper_StructureRevision(telmur60::StructureRevision& element,
                                    telmur_api::Result* result);

private:
    TELMUR_OptionalString m_revision;
    CrossReference<TELMURWrapper_Structure> m_master;
};

// A view of a revision: its occurrences (owned), its revision, the required instances and the
// design-element instances.
class TELMURWrapper_StructureRevisionView : public TELMURWrapper_Managed {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_StructureRevisionView);

public:
    // A mechanism revision view wrapper for MechanismRevisionView elements, else a structure
    // revision view; null when allocation fails.
    static TELMURWrapper_StructureRevisionView* create(telmur60::StructureRevisionView& element,
                                                       telmur_api::Result* result);
    // True for StructureRevisionView elements and their descendants.
    static bool fitsMe(const telmur_api::Object& object);

    ~TELMURWrapper_StructureRevisionView() override;

    telmur60::StructureRevisionView& getTELMURStructureRevisionView();
    const telmur60::StructureRevisionView& getTELMURStructureRevisionView() const;

    // True when there is at least one occurrence.
    bool hasOccurrences() const { return !m_occurrences.isEmpty(); }
    // The occurrences (mechanism occurrences among them), in the SDK's order.
    const ACL_PointerVector<TELMURWrapper_Occurrence>& getOccurrences() const {
        return m_occurrences;
    }
    // The revision, or null unless it is resolved.
    TELMURWrapper_StructureRevision* getResolvedRevision() const;
    const CrossReference<TELMURWrapper_StructureRevision>& getRevisionRef() const {
        return m_revision;
    }
    const CrossReferenceVector<TELMURWrapper_IdObject>& getRequiredInstances() const {
        return m_requiredInstances;
    }
    const CrossReferenceVector<TELMURWrapper_GDEInstance>& getGDEInstances() const {
        return m_gdeInstances;
    }

    // Each tries only the entries that are unresolved (lists from the last entry to the first).
    void resolveRevisionRef(telmur_api::Result* result);
    void resolveInstanceRefs(telmur_api::Result* result);
    void resolveGDEInstanceRefs(telmur_api::Result* result);
    // Tries the revision, the required instances and the design-element instances; true when
    // none of them is unresolved.
    bool resolveReferences_internal(telmur_api::Result* result) override;

    const ACL_String& getObjectTypeName() const override;
    // As a managed element, then "Occurrences", "RevisionRef", "RequiredInstances",
    // "GDEInstances", each when there is something to write.
    void writeToJson(JsonObj& obj) const override;

protected:
    TELMURWrapper_StructureRevisionView(telmur60::StructureRevisionView& element,
                                        telmur_api::Result* result);

private:
    ACL_PointerVector<TELMURWrapper_Occurrence> m_occurrences; // owned
    CrossReference<TELMURWrapper_StructureRevision> m_revision;
    CrossReferenceVector<TELMURWrapper_IdObject> m_requiredInstances;
    CrossReferenceVector<TELMURWrapper_GDEInstance> m_gdeInstances;
};

// A view control: a description object without content of its own (not an attribute owner).
class TELMURWrapper_ViewControl : public TELMURWrapper_DescriptionObject {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_ViewControl);

public:
    // A new wrapper, or null when allocation fails.
    static TELMURWrapper_ViewControl* create(telmur60::ViewControl& element,
                                             telmur_api::Result* result);
    // True for ViewControl elements.
    static bool fitsMe(const telmur_api::Object& object);

    ~TELMURWrapper_ViewControl() override;

    telmur60::ViewControl& getTELMURViewControl();
    const telmur60::ViewControl& getTELMURViewControl() const;

    const ACL_String& getObjectTypeName() const override;

protected:
    explicit TELMURWrapper_ViewControl(telmur60::ViewControl& element);
};

// A document header: the traverse roots (no name, application references or attributes).
class TELMURWrapper_DocumentHeader : public TELMURWrapper_IdObject {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_DocumentHeader);

public:
    // A new wrapper, or null when allocation fails.
    static TELMURWrapper_DocumentHeader* create(telmur60::DocumentHeader& element,
                                                telmur_api::Result* result);
    // True for DocumentHeader elements.
    static bool fitsMe(const telmur_api::Object& object);

    ~TELMURWrapper_DocumentHeader() override;

    telmur60::DocumentHeader& getTELMURDocumentHeader();
    const telmur60::DocumentHeader& getTELMURDocumentHeader() const;

    // The traverse roots, one entry per traverse root URI, in the SDK's order.
    const CrossReferenceVector<TELMURWrapper_IdObject>& getTraverseRoots() const {
        return m_traverseRoots;
    }

    // Tries the unresolved traverse roots, from the last entry to the first.
    void resolveTraverseRoots(telmur_api::Result* result);
    // Tries the traverse roots; true when none is unresolved.
    bool resolveReferences_internal(telmur_api::Result* result) override;

    const ACL_String& getObjectTypeName() const override;
    // "ClassType", then "TraverseRoots" when there is at least one.
    void writeToJson(JsonObj& obj) const override;

protected:
    TELMURWrapper_DocumentHeader(telmur60::DocumentHeader& element, telmur_api::Result* result);

private:
    CrossReferenceVector<TELMURWrapper_IdObject> m_traverseRoots;
};
