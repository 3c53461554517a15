// The mechanism root: finding the document's mechanism, its components and constraints, the
// candidate roots, the callback's reordering, the resolution of the trees, and the JSON.
#include <telmur/mechanism/Root.h>

#include "mechanism/RootCandidates.h"
#include "module/StaticStrings.h"

#include <utility>

namespace {

using View = TELMURWrapper_MechanismRevisionView;

template <class T, class W> const T* asKind(const W* object) {
    return object && object->isKindOf(T::Class()) ? static_cast<const T*>(object) : nullptr;
}

// Deletes a root that a callback left by throwing.
struct RootGuard {
    TELMUR_MechanismRoot* root;
    ~RootGuard() { delete root; }
};

} // namespace

TELMUR_MechanismRoot::TELMUR_MechanismRoot(const View& view) : TELMUR_MechanismDefinition(&view) {
    for (const TELMURWrapper_Occurrence* occurrence : view.getOccurrences())
        if (const auto* mechanismOccurrence = asKind<TELMURWrapper_MechanismOccurrence>(occurrence))
            if (TELMUR_MechanismComponent* component =
                    TELMUR_MechanismComponent::create(*mechanismOccurrence))
                m_components.push_back(component);
    for (const CrossReference<TELMURWrapper_GDEInstance>& entry : view.getGDEInstances())
        if (const auto* instance = asKind<TELMURWrapper_ConstraintInstance>(entry.target()))
            if (TELMUR_MechanismConstraint* constraint =
                    TELMUR_MechanismConstraint::create(*instance))
                m_constraints.push_back(constraint);
    findCandidates();
}

TELMUR_MechanismRoot::~TELMUR_MechanismRoot() {
    for (TELMUR_MechanismComponent* component : m_components)
        delete component;
    for (TELMUR_MechanismConstraint* constraint : m_constraints)
        delete constraint;
    for (TELMUR_MechanismLink* link : m_hierarchies)
        delete link;
}

void TELMUR_MechanismRoot::addCandidate(TELMUR_MechanismLink* link) {
    if (link)
        m_hierarchies.push_back(link);
}

void TELMUR_MechanismRoot::findCandidates() {
    TELMUR_RootCandidates::Candidates candidates;
    TELMUR_RootCandidates::find(m_constraints, m_components, candidates);
    for (const TELMUR_RootCandidates::Candidate& candidate : candidates)
        addCandidate(candidate.constraint
                         ? TELMUR_MechanismLink::create(candidate.constraint, candidate.component)
                         : TELMUR_MechanismLink::create(candidate.component));
}

TELMUR_MechanismRoot* TELMUR_MechanismRoot::createUnresolved(const TELMUR_Document& document) {
    // The views that the headers list as traverse roots (or, without headers, the attribute
    // owners that are views); a view listed twice counts twice.
    ACL_PointerVector<const View> views;
    int found = 0;
    const auto collect = [&](const View* view) {
        if (!view)
            return;
        ++found;
        views.push_back(view);
    };
    const ACL_PointerVector<TELMURWrapper_DocumentHeader>& headers = document.getHeaders();
    if (!headers.isEmpty()) {
        for (const TELMURWrapper_DocumentHeader* header : headers)
            for (const CrossReference<TELMURWrapper_IdObject>& entry : header->getTraverseRoots())
                collect(asKind<View>(entry.target()));
    } else {
        for (const TELMURWrapper_AttribOwner* owner : document.getAttribOwners())
            collect(asKind<View>(owner));
    }
    if (views.size() != found)
        return nullptr; // memory ran out: the views cannot be counted
    for (int i = views.size() - 1; i >= 0; --i)
        if (views[i]->getOccurrences().isEmpty()) {
            views[i] = views.last();
            views.removeLast();
        }
    if (views.size() != 1)
        return nullptr;
    return new TELMUR_MechanismRoot(*views[0]);
}

bool TELMUR_MechanismRoot::resolveHierarchies() {
    // The working list starts as a copy of the components; the root's own list keeps its
    // order. One resolver serves every hierarchy.
    Components working(m_components);
    if (working.size() != m_components.size())
        return false;
    int placed = 0;
    TELMUR_MechanismLinkResolver resolver(m_constraints, working, placed);
    for (int i = m_hierarchies.size() - 1; i >= 0; --i) {
        TELMUR_MechanismLink* link = m_hierarchies[i];
        if (link->resolveChildren(resolver))
            continue;
        m_hierarchies[i] = m_hierarchies.last();
        m_hierarchies.removeLast();
        delete link;
    }
    return !m_hierarchies.isEmpty();
}

TELMUR_MechanismRoot* TELMUR_MechanismRoot::create(const TELMUR_Document& document,
                                                   const Callback* callback) {
    RootGuard guard{createUnresolved(document)};
    if (!guard.root)
        return nullptr;
    if (callback && guard.root->m_hierarchies.size() >= 2)
        (*callback)(*guard.root); // an empty function object throws std::bad_function_call
    if (!guard.root->resolveHierarchies())
        return nullptr;
    return std::exchange(guard.root, nullptr);
}

TELMUR_MechanismRoot* TELMUR_MechanismRoot::create(const TELMUR_Document& document) {
    return create(document, static_cast<const Callback*>(nullptr));
}

TELMUR_MechanismRoot* TELMUR_MechanismRoot::create(const TELMUR_Document& document,
                                                   const Callback& callback) {
    return create(document, &callback);
}

void TELMUR_MechanismRoot::getNamesOfPotentialHierarchyRoots(const TELMUR_Document& document,
                                                             ACL_StringVector& names) {
    names.removeAll();
    TELMUR_MechanismRoot* root = createUnresolved(document);
    if (!root)
        return;
    for (int i = 0; i < root->m_hierarchies.size(); ++i)
        names.push_back(root->hierarchyName(i));
    delete root;
}

const ACL_String& TELMUR_MechanismRoot::hierarchyName(int i) const {
    return m_hierarchies[i]->getName();
}

void TELMUR_MechanismRoot::preferHierarchy(const ACL_String& name) {
    const int count = m_hierarchies.size();
    if (count < 2 || hierarchyName(count - 1) == name)
        return;
    for (int i = 0; i < count - 1; ++i)
        if (hierarchyName(i) == name) {
            std::swap(m_hierarchies[i], m_hierarchies[count - 1]);
            return;
        }
}

void TELMUR_MechanismRoot::deferHierarchy(const ACL_String& name) {
    const int count = m_hierarchies.size();
    if (count < 2 || hierarchyName(0) == name)
        return;
    for (int i = count - 1; i >= 1; --i)
        if (hierarchyName(i) == name) {
            std::swap(m_hierarchies[i], m_hierarchies[0]);
            return;
        }
}

void TELMUR_MechanismRoot::reverseOrderOfHierarchies() {
    const int count = m_hierarchies.size();
    for (int i = 0; i < count / 2; ++i)
        std::swap(m_hierarchies[i], m_hierarchies[count - 1 - i]);
}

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
    const auto writeList = [&obj](const ACL_String& key, const auto& list) {
        if (list.isEmpty())
            return;
        if (JsonArray* array = writeEmptyArrayToJson(obj, key))
            for (const TELMUR_ObjectBase* element : list)
                writeObjectToJson(*array, *element);
    };
    writeList(TELMUR_Strings::s_Components, m_components);
    writeList(TELMUR_Strings::s_Constraints, m_constraints);
    writeList(TELMUR_Strings::s_Hierarchies, m_hierarchies);
}
