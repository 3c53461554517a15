// Resolution of links: the trees are built along the supported joints from the exit markers of
// each link to the free components of the working list, link by link in depth-first order with
// an explicit stack. The indexes answer the two questions each step asks (which supported
// joints have this marker, in list order; which free or placed component holds this marker)
// exactly as scanning the constraint list and the working list would. A child's exit list is
// laid out with the runs of markers that no supported joint has each kept as a count, so that
// components sharing a mechanism instance of many markers do not each walk them all.
#include <telmur/mechanism/Link.h>

#include "mechanism/MarkerLists.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <new>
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

TELMUR_MechanismLinkResolver::~TELMUR_MechanismLinkResolver() {
    freeIndexes();
}

void TELMUR_MechanismLinkResolver::freeIndexes() noexcept {
    if (m_digests) {
        m_digests->~ListDigests();
        BaseDLL::FastFree(m_digests);
        m_digests = nullptr;
    }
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
    // Each marker list is looked at once, however many components share it. The digests of
    // the parts' lists, which components share, are kept (with positions) for laying out exit
    // lists; those of the own lists, one per component, are not.
    void* block = BaseDLL::FastMalloc(sizeof(TELMUR_MarkerLists::ListDigests));
    if (!block) {
        freeIndexes();
        return false;
    }
    m_digests = new (block) TELMUR_MarkerLists::ListDigests(true);
    TELMUR_MarkerLists::ListDigests ownDigests;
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
                TELMUR_MarkerLists::ListDigests& digests =
                    &list == &component->getMarkers() ? ownDigests : *m_digests;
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
    m_ranOutOfMemory = false;
    m_metPlaced = false;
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
    if (TELMUR_MechanismLink** first = m_pending.push_back_allocate()) {
        *first = &link;
    } else {
        m_ranOutOfMemory = true;
        return false;
    }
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
            // Every step fails for want of memory, but for a joint to a placed component.
            m_ranOutOfMemory = !m_metPlaced;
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

template <class Place>
bool TELMUR_MechanismLinkResolver::follow(TELMUR_MechanismLink& link, const Marker* e,
                                          const Constraint& c, Place&& place) {
    if (c.getJointType() == TELMURTypes::JointType::Fixed) {
        const Marker** slot = m_fixed.push_back_allocate();
        if (slot)
            *slot = e;
        return slot != nullptr;
    }
    const Marker* other = c.getMarker(0) == e ? c.getMarker(1) : c.getMarker(0);
    const int k = findFree(other);
    if (k < 0) {
        if (!isHeldByPlaced(e))
            return true;
        m_metPlaced = true;
        return false;
    }
    Components& working = *m_working;
    TELMUR_MechanismLink* child = TELMUR_MechanismLink::makePending(&link, e, &c, working[k]);
    if (!child)
        return false;
    if (!place(child)) {
        delete child;
        return false;
    }
    int& placed = *m_placed;
    exchange(k, placed);
    ++placed;
    return true;
}

bool TELMUR_MechanismLinkResolver::expand(TELMUR_MechanismLink& link) {
    if (m_indexed && link.m_exitsPending) {
        std::uint32_t exits = 0;
        if (layOutExits(link, exits))
            return expandLaidOut(link, exits);
    }
    TELMUR_MechanismLink::Elements& list = link.m_elements;
    if (!link.fillExits(m_exits))
        return false;
    if (list.isEmpty())
        return true;
    const Constraints& constraints = *m_constraints;
    m_fixed.removeAll();
    m_extra.removeAll();

    // One joint c at exit marker e of slot s: a child takes the slot while it holds e, else it
    // comes after the slots.
    const auto followAt = [&](int s, const Marker* e, const Constraint& c) -> bool {
        return follow(link, e, c, [&](TELMUR_MechanismLink* child) {
            if (list[s] == e) {
                list[s] = child;
                return true;
            }
            TELMUR_MechanismLink** slot = m_extra.push_back_allocate();
            if (slot)
                *slot = child;
            return slot != nullptr;
        });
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
                    !(built = followAt(s, e, *c)))
                    break;
            continue;
        }
        const std::int64_t id = markerId(e);
        if (id < 0)
            continue;
        for (const std::uint32_t j : m_jointsOf.valuesOf(static_cast<std::uint32_t>(id)))
            if (!(built = followAt(s, e, *constraints[j])))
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

bool TELMUR_MechanismLinkResolver::layOutExits(const TELMUR_MechanismLink& link,
                                               std::uint32_t& exits) {
    using TELMUR_MarkerLists::List;
    using Digest = TELMUR_MarkerLists::ListDigests::Digest;
    m_slots.removeAll();
    const Marker* binding = link.m_bindingMarker;
    const std::int64_t bindingId = markerId(binding);
    if (bindingId < 0 || !m_digests)
        return false;
    const TELMUR_MechanismComponent& component = *link.m_component;
    const auto digestId = [this](const Marker* marker) {
        const std::int64_t id = markerId(marker);
        return id < 0 ? kNoId : static_cast<std::uint32_t>(id);
    };
    // The joint markers of all the lists bound the links a run can be rotated over (see
    // dropMarkerSlots): in the parts' lists, runs longer than that are laid out as one slot,
    // shorter ones slot by slot, so that laying out and dropping never cost more than the
    // markers themselves would. The own list is laid out slot by slot.
    std::uint64_t total = static_cast<unsigned>(component.getMarkers().size());
    std::uint64_t jointMarkers = 0;
    bool ok = true;
    for (const TELMUR_MechanismPartDefinitionElement* element : component.getDefinitionElements()) {
        for (const List* list :
             {element->getMarkers().instanceList(), element->getMarkers().viewList()}) {
            Digest digest;
            if (!list)
                continue;
            if (!m_digests->digest(*list, digestId, digest))
                return false;
            total += static_cast<unsigned>(list->size());
            jointMarkers += static_cast<std::uint64_t>(digest.idsEnd - digest.idsBegin);
        }
    }
    if (total > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        return false;

    const auto push = [&](const Slot& slot) {
        if (Slot* at = m_slots.push_back_allocate())
            *at = slot;
        else
            ok = false;
    };
    for (Marker* marker : component.getMarkers()) {
        const std::uint32_t id = digestId(marker);
        jointMarkers += id != kNoId;
        push(Slot{marker, id, Slot::Kind::Marker});
    }
    const auto pushPlain = [&](const List& list, std::uint32_t begin, std::uint32_t end) {
        if (end - begin > jointMarkers) {
            push(Slot{nullptr, end - begin, Slot::Kind::Run});
            return;
        }
        for (std::uint32_t i = begin; ok && i < end; ++i)
            push(Slot{list[i], kNoId, Slot::Kind::Marker});
    };
    const auto append = [&](const List* list) {
        Digest digest;
        if (!list || !ok)
            return;
        if (!m_digests->digest(*list, digestId, digest)) {
            ok = false;
            return;
        }
        std::uint32_t next = 0;
        for (const std::uint32_t* id = digest.idsBegin; ok && id != digest.idsEnd; ++id) {
            const std::uint32_t at = digest.positions[id - digest.idsBegin];
            pushPlain(*list, next, at);
            push(Slot{(*list)[at], *id, Slot::Kind::Marker});
            next = at + 1;
        }
        if (ok)
            pushPlain(*list, next, static_cast<std::uint32_t>(list->size()));
    };
    // As addAllMarkersExcept: each group (the own markers; the two lists of a part) is cleaned
    // of the binding marker from its end, each of its slots taking the list's last element.
    std::uint64_t removed = 0;
    const auto clean = [&](int first) {
        for (int i = m_slots.size() - 1; ok && i >= first; --i)
            if (m_slots[i].kind == Slot::Kind::Marker && m_slots[i].element == binding) {
                removeSlot(i);
                ++removed;
            }
    };
    clean(0);
    for (const TELMUR_MechanismPartDefinitionElement* element : component.getDefinitionElements()) {
        const int first = m_slots.size();
        append(element->getMarkers().instanceList());
        append(element->getMarkers().viewList());
        clean(first);
    }
    if (!ok) {
        m_slots.removeAll();
        return false;
    }
    exits = static_cast<std::uint32_t>(total - removed);
    return true;
}

bool TELMUR_MechanismLinkResolver::expandLaidOut(TELMUR_MechanismLink& link, std::uint32_t exits) {
    const Constraints& constraints = *m_constraints;
    m_fixed.removeAll();
    m_extra.removeAll();
    const int slots = m_slots.size();
    bool built = true;
    for (int s = 0; s < slots && built; ++s) {
        if (m_slots[s].kind != Slot::Kind::Marker || m_slots[s].value == kNoId)
            continue;
        const Marker* e = asMarker(m_slots[s].element);
        for (const std::uint32_t j : m_jointsOf.valuesOf(m_slots[s].value)) {
            built = follow(link, e, *constraints[j], [&](TELMUR_MechanismLink* child) {
                if (m_slots[s].kind == Slot::Kind::Marker && m_slots[s].element == e) {
                    m_slots[s] = Slot{child, kNoId, Slot::Kind::Link};
                    return true;
                }
                TELMUR_MechanismLink** slot = m_extra.push_back_allocate();
                if (slot)
                    *slot = child;
                return slot != nullptr;
            });
            if (!built)
                break;
        }
    }
    TELMUR_MechanismLink::Elements& list = link.m_elements;
    if (built) {
        if (!m_fixed.isEmpty())
            dropFixedSlots();
        dropMarkerSlots();
        // The buffer fillExits and the removal would leave: sized for the exit markers, unless
        // that is many more than the links.
        const unsigned links = static_cast<unsigned>(m_slots.size() + m_extra.size());
        const unsigned kept = std::max(exits, links);
        const unsigned capacity = kept > 2 * links + 4 ? links : kept;
        list.reserve(capacity);
        if (list.capacity() >= capacity) {
            for (const Slot& slot : m_slots)
                list.push_back(slot.element);
            for (TELMUR_MechanismLink* extra : m_extra)
                list.push_back(extra);
            m_extra.removeAll();
            m_slots.removeAll();
            link.m_exitsPending = false;
            return true;
        }
    }
    for (TELMUR_MechanismLink* extra : m_extra)
        delete extra;
    m_extra.removeAll();
    // A failed step leaves the list as the plain steps do: the exit markers, the children made
    // in the slots they took. Without memory for it, or when the removal had begun, the
    // children go and the link stays pending.
    bool filled = !built && link.fillExits(m_exits);
    int index = 0;
    for (const Slot& slot : m_slots) {
        if (slot.kind == Slot::Kind::Link) {
            if (filled && index < list.size()) {
                assert(list[index] ==
                       static_cast<const TELMUR_MechanismLink*>(slot.element)->getEntranceMarker());
                list[index] = slot.element;
            } else {
                delete static_cast<TELMUR_MechanismLink*>(slot.element);
            }
        }
        index += slot.kind == Slot::Kind::Run ? static_cast<int>(slot.value) : 1;
    }
    m_slots.removeAll();
    return false;
}

void TELMUR_MechanismLinkResolver::removeSlot(int i) noexcept {
    const int last = m_slots.size() - 1;
    if (i != last && m_slots[last].kind == Slot::Kind::Run && m_slots[last].value > 1) {
        // The run's last marker takes the slot.
        m_slots[i] = Slot{nullptr, 1, Slot::Kind::Run};
        --m_slots[last].value;
        return;
    }
    m_slots.removeFast(i);
}

template <class IdAt, class Count, class Remove>
void TELMUR_MechanismLinkResolver::dropFixedTracked(const IdAt& idAt, const Count& count,
                                                    const Remove& remove) {
    // Its first slot is a marker's head, and a marker moved from the last slot changes only
    // its own list.
    for (const Marker* fixed : m_fixed)
        m_firstSlot[markerId(fixed)] = -1;
    for (int i = count() - 1; i >= 0; --i) {
        const std::int64_t id = idAt(i);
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
        const std::int32_t last = count() - 1;
        const std::int64_t moved = slot != last ? idAt(last) : -1;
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
        remove(slot);
    }
    for (const Marker* fixed : m_fixed)
        m_firstSlot[markerId(fixed)] = kUntracked;
}

void TELMUR_MechanismLinkResolver::dropFixedSlots() {
    const int size = m_slots.size();
    const auto holds = [this](int i, const Marker* marker) {
        return m_slots[i].kind == Slot::Kind::Marker && m_slots[i].element == marker;
    };
    if (m_nextSlot.size() < static_cast<std::size_t>(size) &&
        !m_nextSlot.allocate(static_cast<std::uint64_t>(size))) {
        for (const Marker* fixed : m_fixed)
            for (int i = 0; i < m_slots.size(); ++i)
                if (holds(i, fixed)) {
                    removeSlot(i);
                    break;
                }
        return;
    }
    dropFixedTracked(
        [this](int i) -> std::int64_t {
            const Slot& slot = m_slots[i];
            return slot.kind == Slot::Kind::Marker && slot.value != kNoId ? std::int64_t{slot.value}
                                                                          : std::int64_t{-1};
        },
        [this] { return m_slots.size(); }, [this](int i) { removeSlot(i); });
}

void TELMUR_MechanismLinkResolver::dropMarkerSlots() {
    // From the end, as the plain steps remove the markers: every slot after i holds a link. A
    // marker's slot takes the last link; a run of n markers so passes the last link to the
    // front n times, which rotates the links after it by n.
    for (int i = m_slots.size() - 1; i >= 0; --i) {
        const Slot& slot = m_slots[i];
        if (slot.kind == Slot::Kind::Link)
            continue;
        const int after = m_slots.size() - 1 - i;
        if (slot.kind == Slot::Kind::Marker || slot.value == 1 || after == 0) {
            m_slots.removeFast(i);
            continue;
        }
        Slot* const links = m_slots.begin() + i + 1;
        std::rotate(links, links + (after - static_cast<int>(slot.value % after)), links + after);
        m_slots.remove(i);
    }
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
    dropFixedTracked(
        [this, &list](int i) {
            return TELMUR_MechanismLink::isLink(list[i]) ? std::int64_t{-1}
                                                         : markerId(asMarker(list[i]));
        },
        [&list] { return list.size(); }, [&list](int i) { list.removeFast(i); });
}
