// The mechanism root: the entry point of the mechanism analysis. It finds the document's one
// mechanism revision view, makes its components and constraints, chooses the candidate roots of
// kinematic trees, lets a callback reorder them, builds the trees and writes the whole analysis.
//
// Ownership: a root owns its components, its constraints and its root links (each with its
// subtree). The view, its revision and master, and every wrapper the components and constraints
// point to belong to the document, which must outlive the root. The host owns the root.
#pragma once

#include <telmur/mechanism/Definition.h>
#include <telmur/mechanism/Link.h>

#include <functional>

class JsonObj;
class TELMUR_Document;

class TELMUR_MechanismRoot : public TELMUR_MechanismDefinition {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMUR_MechanismRoot);

public:
    using Components = ACL_PointerVector<TELMUR_MechanismComponent>;
    using Constraints = ACL_PointerVector<TELMUR_MechanismConstraint>;
    using Hierarchies = ACL_PointerVector<TELMUR_MechanismLink>;
    // Sees the unresolved root, to reorder its candidates before the trees are built.
    using Callback = std::function<void(TELMUR_MechanismRoot&)>;

    // The resolved root, owned by the caller; null when the document has no usable mechanism
    // (no mechanism revision view with occurrences, or more than one) or no tree could be built.
    static TELMUR_MechanismRoot* create(const TELMUR_Document& document);
    // The same; the callback is called with the unresolved root when it has two or more
    // candidates. An empty function object raises std::bad_function_call.
    static TELMUR_MechanismRoot* create(const TELMUR_Document& document, const Callback& callback);
    // Replaces the names by those of the candidate roots, in the order the callback of create
    // sees them; empty when the document has no usable mechanism.
    static void getNamesOfPotentialHierarchyRoots(const TELMUR_Document& document,
                                                  ACL_StringVector& names);

    TELMUR_MechanismRoot(const TELMUR_MechanismRoot&) = delete;
    TELMUR_MechanismRoot& operator=(const TELMUR_MechanismRoot&) = delete;
    // Deletes the components, then the constraints, then the root links with their subtrees.
    ~TELMUR_MechanismRoot() override;

    // The first hierarchy whose root component is named `name` (case-sensitive) changes places
    // with the last, which is resolved first; nothing when the last already has that name or
    // none has it.
    void preferHierarchy(const ACL_String& name);
    // The last hierarchy whose root component is named `name` changes places with the first,
    // which is resolved last; nothing when the first already has that name or none has it.
    void deferHierarchy(const ACL_String& name);
    // Reverses the order of the hierarchies.
    void reverseOrderOfHierarchies();

    // Appends the root links in order; the list is not cleared first.
    void getChildren(ACL_PointerVector<const TELMUR_MechanismLink>& children) const;
    // Appends the unique JT reference paths of all trees, tree by tree, unless the vector holds
    // an equal path already.
    void addJtReferencePaths(TELMUR_ApplicationRefPathVector& paths) const;

    // The components, in the order of the view's occurrences.
    const Components& getComponents() const noexcept { return m_components; }
    // The constraints, supported or not, in the order of the view's design-element instances.
    const Constraints& getConstraints() const noexcept { return m_constraints; }
    // The root links: the candidates before resolution, the trees that were built after it.
    const Hierarchies& getHierarchies() const noexcept { return m_hierarchies; }

    // "MechanismRoot".
    const ACL_String& getObjectTypeName() const override;
    // As a definition, then "Components", "Constraints" and "Hierarchies", each when not empty.
    void writeToJson(JsonObj& obj) const override;

private:
    explicit TELMUR_MechanismRoot(const TELMURWrapper_MechanismRevisionView& view);

    // Null callback: none.
    static TELMUR_MechanismRoot* create(const TELMUR_Document& document, const Callback* callback);
    // The root of the document's one mechanism revision view with occurrences, with its
    // candidates unresolved; null when there is no such view or more than one.
    static TELMUR_MechanismRoot* createUnresolved(const TELMUR_Document& document);
    // The candidate roots: components held by fixed joints, or, without fixed joints, the
    // components at the open end of a joint.
    void findCandidates();
    void addCandidate(TELMUR_MechanismLink* link);
    // Builds the trees from the last candidate to the first, dropping those that fail; true
    // when at least one is left.
    bool resolveHierarchies();
    // The name of the root component of hierarchy i.
    const ACL_String& hierarchyName(int i) const;

    Components m_components;   // owned, in the order of the view's occurrences
    Constraints m_constraints; // owned, in the order of the view's design-element instances
    Hierarchies m_hierarchies; // owned root links, each with its subtree
};
