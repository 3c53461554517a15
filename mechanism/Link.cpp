// Links of the joint trees: creation, destruction without recursion, the walk of a finished
// tree and the collection of its JT reference paths. The trees are built in TreeBuilder.cpp.
#include <telmur/mechanism/Link.h>

#include "base/StaticStrings.h"

namespace {

using Marker = TELMURWrapper_Marker;

// Marker i of the constraint, or null when it has no such marker.
const Marker* markerAt(const TELMUR_MechanismConstraint* constraint, int i) {
    if (!constraint || i >= constraint->getNumMarkers())
        return nullptr;
    return constraint->getMarker(i);
}

} // namespace

TELMUR_MechanismLink::TELMUR_MechanismLink(const TELMUR_MechanismLink* parent,
                                           const Marker* entrance,
                                           const TELMUR_MechanismConstraint* constraint,
                                           const Marker* binding,
                                           const TELMUR_MechanismComponent* component)
    : m_parent(parent), m_entranceMarker(entrance), m_constraint(constraint),
      m_bindingMarker(binding), m_component(component) {}

TELMUR_MechanismLink* TELMUR_MechanismLink::make(const TELMUR_MechanismLink* parent,
                                                 const Marker* entrance,
                                                 const TELMUR_MechanismConstraint* constraint,
                                                 const Marker* binding,
                                                 const TELMUR_MechanismComponent* component) {
    TELMUR_MechanismLink* link =
        new TELMUR_MechanismLink(parent, entrance, constraint, binding, component);
    if (!link)
        return nullptr;
    ACL_PointerVector<Marker> scratch;
    if (link->fillExits(scratch))
        return link;
    delete link;
    return nullptr;
}

bool TELMUR_MechanismLink::fillExits(ACL_PointerVector<Marker>& scratch) {
    if (!m_component)
        return true;
    // The component's markers but the binding marker become the exit markers. A link missing
    // exit markers for want of memory would build a smaller tree unnoticed, so the count is
    // checked.
    scratch.removeAll();
    m_component->addAllMarkersExcept(m_bindingMarker, scratch);
    int exits = 0;
    m_component->forEachMarker([&](const Marker* marker) {
        if (marker != m_bindingMarker)
            ++exits;
    });
    if (scratch.size() != exits)
        return false;
    m_elements.reserve(static_cast<unsigned>(exits));
    if (m_elements.capacity() < static_cast<unsigned>(exits))
        return false;
    for (Marker* exit : scratch)
        m_elements.push_back(exit);
    return true;
}

TELMUR_MechanismLink* TELMUR_MechanismLink::create(const TELMUR_MechanismConstraint* constraint,
                                                   const TELMUR_MechanismComponent* component) {
    return make(nullptr, nullptr, constraint, markerAt(constraint, 0), component);
}

TELMUR_MechanismLink* TELMUR_MechanismLink::create(const TELMUR_MechanismComponent* component) {
    return make(nullptr, nullptr, nullptr, nullptr, component);
}

TELMUR_MechanismLink* TELMUR_MechanismLink::create(const TELMUR_MechanismLink* parent,
                                                   const Marker* marker,
                                                   const TELMUR_MechanismConstraint* constraint,
                                                   const TELMUR_MechanismComponent* component) {
    const Marker* binding =
        markerAt(constraint, 0) == marker ? markerAt(constraint, 1) : markerAt(constraint, 0);
    return make(parent, marker, constraint, binding, component);
}

TELMUR_MechanismLink::~TELMUR_MechanismLink() {
    // Depth first through the parent pointers: take the last element of the current link's
    // list; a link is entered, and deleted once its own list is empty, so that no destructor
    // below this one finds a child to delete. Every child's parent is the link whose list
    // holds it, which is how resolution builds the trees.
    TELMUR_MechanismLink* current = this;
    for (;;) {
        if (!current->m_elements.isEmpty()) {
            TELMUR_ObjectBase* last = current->m_elements.pop_back();
            if (isLink(last))
                current = static_cast<TELMUR_MechanismLink*>(last);
            continue;
        }
        if (current == this)
            break;
        TELMUR_MechanismLink* parent = const_cast<TELMUR_MechanismLink*>(current->m_parent);
        delete current;
        current = parent;
    }
}

bool TELMUR_MechanismLink::isLink(const TELMUR_ObjectBase* element) noexcept {
    // Links have no derived classes, so the record identifies them; unlike the test through
    // class codes, it holds before the registrar has coded the records.
    return element && element->isMemberOf(TELMUR_MechanismLink::Class());
}

void TELMUR_MechanismLink::getChildren(
    ACL_PointerVector<const TELMUR_MechanismLink>& children) const {
    for (const TELMUR_ObjectBase* element : m_elements)
        if (isLink(element))
            children.push_back(static_cast<const TELMUR_MechanismLink*>(element));
}

const ACL_String& TELMUR_MechanismLink::getName() const {
    return m_component ? m_component->getName() : TELMUR_Strings::s_fallbackName;
}

TELMURTypes::JointType TELMUR_MechanismLink::getJointType() const {
    return m_constraint ? m_constraint->getJointType() : TELMURTypes::JointType::Fixed;
}

const TELMURWrapper_JointLimits* TELMUR_MechanismLink::getJointLimits() const noexcept {
    return m_constraint ? m_constraint->getJointLimits() : nullptr;
}

const TELMURWrapper_DriverComponent* TELMUR_MechanismLink::getDriverComponent() const noexcept {
    return m_constraint ? m_constraint->getDriverComponent() : nullptr;
}

void TELMUR_MechanismLink::getTransformations(TELMURWrapper_Transform*& entrance,
                                              TELMURWrapper_Transform*& binding) const {
    entrance = m_entranceMarker ? m_entranceMarker->getTransform() : nullptr;
    binding = m_bindingMarker ? m_bindingMarker->getTransform() : nullptr;
}

void TELMUR_MechanismLink::addJtReferencePaths(TELMUR_ApplicationRefPathVector& paths) const {
    TELMUR_ApplicationRefPathCollector collector(paths);
    addJtReferencePaths(collector);
}

void TELMUR_MechanismLink::addJtReferencePaths(
    TELMUR_ApplicationRefPathCollector& collector) const {
    // Parents before children, depth first.
    walk([&collector](const TELMUR_MechanismLink& link, int) {
        if (link.m_component)
            link.m_component->addJtReferencePaths(collector);
    });
}

const ACL_String& TELMUR_MechanismLink::getObjectTypeName() const {
    return TELMUR_Strings::s_MechanismLink;
}
