// The mechanism root: finding the document's mechanism, its components and constraints, the
// candidate roots, the callback's reordering, the resolution of the trees, and the JSON.
#include <telmur/mechanism/Root.h>

#include "base/LiveUses.h"
#include "base/StaticStrings.h"
#include "mechanism/RootCandidates.h"
#include "mechanism/TreeBuilder.h"

#include <memory>
#include <utility>

namespace {

using View = TELMURWrapper_MechanismRevisionView;
using Outcome = TELMUR_MechanismRoot::CandidateOutcome;

// A null object or one of another kind gives null, so callers can pass a cross-reference's target
// unchecked. The static_cast is valid only because isKindOf has answered first.
template <class T, class W> const T* asKind(const W* object) {
    return object && object->isKindOf(T::Class()) ? static_cast<const T*>(object) : nullptr;
}

} // namespace

TELMUR_MechanismRoot::TELMUR_MechanismRoot(const View& view) : TELMUR_MechanismDefinition(&view) {
    // The document must outlive the root: its view checks that it is not deleted first.
    TELMUR_LiveUses::add(static_cast<const TELMURWrapper_IdObject*>(&view));
    // A component or a joint left out for want of memory would give other trees: the root
    // then says that memory ran out.
    const auto keep = [this](auto& list, auto* object) {
        const int count = list.size();
        if (object)
            list.push_back(object);
        if (list.size() == count) {
            delete object;
            m_memoryRanOut = true;
        }
    };
    // Room for every occurrence and instance at once: the lists never grow by copying. A list
    // that could not get the room grows as it goes.
    m_components.reserve(static_cast<unsigned>(view.getOccurrences().size()));
    m_constraints.reserve(static_cast<unsigned>(view.getGDEInstances().size()));
    for (const TELMURWrapper_Occurrence* occurrence : view.getOccurrences())
        if (const auto* mechanismOccurrence = asKind<TELMURWrapper_MechanismOccurrence>(occurrence))
            keep(m_components, TELMUR_MechanismComponent::create(*mechanismOccurrence));
    for (const CrossReference<TELMURWrapper_GDEInstance>& entry : view.getGDEInstances())
        if (const auto* instance = asKind<TELMURWrapper_ConstraintInstance>(entry.target()))
            keep(m_constraints, TELMUR_MechanismConstraint::create(*instance));
    findCandidates();
}

TELMUR_MechanismRoot::~TELMUR_MechanismRoot() {
    TELMUR_LiveUses::remove(static_cast<const TELMURWrapper_IdObject*>(getRevisionView()));
    for (TELMUR_MechanismComponent* component : m_components)
        delete component;
    for (TELMUR_MechanismConstraint* constraint : m_constraints)
        delete constraint;
    // Only the links still listed are deleted here. Those given up earlier were deleted by
    // addCandidate or resolveHierarchies as they left the list.
    for (TELMUR_MechanismLink* link : m_hierarchies)
        delete link;
}

void TELMUR_MechanismRoot::addCandidate(const TELMUR_MechanismConstraint* constraint,
                                        const TELMUR_MechanismComponent* component) {
    const int index = m_candidates.size();
    m_candidates.push_back({component, constraint, Outcome::OutOfMemory});
    if (m_candidates.size() == index) {
        m_memoryRanOut = true; // not even the record could be kept
        return;
    }
    TELMUR_MechanismLink* link = constraint ? TELMUR_MechanismLink::create(constraint, component)
                                            : TELMUR_MechanismLink::create(component);
    if (!link) {
        m_memoryRanOut = true;
        return;
    }
    // The hierarchy and its candidate's index enter their lists together, or neither does.
    const int count = m_hierarchies.size();
    m_hierarchies.push_back(link);
    m_hierarchyCandidates.push_back(index);
    if (m_hierarchies.size() == count + 1 && m_hierarchyCandidates.size() == count + 1) {
        m_candidates[index].outcome = Outcome::Unresolved;
        return;
    }
    if (m_hierarchies.size() > count)
        m_hierarchies.removeLast();
    if (m_hierarchyCandidates.size() > count)
        m_hierarchyCandidates.removeLast();
    delete link;
    m_memoryRanOut = true;
}

void TELMUR_MechanismRoot::findCandidates() {
    TELMUR_RootCandidates::Candidates candidates;
    if (!TELMUR_RootCandidates::find(m_constraints, m_components, candidates))
        m_memoryRanOut = true;
    for (const TELMUR_RootCandidates::Candidate& candidate : candidates)
        addCandidate(candidate.constraint, candidate.component);
}

// Appends the mechanism views that have at least one occurrence. With document headers only their
// traverse roots are looked at; the attribute owners are searched only when there is no header.
// False means that an append failed, not that no view was found.
bool TELMUR_MechanismRoot::collectViews(const TELMUR_Document& document,
                                        ACL_PointerVector<const View>& views) {
    int found = 0;
    const auto collect = [&](const View* view) {
        if (!view || view->getOccurrences().isEmpty())
            return;
        ++found;
        views.push_back(view);
    };
    // The vector may already hold entries, so only the growth is compared with found. With 2 views
    // before and 3 found, a size of 5 is success and 4 means that one append was lost.
    const int before = views.size();
    const ACL_PointerVector<TELMURWrapper_DocumentHeader>& headers = document.getHeaders();
    if (!headers.isEmpty()) {
        for (const TELMURWrapper_DocumentHeader* header : headers)
            for (const CrossReference<TELMURWrapper_IdObject>& entry : header->getTraverseRoots())
                collect(asKind<View>(entry.target()));
    } else {
        for (const TELMURWrapper_AttribOwner* owner : document.getAttribOwners())
            collect(asKind<View>(owner));
    }
    return views.size() - before == found; // else memory ran out: the views cannot be counted
}

// Gives null unless the document has exactly one usable view: none, several and a failed
// collection all look the same to the caller. Analysis tells these cases apart.
TELMUR_MechanismRoot* TELMUR_MechanismRoot::createUnresolved(const TELMUR_Document& document) {
    ACL_PointerVector<const View> views;
    if (!collectViews(document, views) || views.size() != 1)
        return nullptr;
    return new TELMUR_MechanismRoot(*views[0]);
}

// Every reordering goes through here. Swapping only the links would make setOutcome write to
// another candidate's record.
void TELMUR_MechanismRoot::exchangeHierarchies(int i, int j) noexcept {
    std::swap(m_hierarchies[i], m_hierarchies[j]);
    std::swap(m_hierarchyCandidates[i], m_hierarchyCandidates[j]);
}

// The position i is looked up through m_hierarchyCandidates, so this must run before the entry is
// moved or removed.
void TELMUR_MechanismRoot::setOutcome(int i, CandidateOutcome outcome) noexcept {
    m_candidates[m_hierarchyCandidates[i]].outcome = outcome;
}

bool TELMUR_MechanismRoot::resolveHierarchies() {
    // The working list starts as a copy of the components; the root's own list keeps its
    // order. One builder serves every hierarchy.
    Components working(m_components);
    if (working.size() != m_components.size()) {
        m_memoryRanOut = true;
        for (int i = m_hierarchies.size() - 1; i >= 0; --i) {
            setOutcome(i, Outcome::OutOfMemory);
            delete m_hierarchies.pop_back();
            m_hierarchyCandidates.removeLast();
        }
        return false;
    }
    int placed = 0;
    using Builder = TELMUR_MechanismLink::TreeBuilder;
    Builder builder(m_constraints, working, placed);
    for (int i = m_hierarchies.size() - 1; i >= 0; --i) {
        TELMUR_MechanismLink* link = m_hierarchies[i];
        const Builder::Outcome built = builder.build(*link);
        if (built == Builder::Outcome::Built) {
            setOutcome(i, Outcome::Built);
            continue;
        }
        const bool memory = built == Builder::Outcome::OutOfMemory;
        m_memoryRanOut = m_memoryRanOut || memory;
        setOutcome(i, memory ? Outcome::OutOfMemory : Outcome::Dropped);
        exchangeHierarchies(i, m_hierarchies.size() - 1);
        m_hierarchies.removeLast();
        m_hierarchyCandidates.removeLast();
        delete link;
    }
    return !m_hierarchies.isEmpty() && !m_memoryRanOut;
}

// The callback sees the trees while they are unresolved, when a new order still affects the
// resolution. With fewer than two there is nothing to order, and it is not called.
bool TELMUR_MechanismRoot::complete(const Callback* callback) {
    if (callback && m_hierarchies.size() >= 2)
        (*callback)(*this); // an empty function object throws std::bad_function_call
    return resolveHierarchies();
}

// The unique_ptr owns the root while the callback runs, so an exception or a failed resolution
// deletes it. Ownership passes to the caller only on success.
TELMUR_MechanismRoot* TELMUR_MechanismRoot::create(const TELMUR_Document& document,
                                                   const Callback* callback) {
    std::unique_ptr<TELMUR_MechanismRoot> root(createUnresolved(document));
    return root && root->complete(callback) ? root.release() : nullptr;
}

TELMUR_MechanismRoot* TELMUR_MechanismRoot::create(const TELMUR_Document& document) {
    return create(document, static_cast<const Callback*>(nullptr));
}

TELMUR_MechanismRoot* TELMUR_MechanismRoot::create(const TELMUR_Document& document,
                                                   const Callback& callback) {
    return create(document, &callback);
}

// Takes the view as given: the search, the demand for a single view and the test for occurrences
// in collectViews do not apply here.
TELMUR_MechanismRoot* TELMUR_MechanismRoot::createForView(const View& view,
                                                          const Callback* callback) {
    std::unique_ptr<TELMUR_MechanismRoot> root(new TELMUR_MechanismRoot(view));
    return root && root->complete(callback) ? root.release() : nullptr;
}

TELMUR_MechanismRoot* TELMUR_MechanismRoot::createForView(const View& view) {
    return createForView(view, static_cast<const Callback*>(nullptr));
}

TELMUR_MechanismRoot* TELMUR_MechanismRoot::createForView(const View& view,
                                                          const Callback& callback) {
    return createForView(view, &callback);
}

// Builds a temporary root just for its names and deletes it on return. Nothing is resolved, so the
// list can include trees that create would drop. It is left empty when there is no single view.
void TELMUR_MechanismRoot::getNamesOfPotentialHierarchyRoots(const TELMUR_Document& document,
                                                             ACL_StringVector& names) {
    names.removeAll();
    std::unique_ptr<TELMUR_MechanismRoot> root(createUnresolved(document));
    if (!root)
        return;
    for (int i = 0; i < root->m_hierarchies.size(); ++i)
        names.push_back(root->hierarchyName(i));
}

const ACL_String& TELMUR_MechanismRoot::hierarchyName(int i) const {
    return m_hierarchies[i]->getName();
}

// Moves the tree to the end, because resolveHierarchies starts there. It trades places with the
// last one and the others stay: preferring A in A, B, C gives C, B, A. An unknown name changes
// nothing; of equal names the first is moved.
void TELMUR_MechanismRoot::preferHierarchy(const ACL_String& name) {
    const int count = m_hierarchies.size();
    if (count < 2 || hierarchyName(count - 1) == name)
        return;
    for (int i = 0; i < count - 1; ++i)
        if (hierarchyName(i) == name) {
            exchangeHierarchies(i, count - 1);
            return;
        }
}

// The counterpart of preferHierarchy: position 0 is resolved last. The scan runs from the back, so
// of equal names the one nearest the end is moved.
void TELMUR_MechanismRoot::deferHierarchy(const ACL_String& name) {
    const int count = m_hierarchies.size();
    if (count < 2 || hierarchyName(0) == name)
        return;
    for (int i = count - 1; i >= 1; --i)
        if (hierarchyName(i) == name) {
            exchangeHierarchies(i, 0);
            return;
        }
}

void TELMUR_MechanismRoot::reverseOrderOfHierarchies() {
    const int count = m_hierarchies.size();
    // Half the count is enough, as each step places two entries. With 5 trees, 0 and 4 then 1 and
    // 3 trade places, and the middle one stays.
    for (int i = 0; i < count / 2; ++i)
        exchangeHierarchies(i, count - 1 - i);
}

// Appends without clearing the vector. The links still belong to the root and are deleted with it.
void TELMUR_MechanismRoot::getChildren(
    ACL_PointerVector<const TELMUR_MechanismLink>& children) const {
    for (const TELMUR_MechanismLink* link : m_hierarchies)
        children.push_back(link);
}

void TELMUR_MechanismRoot::addJtReferencePaths(TELMUR_ApplicationRefPathVector& paths) const {
    TELMUR_ApplicationRefPathCollector collector(paths);
    for (const TELMUR_MechanismLink* link : m_hierarchies)
        link->addJtReferencePaths(collector);
}

const ACL_String& TELMUR_MechanismRoot::getObjectTypeName() const {
    return TELMUR_Strings::s_MechanismRoot;
}

void TELMUR_MechanismRoot::writeToJson(JsonObj& obj) const {
    TELMUR_MechanismDefinition::writeToJson(obj);
    // Once the host refuses a node it refuses everything after it: the work stops there.
    const auto writeList = [&obj](const ACL_String& key, const auto& list) {
        // An empty list writes no key at all and counts as success, so the lists after it are
        // still written.
        if (list.isEmpty())
            return true;
        JsonArray* array = writeEmptyArrayToJson(obj, key);
        if (!array)
            return false;
        for (const TELMUR_ObjectBase* element : list)
            if (!writeObjectToJson(*array, *element))
                return false;
        return true;
    };
    // The && chain is there for its short circuit: a refusal in one list keeps the later ones from
    // being tried. The final value is not used.
    writeList(TELMUR_Strings::s_Components, m_components) &&
        writeList(TELMUR_Strings::s_Constraints, m_constraints) &&
        writeList(TELMUR_Strings::s_Hierarchies, m_hierarchies);
}
