// Resolution of links: the trees are built along the supported joints from the exit markers of
// each link to the free components of the working list, link by link in depth-first order with
// an explicit stack. The indexes answer the two questions each step asks (which supported
// joints have this marker, in list order; which free or placed component holds this marker)
// exactly as scanning the constraint list and the working list would.
#include <telmur/mechanism/Link.h>

#include "mechanism/MarkerLists.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

using Marker = TELMURWrapper_Marker;
using Constraint = TELMUR_MechanismConstraint;

constexpr std::int32_t kUntracked = std::numeric_limits<std::int32_t>::min();

std::uint64_t hashOf(const Marker* marker) noexcept {
    return reinterpret_cast<std::uintptr_t>(marker);
}

const Marker* asMarker(const TELMUR_ObjectBase* element) noexcept {
    return static_cast<const Marker*>(element);
}

} // namespace

TELMUR_MechanismLinkResolver::TELMUR_MechanismLinkResolver(const Constraints& constraints,
                                                           Components& working, int& placed,
                                                           Lookup lookup)
    : m_constraints(&constraints), m_working(&working), m_placed(&placed), m_indexed(false),
      m_componentCount(0), m_markerCount(0) {
    if (lookup == Lookup::Indexed)
        m_indexed = buildIndexes();
}

TELMUR_MechanismLinkResolver::~TELMUR_MechanismLinkResolver() = default;

void TELMUR_MechanismLinkResolver::freeIndexes() noexcept {
    m_markerIds.clear();
    m_jointsOf.clear();
    m_holdersOf.clear();
    m_positions.clear();
    m_leavesOf.clear();
    m_componentAt.clear();
    m_firstSlot.clear();
    m_nextSlot.clear();
    m_markerCount = 0;
    m_componentCount = 0;
    m_indexed = false;
}

std::int64_t TELMUR_MechanismLinkResolver::markerId(const Marker* marker) const noexcept {
    if (!marker)
        return -1;
    const MarkerId* found =
        m_markerIds.find(hashOf(marker), [&](const MarkerId& e) { return e.marker == marker; });
    return found ? static_cast<std::int64_t>(found->id) : -1;
}

bool TELMUR_MechanismLinkResolver::buildIndexes() {
    const Constraints& constraints = *m_constraints;
    const Components& working = *m_working;

    // The joint markers: the markers of the valid supported joints.
    std::uint64_t occurrences = 0;
    for (const Constraint* c : constraints)
        if (c && c->isValidSupportedJoint())
            occurrences += static_cast<std::uint64_t>(c->getNumMarkers());
    if (occurrences > std::numeric_limits<std::uint32_t>::max() - 2 ||
        working.size() >= std::numeric_limits<std::int32_t>::max())
        return false;
    // Ids are given while counting, so the joint index gets a key for every occurrence (the
    // keys past the last id stay empty).
    if (!m_markerIds.reserve(occurrences) ||
        !m_jointsOf.reset(static_cast<std::uint32_t>(occurrences))) {
        freeIndexes();
        return false;
    }

    // Ids in order of first appearance; each joint counted once for each distinct marker.
    // Room for every marker was reserved: insertion cannot fail.
    const auto idOf = [this](const Marker* marker) -> std::uint32_t {
        const std::int64_t id = markerId(marker);
        if (id >= 0)
            return static_cast<std::uint32_t>(id);
        m_markerIds.insert(hashOf(marker), MarkerId{marker, m_markerCount});
        return m_markerCount++;
    };
    const auto forEachJointMarker = [&](auto&& f) {
        for (int j = 0; j < constraints.size(); ++j) {
            const Constraint* c = constraints[j];
            if (!c || !c->isValidSupportedJoint())
                continue;
            for (int i = 0; i < c->getNumMarkers(); ++i) {
                const Marker* marker = c->getMarker(i);
                if (marker && (i == 0 || marker != c->getMarker(0)))
                    f(static_cast<std::uint32_t>(j), marker);
            }
        }
    };
    forEachJointMarker(
        [&](std::uint32_t, const Marker* marker) { m_jointsOf.count(idOf(marker)); });
    if (!m_jointsOf.layOut()) {
        freeIndexes();
        return false;
    }
    forEachJointMarker([&](std::uint32_t j, const Marker* marker) {
        m_jointsOf.add(static_cast<std::uint32_t>(markerId(marker)), j);
    });

    // The holders of each joint marker: the working list's entries, each counted once however
    // often it holds the marker (m_firstSlot serves as the last entry counted per marker).
    const std::uint32_t count = static_cast<std::uint32_t>(working.size());
    if (!m_holdersOf.reset(m_markerCount) || !m_leavesOf.reset(count) ||
        !m_firstSlot.assign(m_markerCount, -1)) {
        freeIndexes();
        return false;
    }
    // Each marker list is looked at once, however many components share it.
    TELMUR_MarkerLists::ListDigests digests;
    const auto digestId = [this](const Marker* marker) {
        const std::int64_t id = markerId(marker);
        return id < 0 ? TELMUR_MarkerLists::ListDigests::kNone : static_cast<std::uint32_t>(id);
    };
    bool digested = true;
    const auto forEachHolding = [&](auto&& f) {
        for (std::uint32_t p = 0; p < count && digested; ++p) {
            const TELMUR_MechanismComponent* component = working[p];
            if (!component)
                continue;
            component->forEachMarkerList([&](const TELMUR_MarkerLists::List& list) {
                TELMUR_MarkerLists::ListDigests::Digest digest;
                if (!digested || !digests.digest(list, digestId, digest)) {
                    digested = false;
                    return;
                }
                for (const std::uint32_t* id = digest.idsBegin; id != digest.idsEnd; ++id) {
                    if (m_firstSlot[*id] == static_cast<std::int32_t>(p))
                        continue;
                    m_firstSlot[*id] = static_cast<std::int32_t>(p);
                    f(p, *id);
                }
            });
        }
    };
    forEachHolding([&](std::uint32_t p, std::uint32_t id) {
        m_holdersOf.count(id);
        m_leavesOf.count(p);
    });
    if (!digested || !m_holdersOf.layOut() || !m_leavesOf.layOut() ||
        !m_positions.reset(m_holdersOf.total()) || !m_componentAt.allocate(count)) {
        freeIndexes();
        return false;
    }
    for (std::uint32_t id = 0; id < m_markerCount; ++id)
        m_firstSlot[id] = -1;
    forEachHolding([&](std::uint32_t p, std::uint32_t id) {
        const std::uint32_t leaf = m_holdersOf.add(id, p);
        m_positions.setInitial(leaf, static_cast<std::int32_t>(p));
        m_leavesOf.add(p, leaf);
    });
    m_positions.build();
    for (std::uint32_t id = 0; id < m_markerCount; ++id)
        m_firstSlot[id] = kUntracked;
    for (std::uint32_t p = 0; p < count; ++p)
        m_componentAt[p] = p;
    m_componentCount = count;
    return true;
}

void TELMUR_MechanismLinkResolver::setPosition(std::uint32_t component, int position) noexcept {
    for (const std::uint32_t leaf : m_leavesOf.valuesOf(component))
        m_positions.set(leaf, position);
}

void TELMUR_MechanismLinkResolver::exchange(int a, int b) noexcept {
    Components& working = *m_working;
    std::swap(working[a], working[b]);
    if (!m_indexed || a == b)
        return;
    const std::uint32_t atA = m_componentAt[a];
    const std::uint32_t atB = m_componentAt[b];
    m_componentAt[a] = atB;
    m_componentAt[b] = atA;
    setPosition(atA, b);
    setPosition(atB, a);
}

int TELMUR_MechanismLinkResolver::findFree(const Marker* marker) const {
    const Components& working = *m_working;
    const int placed = *m_placed;
    if (!m_indexed) {
        for (int k = working.size() - 1; k >= placed; --k)
            if (working[k] && working[k]->hasMarker(marker))
                return k;
        return -1;
    }
    const std::int64_t id = markerId(marker);
    if (id < 0)
        return -1;
    const auto key = static_cast<std::uint32_t>(id);
    const std::int32_t highest = m_positions.highest(m_holdersOf.start(key), m_holdersOf.end(key));
    return highest >= placed ? highest : -1;
}

bool TELMUR_MechanismLinkResolver::isHeldByPlaced(const Marker* marker) const {
    const Components& working = *m_working;
    const int placed = *m_placed;
    if (!m_indexed) {
        for (int k = std::min(placed, working.size()) - 1; k >= 0; --k)
            if (working[k] && working[k]->hasMarker(marker))
                return true;
        return false;
    }
    const std::int64_t id = markerId(marker);
    if (id < 0)
        return false;
    const auto key = static_cast<std::uint32_t>(id);
    return m_positions.lowest(m_holdersOf.start(key), m_holdersOf.end(key)) < placed;
}

bool TELMUR_MechanismLinkResolver::resolve(TELMUR_MechanismLink& link) {
    if (link.m_elements.isEmpty())
        return true;
    int& placed = *m_placed;
    if (m_indexed && static_cast<std::uint32_t>(m_working->size()) != m_componentCount) {
        // The working list changed behind the resolver's back: index it afresh.
        freeIndexes();
        m_indexed = buildIndexes();
    }
    if (placed < 0 || placed > m_working->size())
        return false;
    const int before = placed;
    // Depth first, parents before children, children in list order: what resolving each child
    // right after its parent's own steps gives, without a call per level.
    m_pending.removeAll();
    if (TELMUR_MechanismLink** first = m_pending.push_back_allocate())
        *first = &link;
    else
        return false;
    while (!m_pending.isEmpty()) {
        TELMUR_MechanismLink* current = m_pending.pop_back();
        bool built = expand(*current);
        const TELMUR_MechanismLink::Elements& elements = current->m_elements;
        for (int i = elements.size() - 1; built && i >= 0; --i) {
            if (!TELMUR_MechanismLink::isLink(elements[i]))
                continue;
            TELMUR_MechanismLink** slot = m_pending.push_back_allocate();
            if (slot)
                *slot = static_cast<TELMUR_MechanismLink*>(elements[i]);
            else
                built = false;
        }
        if (!built) {
            m_pending.removeAll();
            fillPendingBelow(link);
            placed = before;
            return false;
        }
    }
    return true;
}

void TELMUR_MechanismLinkResolver::fillPendingBelow(TELMUR_MechanismLink& link) {
    m_pending.removeAll();
    m_pending.push_back(&link);
    while (!m_pending.isEmpty()) {
        TELMUR_MechanismLink* current = m_pending.pop_back();
        current->fillExits(m_exits);
        for (TELMUR_ObjectBase* element : current->m_elements)
            if (TELMUR_MechanismLink::isLink(element))
                m_pending.push_back(static_cast<TELMUR_MechanismLink*>(element));
    }
}

bool TELMUR_MechanismLinkResolver::expand(TELMUR_MechanismLink& link) {
    TELMUR_MechanismLink::Elements& list = link.m_elements;
    if (!link.fillExits(m_exits))
        return false;
    if (list.isEmpty())
        return true;
    const Constraints& constraints = *m_constraints;
    Components& working = *m_working;
    int& placed = *m_placed;
    m_fixed.removeAll();
    m_extra.removeAll();

    // One joint c at exit marker e of slot s: a fixed joint drops the marker later; another
    // joint makes a child when a free component holds its other marker, and fails when none
    // does but a placed component holds e.
    const auto follow = [&](int s, const Marker* e, const Constraint& c) -> bool {
        if (c.getJointType() == TELMURTypes::JointType::Fixed) {
            const Marker** slot = m_fixed.push_back_allocate();
            if (slot)
                *slot = e;
            return slot != nullptr;
        }
        const Marker* other = c.getMarker(0) == e ? c.getMarker(1) : c.getMarker(0);
        const int k = findFree(other);
        if (k < 0)
            return !isHeldByPlaced(e);
        TELMUR_MechanismLink* child = TELMUR_MechanismLink::makePending(&link, e, &c, working[k]);
        if (!child)
            return false;
        if (list[s] == e) {
            list[s] = child;
        } else if (TELMUR_MechanismLink** slot = m_extra.push_back_allocate()) {
            *slot = child;
        } else {
            delete child;
            return false;
        }
        exchange(k, placed);
        ++placed;
        return true;
    };

    const int slots = list.size();
    bool built = true;
    for (int s = 0; s < slots && built; ++s) {
        if (TELMUR_MechanismLink::isLink(list[s]))
            continue;
        const Marker* e = asMarker(list[s]);
        if (!m_indexed) {
            for (const Constraint* c : constraints)
                if (c && c->isValidSupportedJoint() && c->hasMarker(e) &&
                    !(built = follow(s, e, *c)))
                    break;
            continue;
        }
        const std::int64_t id = markerId(e);
        if (id < 0)
            continue;
        for (const std::uint32_t j : m_jointsOf.valuesOf(static_cast<std::uint32_t>(id)))
            if (!(built = follow(s, e, *constraints[j])))
                break;
    }
    if (built && !m_fixed.isEmpty())
        dropFixedMarkers(list);
    // The remaining markers go, each slot taking the list's last element.
    if (built) {
        for (int i = list.size() - 1; i >= 0; --i)
            if (!TELMUR_MechanismLink::isLink(list[i]))
                list.removeFast(i);
        list.reserve(static_cast<unsigned>(list.size() + m_extra.size()));
        built = list.capacity() >= static_cast<unsigned>(list.size() + m_extra.size());
    }
    if (!built) {
        for (TELMUR_MechanismLink* extra : m_extra)
            delete extra;
        m_extra.removeAll();
        return false;
    }
    for (TELMUR_MechanismLink* extra : m_extra)
        list.push_back(extra);
    m_extra.removeAll();
    // The exit markers are gone: a buffer sized for many of them is given back, so that what
    // the finished tree keeps grows with its links, not with the markers of its components.
    if (list.capacity() > 2 * static_cast<unsigned>(list.size()) + 4)
        list.resize(static_cast<unsigned>(list.size()));
    return true;
}

void TELMUR_MechanismLinkResolver::dropFixedMarkers(ACL_PointerVector<TELMUR_ObjectBase>& list) {
    const int size = list.size();
    bool tracked = m_indexed;
    if (tracked && m_nextSlot.size() < static_cast<std::size_t>(size))
        tracked = m_nextSlot.allocate(static_cast<std::uint64_t>(size));
    if (!tracked) {
        // For each fixed marker, the first slot holding it takes the list's last element.
        for (const Marker* fixed : m_fixed)
            for (int i = 0; i < list.size(); ++i)
                if (list[i] == fixed) {
                    list.removeFast(i);
                    break;
                }
        return;
    }
    // The same through a list of slots per fixed marker, in increasing order: its first slot
    // is its head, and a marker moved from the last slot changes only its own list.
    for (const Marker* fixed : m_fixed)
        m_firstSlot[markerId(fixed)] = -1;
    for (int i = size - 1; i >= 0; --i) {
        if (TELMUR_MechanismLink::isLink(list[i]))
            continue;
        const std::int64_t id = markerId(asMarker(list[i]));
        if (id >= 0 && m_firstSlot[id] != kUntracked) {
            m_nextSlot[i] = m_firstSlot[id];
            m_firstSlot[id] = i;
        }
    }
    for (const Marker* fixed : m_fixed) {
        const std::int64_t id = markerId(fixed);
        const std::int32_t slot = m_firstSlot[id];
        if (slot < 0)
            continue;
        m_firstSlot[id] = m_nextSlot[slot];
        const std::int32_t last = list.size() - 1;
        if (slot != last && !TELMUR_MechanismLink::isLink(list[last])) {
            const std::int64_t moved = markerId(asMarker(list[last]));
            if (moved >= 0 && m_firstSlot[moved] != kUntracked) {
                // Unlink `last` (the highest slot of its marker, so its list's tail) and link
                // `slot` in at its place in the order.
                std::int32_t* link = &m_firstSlot[moved];
                while (*link >= 0 && *link != last)
                    link = &m_nextSlot[*link];
                if (*link == last)
                    *link = m_nextSlot[last];
                link = &m_firstSlot[moved];
                while (*link >= 0 && *link < slot)
                    link = &m_nextSlot[*link];
                m_nextSlot[slot] = *link;
                *link = slot;
            }
        }
        list.removeFast(slot);
    }
    for (const Marker* fixed : m_fixed)
        m_firstSlot[markerId(fixed)] = kUntracked;
}
