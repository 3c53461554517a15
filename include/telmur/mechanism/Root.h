// The mechanism root: the entry point of the mechanism analysis. It finds the document's one
// mechanism revision view (or takes the one it is given), makes its components and constraints,
// chooses the candidate roots of kinematic trees, lets a callback reorder them, builds the trees,
// records what became of each candidate and writes the whole analysis. TELMUR_MechanismAnalysis
// runs the same steps and also keeps what it found when there is no root.
//
// Ownership: a root owns its components, its constraints and its root links (each with its
// subtree). The view, its revision and master, and every wrapper the components and constraints
// point to belong to the document, which must outlive the root. The host owns the root, and an
// analysis owns the root it made until it is released.
#pragma once

#include <telmur/mechanism/Definition.h>
#include <telmur/mechanism/Link.h>

#include <cstdint>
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
    using View = TELMURWrapper_MechanismRevisionView;

    // What became of a candidate root.
    enum class CandidateOutcome : std::int32_t {
        Unresolved = 0,  // the trees are not built yet
        Built = 1,       // its tree is one of the hierarchies
        Dropped = 2,     // its tree could not be built: a loop, or a joint to a component that
                         // a hierarchy built before it had placed
        OutOfMemory = 3, // its root link, the resolution's working list or a step of its
                         // resolution could not be had
    };
    // A candidate root, as the candidate search found it.
    struct Candidate {
        const TELMUR_MechanismComponent* component;   // the root component (the root's)
        const TELMUR_MechanismConstraint* constraint; // the fixed joint holding it (the root's);
                                                      // null for the open end of a joint chain
        CandidateOutcome outcome;
    };
    using Candidates = ACL_ScalarVector<Candidate>;
    class Analysis;

    // The resolved root, owned by the caller; null when the document has no usable mechanism
    // (no mechanism revision view with occurrences, or more than one), no tree could be built,
    // or memory ran out on the way (never a root with part of the mechanism left out).
    static TELMUR_MechanismRoot* create(const TELMUR_Document& document);
    // The same; the callback is called with the unresolved root when it has two or more
    // candidates. An empty function object raises std::bad_function_call.
    static TELMUR_MechanismRoot* create(const TELMUR_Document& document, const Callback& callback);
    // Replaces the names by those of the candidate roots, in the order the callback of create
    // sees them; empty when the document has no usable mechanism.
    static void getNamesOfPotentialHierarchyRoots(const TELMUR_Document& document,
                                                  ACL_StringVector& names);
    // As create, for the given mechanism revision view, whether the document lists it or not.
    static TELMUR_MechanismRoot* createForView(const View& view);
    static TELMUR_MechanismRoot* createForView(const View& view, const Callback& callback);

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
    // Every candidate in the order found (that of getNamesOfPotentialHierarchyRoots, whatever
    // the callback reordered), with its outcome; also those whose root link could not be had.
    const Candidates& getCandidates() const noexcept { return m_candidates; }

    // "MechanismRoot".
    const ACL_String& getObjectTypeName() const override;
    // As a definition, then "Components", "Constraints" and "Hierarchies", each when not empty.
    void writeToJson(JsonObj& obj) const override;

private:
    explicit TELMUR_MechanismRoot(const TELMURWrapper_MechanismRevisionView& view);

    // Null callback: none.
    static TELMUR_MechanismRoot* create(const TELMUR_Document& document, const Callback* callback);
    static TELMUR_MechanismRoot* createForView(const View& view, const Callback* callback);
    // Appends the mechanism revision views the document lists (its headers' traverse roots, or
    // without headers its attribute owners), those without occurrences left out, in order; a
    // view listed twice is appended twice. False when memory ran out.
    static bool collectViews(const TELMUR_Document& document, ACL_PointerVector<const View>& views);
    // The root of the document's one mechanism revision view with occurrences, with its
    // candidates unresolved; null when there is no such view or more than one.
    static TELMUR_MechanismRoot* createUnresolved(const TELMUR_Document& document);
    // The candidate roots: components held by fixed joints, or, without fixed joints, the
    // components at the open end of a joint.
    void findCandidates();
    void addCandidate(const TELMUR_MechanismConstraint* constraint,
                      const TELMUR_MechanismComponent* component);
    // Calls the callback when there are two or more candidates, then builds the trees; true
    // when at least one was built.
    bool complete(const Callback* callback);
    // Builds the trees from the last candidate to the first, dropping those that fail; true
    // when at least one is left and memory never ran out.
    bool resolveHierarchies();
    // The name of the root component of hierarchy i.
    const ACL_String& hierarchyName(int i) const;
    // Exchanges hierarchies i and j with their candidate indexes.
    void exchangeHierarchies(int i, int j) noexcept;
    // Marks the candidate of hierarchy i.
    void setOutcome(int i, CandidateOutcome outcome) noexcept;

    Components m_components;   // owned, in the order of the view's occurrences
    Constraints m_constraints; // owned, in the order of the view's design-element instances
    Hierarchies m_hierarchies; // owned root links, each with its subtree
    Candidates m_candidates;   // in the order found
    ACL_ScalarVector<std::int32_t> m_hierarchyCandidates; // per hierarchy: its candidate's index
    // Something was left out for want of memory (a component, a joint, a candidate, a tree):
    // the trees are not those of the document, so no root is answered.
    bool m_memoryRanOut = false;
};

// The mechanism analysis of a document, or of one of its views, as the host runs it: the root
// that create answers, and, when there is none, why, with the views looked at and, for a view
// that was analysed, its components, constraints and candidates.
//
// Ownership: the analysis owns its root until releaseRoot; the document must outlive both.
class TELMUR_MechanismRoot::Analysis {
public:
    using Views = ACL_PointerVector<const View>;

    // How the analysis ended.
    enum class Status : std::int32_t {
        Built = 0,                 // a root with at least one hierarchy
        NoMechanismView = 1,       // the document lists no mechanism revision view with
                                   // occurrences
        SeveralMechanismViews = 2, // it lists two or more (or one twice); choose one
        NoCandidate = 3,           // the view's mechanism has no candidate root
        NoHierarchy = 4,           // no candidate's tree could be built
        OutOfMemory = 5,           // memory ran out on the way
    };

    // The analysis of the document's one mechanism revision view with occurrences, the steps
    // and results of create; with a callback, called as create calls it.
    explicit Analysis(const TELMUR_Document& document);
    Analysis(const TELMUR_Document& document, const Callback& callback);
    // The analysis of the given view, as createForView.
    explicit Analysis(const View& view);
    Analysis(const View& view, const Callback& callback);
    Analysis(const Analysis&) = delete;
    Analysis& operator=(const Analysis&) = delete;
    // Deletes the root unless it was released.
    ~Analysis();

    Status getStatus() const noexcept { return m_status; }
    // The views looked at: those the document lists with occurrences, as create finds them (so
    // two or more for SeveralMechanismViews, none for NoMechanismView); the view given.
    const Views& getViews() const noexcept { return m_views; }
    // The names of the candidate roots in the order found, asked before the callback runs: the
    // list getNamesOfPotentialHierarchyRoots gives. Empty without a view to analyse.
    const ACL_StringVector& getNamesOfPotentialHierarchyRoots() const noexcept { return m_names; }
    // The root when the status is Built. For NoCandidate, NoHierarchy, and OutOfMemory once the
    // root was made: the root without hierarchies, for its components, constraints and
    // candidates. Otherwise null.
    const TELMUR_MechanismRoot* getRoot() const noexcept { return m_root; }
    // The root, now owned by the caller; the analysis keeps none.
    TELMUR_MechanismRoot* releaseRoot() noexcept;

    // Appends every mechanism revision view among the document's attribute owners (all views,
    // with or without occurrences, listed by a header or not), in document order.
    static void getMechanismViews(const TELMUR_Document& document, Views& views);
    // The mechanism revision view among the document's attribute owners with that identifier
    // (the first one); null when there is none.
    static const View* findMechanismView(const TELMUR_Document& document, const ACL_String& id);

private:
    void analyse(const TELMUR_Document* document, const View* view, const Callback* callback);

    Status m_status = Status::OutOfMemory;
    Views m_views;
    ACL_StringVector m_names;
    TELMUR_MechanismRoot* m_root = nullptr; // owned until released
};

using TELMUR_MechanismAnalysis = TELMUR_MechanismRoot::Analysis;
