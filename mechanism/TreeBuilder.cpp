// The builder of the joint trees (see TreeBuilder.h for the steps and the order they give):
// its indexes, the exit lists laid out as slots, and the steps on the slots.
#include "mechanism/TreeBuilder.h"

#include "mechanism/MarkerLists.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <new>
#include <utility>

namespace {

using Marker = TELMURWrapper_Marker;
using Constraint = TELMUR_MechanismConstraint;
using Builder = TELMUR_MechanismLink::TreeBuilder;

// A joint marker whose slots are not being tracked (m_firstSlot outside dropFixedSlots).
constexpr std::int32_t kUntracked = std::numeric_limits<std::int32_t>::min();

std::uint64_t hashOf(const Marker* marker) noexcept {
    return reinterpret_cast<std::uintptr_t>(marker);
}

const Marker* asMarker(const TELMUR_ObjectBase* element) noexcept {
    return static_cast<const Marker*>(element);
}

} // namespace

bool TELMUR_MechanismLink::resolveChildren(const Constraints& constraints, Components& working,
                                           int& placed) {
    TreeBuilder builder(constraints, working, placed);
    return builder.build(*this) == TreeBuilder::Outcome::Built;
}

Builder::TreeBuilder(const Constraints& constraints, Components& working, int& placed)
    : m_constraints(&constraints), m_working(&working), m_placed(&placed), m_componentCount(0) {
    m_indexed = buildIndexes();
}

Builder::~TreeBuilder() {
    freeIndexes();
}

void Builder::freeIndexes() noexcept {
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

std::uint32_t Builder::markerId(const Marker* marker) const noexcept {
    if (!marker)
        return kNoId;
    const MarkerId* found =
        m_markerIds.find(hashOf(marker), [&](const MarkerId& e) { return e.marker == marker; });
    return found ? found->id : kNoId;
}

bool Builder::buildIndexes() {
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
        const std::uint32_t id = markerId(marker);
        if (id != kNoId)
            return id;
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
    forEachJointMarker(
        [&](std::uint32_t j, const Marker* marker) { m_jointsOf.add(markerId(marker), j); });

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
    auto ownDigests = TELMUR_MarkerLists::ListDigests::unfiled();
    const auto digestId = [this](const Marker* marker) { return markerId(marker); };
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

void Builder::setPosition(std::uint32_t component, int position) noexcept {
    for (const std::uint32_t leaf : m_leavesOf.valuesOf(component))
        m_positions.set(leaf, position);
}

void Builder::exchange(int a, int b) noexcept {
    Components& working = *m_working;
    std::swap(working[a], working[b]);
    if (a == b)
        return;
    const std::uint32_t atA = m_componentAt[a];
    const std::uint32_t atB = m_componentAt[b];
    m_componentAt[a] = atB;
    m_componentAt[b] = atA;
    setPosition(atA, b);
    setPosition(atB, a);
}

int Builder::findFree(std::uint32_t id) const {
    if (id == kNoId)
        return -1;
    const std::int32_t highest = m_positions.highest(m_holdersOf.start(id), m_holdersOf.end(id));
    return highest >= *m_placed ? highest : -1;
}

bool Builder::isHeldByPlaced(std::uint32_t id) const {
    if (id == kNoId)
        return false;
    return m_positions.lowest(m_holdersOf.start(id), m_holdersOf.end(id)) < *m_placed;
}

Builder::Outcome Builder::build(TELMUR_MechanismLink& link) {
    if (link.m_elements.isEmpty())
        return Outcome::Built;
    if (m_indexed && static_cast<std::uint32_t>(m_working->size()) != m_componentCount) {
        // The working list changed behind the builder's back: index it afresh.
        freeIndexes();
        m_indexed = buildIndexes();
    }
    int& placed = *m_placed;
    if (placed < 0 || placed > m_working->size())
        return Outcome::Failed;
    if (!m_indexed)
        return Outcome::OutOfMemory;
    const int before = placed;
    m_outOfMemory = false;
    m_pending.removeAll();
    if (Pending* first = m_pending.push_back_allocate())
        *first = Pending{&link, false};
    else
        return Outcome::OutOfMemory;
    while (!m_pending.isEmpty()) {
        const Pending current = m_pending.pop_back();
        if (expand(*current.link, current.fresh))
            continue;
        // The links still to expand get the exit markers a made child starts with.
        for (const Pending& pending : m_pending)
            if (pending.fresh)
                fillExits(*pending.link);
        m_pending.removeAll();
        placed = before;
        return m_outOfMemory ? Outcome::OutOfMemory : Outcome::Failed;
    }
    return Outcome::Built;
}

bool Builder::fillExits(TELMUR_MechanismLink& link) {
    m_exits.removeAll();
    return link.fillExits(m_exits);
}

bool Builder::layOutStored(const TELMUR_MechanismLink& link, std::uint32_t& exits) {
    m_slots.removeAll();
    exits = 0;
    for (TELMUR_ObjectBase* element : link.m_elements) {
        Slot* slot = m_slots.push_back_allocate();
        if (!slot)
            return false;
        if (TELMUR_MechanismLink::isLink(element)) {
            *slot = Slot{element, kNoId, Slot::Kind::Child};
            continue;
        }
        *slot = Slot{element, markerId(asMarker(element)), Slot::Kind::Marker};
        ++exits;
    }
    return true;
}

bool Builder::layOutFresh(const TELMUR_MechanismLink& link, std::uint32_t& exits) {
    using TELMUR_MarkerLists::List;
    using Digest = TELMUR_MarkerLists::ListDigests::Digest;
    m_slots.removeAll();
    const Marker* binding = link.m_bindingMarker;
    const std::uint32_t bindingId = markerId(binding);
    // A binding marker that no supported joint has could stand in a run; the builder's own
    // children are bound by a supported joint's marker, so this is for completeness only.
    if (binding && bindingId == kNoId)
        return false;
    const TELMUR_MechanismComponent& component = *link.m_component;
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
            if (!m_digests->digest(
                    *list, [this](const Marker* m) { return markerId(m); }, digest))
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
        const std::uint32_t id = markerId(marker);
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
        if (!m_digests->digest(
                *list, [this](const Marker* m) { return markerId(m); }, digest)) {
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
        for (int i = m_slots.size() - 1; ok && binding && i >= first; --i)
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

bool Builder::follow(TELMUR_MechanismLink& link, int s, const Marker* e, const Constraint& c) {
    if (c.getJointType() == TELMURTypes::JointType::Fixed) {
        const Marker** slot = m_fixed.push_back_allocate();
        if (!slot)
            m_outOfMemory = true;
        else
            *slot = e;
        return slot != nullptr;
    }
    const Marker* other = c.getMarker(0) == e ? c.getMarker(1) : c.getMarker(0);
    const int k = findFree(markerId(other));
    if (k < 0)
        return !isHeldByPlaced(markerId(e));
    // The child's binding marker is the joint's other marker; its exit list is laid out when
    // the child is expanded, so that the lists of one link's children never all exist at once.
    Components& working = *m_working;
    TELMUR_MechanismLink* child = new TELMUR_MechanismLink(&link, e, &c, other, working[k]);
    if (!child) {
        m_outOfMemory = true;
        return false;
    }
    if (m_slots[s].kind == Slot::Kind::Marker && m_slots[s].element == e) {
        m_slots[s] = Slot{child, kNoId, Slot::Kind::Made};
    } else if (TELMUR_MechanismLink** slot = m_extra.push_back_allocate()) {
        *slot = child;
    } else {
        delete child;
        m_outOfMemory = true;
        return false;
    }
    int& placed = *m_placed;
    exchange(k, placed);
    ++placed;
    return true;
}

bool Builder::expand(TELMUR_MechanismLink& link, bool fresh) {
    std::uint32_t exits = 0;
    if (!(fresh ? layOutFresh(link, exits) : layOutStored(link, exits))) {
        m_outOfMemory = true;
        if (fresh)
            fillExits(link);
        return false;
    }
    const Constraints& constraints = *m_constraints;
    m_fixed.removeAll();
    m_extra.removeAll();
    // Step 1: every slot that exists now, in order.
    const int slots = m_slots.size();
    bool built = true;
    for (int s = 0; s < slots && built; ++s) {
        if (m_slots[s].kind != Slot::Kind::Marker || m_slots[s].value == kNoId)
            continue;
        const Marker* e = asMarker(m_slots[s].element);
        for (const std::uint32_t j : m_jointsOf.valuesOf(m_slots[s].value))
            if (!(built = follow(link, s, e, *constraints[j])))
                break;
    }
    if (!built) {
        leaveFailed(link, fresh);
        return false;
    }
    // Steps 2 and 3, then 4 as the list is written.
    if (!m_fixed.isEmpty())
        dropFixedSlots();
    dropMarkerSlots();
    // The list and the stack must take the children before anything is moved.
    Elements& list = link.m_elements;
    const unsigned links = static_cast<unsigned>(m_slots.size() + m_extra.size());
    list.reserve(links);
    m_pending.reserve(static_cast<unsigned>(m_pending.size()) + links);
    if (list.capacity() < links || m_pending.capacity() < m_pending.size() + links) {
        m_outOfMemory = true;
        for (const Slot& slot : m_slots)
            if (slot.kind == Slot::Kind::Made)
                delete static_cast<TELMUR_MechanismLink*>(slot.element);
        for (TELMUR_MechanismLink* extra : m_extra)
            delete extra;
        m_extra.removeAll();
        m_slots.removeAll();
        if (fresh)
            fillExits(link);
        return false;
    }
    list.removeAll();
    for (const Slot& slot : m_slots)
        list.push_back(slot.element);
    for (TELMUR_MechanismLink* extra : m_extra)
        list.push_back(extra);
    // The children are expanded after this link, the first first; the made ones are fresh.
    for (int i = m_extra.size() - 1; i >= 0; --i)
        m_pending.push_back(Pending{m_extra[i], true});
    for (int i = m_slots.size() - 1; i >= 0; --i)
        m_pending.push_back(Pending{static_cast<TELMUR_MechanismLink*>(m_slots[i].element),
                                    m_slots[i].kind == Slot::Kind::Made});
    m_extra.removeAll();
    m_slots.removeAll();
    // Exit markers sized the buffer of a stored list: what the finished tree keeps grows with
    // its links, not with the markers of its components.
    if (list.capacity() > 2 * links + 4)
        list.resize(links);
    return true;
}

void Builder::leaveFailed(TELMUR_MechanismLink& link, bool fresh) {
    for (TELMUR_MechanismLink* extra : m_extra)
        delete extra;
    m_extra.removeAll();
    // A stored list still holds its markers; a fresh one gets them. Without memory for them
    // the children made go and the link stays without its list.
    const bool filled = !fresh || fillExits(link);
    Elements& list = link.m_elements;
    int index = 0;
    for (const Slot& slot : m_slots) {
        if (slot.kind == Slot::Kind::Made) {
            auto* child = static_cast<TELMUR_MechanismLink*>(slot.element);
            if (filled && index < list.size()) {
                assert(list[index] == child->getEntranceMarker());
                list[index] = child;
                fillExits(*child);
            } else {
                delete child;
            }
        }
        index += slot.kind == Slot::Kind::Run ? static_cast<int>(slot.value) : 1;
    }
    m_slots.removeAll();
}

void Builder::removeSlot(int i) noexcept {
    const int last = m_slots.size() - 1;
    if (i != last && m_slots[last].kind == Slot::Kind::Run && m_slots[last].value > 1) {
        // The run's last marker takes the slot.
        m_slots[i] = Slot{nullptr, 1, Slot::Kind::Run};
        --m_slots[last].value;
        return;
    }
    m_slots.removeFast(i);
}

void Builder::dropFixedSlots() {
    const auto holds = [this](int i, const Marker* marker) {
        return m_slots[i].kind == Slot::Kind::Marker && m_slots[i].element == marker;
    };
    const auto idAt = [this](int i) -> std::uint32_t {
        const Slot& slot = m_slots[i];
        return slot.kind == Slot::Kind::Marker ? slot.value : kNoId;
    };
    const int size = m_slots.size();
    if (m_nextSlot.size() < static_cast<std::size_t>(size) &&
        !m_nextSlot.allocate(static_cast<std::uint64_t>(size))) {
        // Without room for the chains, each fixed marker's first slot is looked for in turn.
        for (const Marker* fixed : m_fixed)
            for (int i = 0; i < m_slots.size(); ++i)
                if (holds(i, fixed)) {
                    removeSlot(i);
                    break;
                }
        return;
    }
    // Each fixed marker's slots in a chain of increasing index, so that each first slot is
    // found at once. Its first slot is a chain's head, and a marker moved from the last slot
    // changes only its own chain.
    for (const Marker* fixed : m_fixed)
        m_firstSlot[markerId(fixed)] = -1;
    for (int i = m_slots.size() - 1; i >= 0; --i) {
        const std::uint32_t id = idAt(i);
        if (id != kNoId && m_firstSlot[id] != kUntracked) {
            m_nextSlot[i] = m_firstSlot[id];
            m_firstSlot[id] = i;
        }
    }
    for (const Marker* fixed : m_fixed) {
        const std::uint32_t id = markerId(fixed);
        const std::int32_t slot = m_firstSlot[id];
        if (slot < 0)
            continue;
        m_firstSlot[id] = m_nextSlot[slot];
        const std::int32_t last = m_slots.size() - 1;
        const std::uint32_t moved = slot != last ? idAt(last) : kNoId;
        if (moved != kNoId && m_firstSlot[moved] != kUntracked) {
            // Unlink `last` (the highest slot of its marker, so its chain's tail) and link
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
        removeSlot(slot);
    }
    for (const Marker* fixed : m_fixed)
        m_firstSlot[markerId(fixed)] = kUntracked;
}

void Builder::dropMarkerSlots() {
    // From the end, as step 3 removes the markers: every slot after i holds a link. A marker's
    // slot takes the last link; a run of n markers so passes the last link to the front n
    // times, which rotates the links after it by n.
    for (int i = m_slots.size() - 1; i >= 0; --i) {
        const Slot& slot = m_slots[i];
        if (slot.kind == Slot::Kind::Child || slot.kind == Slot::Kind::Made)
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
