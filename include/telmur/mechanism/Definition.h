// Mechanism definitions and part definition elements: the mechanism revision view, revision and
// master behind a mechanism object, the parts of a component with their markers and JT
// references, and the JT reference paths collected for the host.
//
// Ownership: none of these classes owns a wrapper; the revision view, revision, master, instance,
// markers and application references belong to the document, which must outlive them. A part
// definition element owns only the buffer of its JT list (its markers are the wrappers' lists);
// a path owns only its buffer.
#pragma once

#include <telmur/Wrappers.h>
#include <telmur/mechanism/Naming.h>

#include <cstddef>
#include <cstdint>

class JsonObj;
class TELMUR_MechanismPartDefinitionElement;
class TELMUR_ApplicationRefPath;

// The markers of a part: those of its mechanism instance, then those of the revision view the
// instance places. Both lists belong to the document's wrappers, so every part of one instance
// shares them instead of holding a copy. A small value: two pointers, either may be null.
class TELMUR_PartMarkers {
public:
    using List = ACL_PointerVector<TELMURWrapper_Marker>;

    // Walks the instance's list, then the view's.
    class const_iterator {
    public:
        using value_type = TELMURWrapper_Marker*;
        const_iterator(const List* first, const List* second, int i) noexcept
            : m_first(first), m_second(second), m_index(i) {}
        TELMURWrapper_Marker* operator*() const noexcept {
            const int split = m_first ? m_first->size() : 0;
            return m_index < split ? (*m_first)[m_index] : (*m_second)[m_index - split];
        }
        const_iterator& operator++() noexcept {
            ++m_index;
            return *this;
        }
        bool operator==(const const_iterator& other) const noexcept {
            return m_index == other.m_index;
        }
        bool operator!=(const const_iterator& other) const noexcept { return !(*this == other); }

    private:
        const List* m_first;
        const List* m_second;
        int m_index;
    };

    constexpr TELMUR_PartMarkers() noexcept = default;
    constexpr TELMUR_PartMarkers(const List* instance, const List* view) noexcept
        : m_instance(instance), m_view(view) {}

    int size() const noexcept {
        return (m_instance ? m_instance->size() : 0) + (m_view ? m_view->size() : 0);
    }
    bool isEmpty() const noexcept { return size() == 0; }
    // The marker at i (0 to size - 1), counting the instance's markers first.
    TELMURWrapper_Marker* operator[](int i) const noexcept {
        return *const_iterator(m_instance, m_view, i);
    }
    const_iterator begin() const noexcept { return const_iterator(m_instance, m_view, 0); }
    const_iterator end() const noexcept { return const_iterator(m_instance, m_view, size()); }
    // The two shared lists (null when absent), for callers that work once per list.
    const List* instanceList() const noexcept { return m_instance; }
    const List* viewList() const noexcept { return m_view; }

private:
    const List* m_instance = nullptr; // not owned
    const List* m_view = nullptr;     // not owned
};

// The description of a mechanism: its revision view, the view's revision when that is a
// mechanism revision, and the revision's master when that is a mechanism. Abstract.
class TELMUR_MechanismDefinition : public TELMUR_ObjectBase {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMUR_MechanismDefinition);

public:
    // Releases nothing: the three objects are not owned.
    ~TELMUR_MechanismDefinition() override;

    // Each may be null.
    const TELMURWrapper_MechanismRevisionView* getRevisionView() const noexcept {
        return m_revisionView;
    }
    const TELMURWrapper_MechanismRevision* getRevision() const noexcept;
    const TELMURWrapper_Mechanism* getMaster() const noexcept;

    // "ClassType", then "Master", "Revision" and "RevisionView", each when present.
    void writeToJson(JsonObj& obj) const override;
    // True when the revision view, the revision or the master has a name (even an empty one).
    virtual bool hasGivenName() const;
    // The first acceptable name among those of the view, the revision and the master, then
    // the view's identifier; "O" when none is acceptable.
    virtual const ACL_String& getName() const;

    // The two above for the definition part alone, whatever the dynamic class.
    bool hasDefinitionGivenName() const;
    const ACL_String& getDefinitionName() const;

protected:
    // No view; a view given is set as setRevisionView does.
    explicit TELMUR_MechanismDefinition(const TELMURWrapper_MechanismRevisionView* view);
    TELMUR_MechanismDefinition(const TELMUR_MechanismDefinition&) = default;
    TELMUR_MechanismDefinition& operator=(const TELMUR_MechanismDefinition&) = default;

    // The view. Its revision (its resolved revision when that is a mechanism revision) and
    // master (that revision's resolved master when that is a mechanism) are read from it when
    // asked: a part element is made for every part, and every pointer it holds is held that
    // many times.
    void setRevisionView(const TELMURWrapper_MechanismRevisionView& view);

private:
    const TELMURWrapper_MechanismRevisionView* m_revisionView; // not owned, null when absent
};

// One part of a component: the mechanism instance placed in it (may be absent), the
// sub-mechanism that the instance places, the markers of both, and one JT reference per
// external reference of the part.
class TELMUR_MechanismPartDefinitionElement : public TELMUR_MechanismDefinition {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMUR_MechanismPartDefinitionElement);

public:
    // The external references of a part, in the order of its path references.
    using ExternalReferences = ACL_BufferedScalarVector<TELMURWrapper_ExternalReference*, 1>;
    // The JT references: one per external reference, null when it has none.
    using JtReferences = ACL_BufferedScalarVector<const TELMURWrapper_ApplicationRef*, 1>;

    // A new element for the instance alone (no JT references), owned by the caller; null when
    // memory ran out.
    static TELMUR_MechanismPartDefinitionElement*
    create(const TELMURWrapper_MechanismInstance& instance);
    // A new element for the instance (may be null) and the part's external references, owned
    // by the caller; null when memory ran out.
    static TELMUR_MechanismPartDefinitionElement*
    create(const TELMURWrapper_MechanismInstance* instance, const ExternalReferences& references);

    // Copies point to the same wrappers, share the marker lists and hold their own JT list.
    TELMUR_MechanismPartDefinitionElement(const TELMUR_MechanismPartDefinitionElement&) = default;
    TELMUR_MechanismPartDefinitionElement(TELMUR_MechanismPartDefinitionElement&&) = default;
    TELMUR_MechanismPartDefinitionElement&
    operator=(const TELMUR_MechanismPartDefinitionElement&) = default;
    TELMUR_MechanismPartDefinitionElement&
    operator=(TELMUR_MechanismPartDefinitionElement&&) = default;
    // Frees the buffer of the JT list.
    ~TELMUR_MechanismPartDefinitionElement() override;

    // The instance, or null when the element has none.
    const TELMURWrapper_MechanismInstance* getInstance() const noexcept { return m_instance; }
    // The instance's markers, then those of the revision view it places (shared with every
    // part of the same instance).
    const TELMUR_PartMarkers& getMarkers() const noexcept { return m_markers; }
    const JtReferences& getJtReferences() const noexcept { return m_jtReferences; }

    // Appends the JT references, absent ones included, in order (the path is not cleared).
    void getJtReferencePath(TELMUR_ApplicationRefPath& path) const;
    // The hash of the JT reference path (TELMUR_ApplicationRefPath::hash of that path), worked
    // out once when the element is made.
    std::uint64_t getJtReferencePathHash() const noexcept { return m_jtPathHash; }
    // True when there is at least one JT reference (absent ones count).
    bool hasJtReferences() const noexcept { return !m_jtReferences.isEmpty(); }
    // True when the marker is in the element's list (by address).
    bool hasMarker(const TELMURWrapper_Marker* marker) const;
    // Appends every marker but `except` to out; the appended part may change order where
    // `except` is dropped (its slot takes the list's last element). Earlier entries of out are
    // not touched.
    void addAllMarkersExcept(const TELMURWrapper_Marker* except,
                             ACL_PointerVector<TELMURWrapper_Marker>& out) const;

    // "MechanismDefinitionElement".
    const ACL_String& getObjectTypeName() const override;
    // As a definition, then "Instance", "Markers" and "JtReferences", each when present (an
    // absent JT reference is written as an empty object, so entries keep their positions).
    void writeToJson(JsonObj& obj) const override;
    // False without an instance; else true when the instance or the definition part has a name.
    bool hasGivenName() const override;
    // The empty string without an instance; else the instance's acceptable name, the
    // definition name when the definition part has a name, the instance's identifier, "O".
    const ACL_String& getName() const override;

private:
    TELMUR_MechanismPartDefinitionElement(const TELMURWrapper_MechanismInstance* instance,
                                          const ExternalReferences& references);

    const TELMURWrapper_MechanismInstance* m_instance; // not owned, null when absent
    TELMUR_PartMarkers m_markers;                      // lists of the wrappers, not owned
    JtReferences m_jtReferences;                       // not owned, entries may be null
    std::uint64_t m_jtPathHash;                        // the hash of the JT reference path
};

// The JT references of one part definition element, in the order of its external references;
// an entry may be null (absent). Owns only its buffer.
class TELMUR_ApplicationRefPath : public ACL_ScalarVector<const TELMURWrapper_ApplicationRef*> {
public:
    TELMUR_ApplicationRefPath() noexcept = default;
    // The element's JT references; empty for a null element.
    explicit TELMUR_ApplicationRefPath(const TELMUR_MechanismPartDefinitionElement* element);

    // Equal sizes, and each pair of entries the same object, both absent, or two equal
    // application references (application and label).
    bool operator==(const TELMUR_ApplicationRefPath& other) const;
    bool operator!=(const TELMUR_ApplicationRefPath& other) const { return !(*this == other); }
    // A hash consistent with operator==: equal paths hash alike.
    std::uint64_t hash() const noexcept { return hashOf(begin(), end()); }
    // The same for any run of references, so that a path need not be copied to be compared.
    using Reference = const TELMURWrapper_ApplicationRef*;
    static std::uint64_t hashOf(const Reference* begin, const Reference* end) noexcept;
    static bool equal(const Reference* aBegin, const Reference* aEnd, const Reference* bBegin,
                      const Reference* bEnd);
    // The label of entry i (0 to size() - 1); the empty string when the entry is absent or has
    // no label, so that a path written as its labels keeps its length.
    const ACL_String& getLabel(int i) const noexcept;
};

using TELMUR_ApplicationRefPathVector = ACL_Vector<TELMUR_ApplicationRefPath>;

// Appends JT reference paths to a vector unless it holds an equal path already, so the vector
// keeps the first of every set of equal paths, as comparing each new path with every earlier
// one would, at the cost of one hash per path. While a collector lives, only it may change the
// vector. Its index lives in the host allocator; should that fail, it compares with every
// earlier path instead (same result).
class TELMUR_ApplicationRefPathCollector {
public:
    // Indexes the paths that the vector holds already.
    explicit TELMUR_ApplicationRefPathCollector(TELMUR_ApplicationRefPathVector& paths);
    TELMUR_ApplicationRefPathCollector(const TELMUR_ApplicationRefPathCollector&) = delete;
    TELMUR_ApplicationRefPathCollector&
    operator=(const TELMUR_ApplicationRefPathCollector&) = delete;
    ~TELMUR_ApplicationRefPathCollector();

    // Appends the path unless an equal one is held; true when it was appended.
    bool add(TELMUR_ApplicationRefPath path);
    // Appends the element's path when it has JT references and no equal path is held.
    bool add(const TELMUR_MechanismPartDefinitionElement& element);
    TELMUR_ApplicationRefPathVector& paths() const noexcept { return *m_paths; }

private:
    using Reference = TELMUR_ApplicationRefPath::Reference;
    bool holdsEqual(const TELMUR_ApplicationRefPath& path, std::uint64_t hash) const;
    bool holdsEqual(const Reference* begin, const Reference* end, std::uint64_t hash) const;
    void index(std::uint32_t position, std::uint64_t hash);

    TELMUR_ApplicationRefPathVector* m_paths; // not owned
    ACL_FlatHashMap<std::uint32_t> m_index;   // the positions of the paths, by their hash
    bool m_scanning;                          // the index could not be kept: compare all
};
