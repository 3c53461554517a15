// The candidate roots of a mechanism: the plain walk over the components for every joint, and
// the same search through an index from joint marker to the components holding it.
#include "mechanism/RootCandidates.h"

#include "mechanism/MarkerLists.h"

#include <algorithm>
#include <cstdint>
#include <span>

namespace TELMUR_RootCandidates {

namespace {

using Marker = TELMURWrapper_Marker;
using JointType = TELMURTypes::JointType;

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

bool isFixed(const TELMUR_MechanismConstraint& constraint) {
    return constraint.getJointType() == JointType::Fixed;
}

// Appends the candidate; sets lost when it could not be kept for want of memory.
void keep(Candidates& out, const Candidate& candidate, bool& lost) {
    const int count = out.size();
    out.push_back(candidate);
    lost = lost || out.size() == count;
}

// True when every marker of the component is `marker`: what it would have left once that
// marker is taken away is nothing.
bool holdsOnly(const TELMUR_MechanismComponent& component, const Marker* marker) {
    bool only = true;
    component.forEachMarker([&](const Marker* own) { only = only && own == marker; });
    return only;
}

// Scanning: the walk as the algorithm states it. True when the candidate search goes on after
// the joint (both ends were found and the markers are distinct).
bool examineEndsScanning(const TELMUR_MechanismConstraint& joint, const Components& components,
                         Candidates& out, bool& lost) {
    const Marker* m0 = joint.getMarker(0);
    const Marker* m1 = joint.getMarker(1);
    if (m0 == m1)
        return false;
    const TELMUR_MechanismComponent* a = nullptr;
    const TELMUR_MechanismComponent* b = nullptr;
    for (const TELMUR_MechanismComponent* component : components) {
        if (component->hasMarker(m0))
            a = component;
        else if (component->hasMarker(m1))
            b = component;
        if (a && b)
            break;
    }
    if (!a || !b)
        return false;
    const bool exitsAEmpty = holdsOnly(*a, m0);
    const bool exitsBEmpty = holdsOnly(*b, m1);
    if (exitsAEmpty != exitsBEmpty)
        keep(out, {nullptr, exitsAEmpty ? a : b}, lost);
    return true;
}

// False when a candidate could not be kept for want of memory.
bool findScanning(const Constraints& constraints, const Components& components, Candidates& out) {
    bool lost = false;
    bool validExists = false, fixedExists = false;
    for (const TELMUR_MechanismConstraint* constraint : constraints) {
        if (!constraint->isValidSupportedJoint())
            continue;
        validExists = true;
        if (!isFixed(*constraint))
            continue;
        fixedExists = true;
        for (const TELMUR_MechanismComponent* component : components)
            if (component->hasMarker(constraint->getMarker(0)))
                keep(out, {constraint, component}, lost);
    }
    if (!validExists || fixedExists)
        return !lost;
    for (const TELMUR_MechanismConstraint* constraint : constraints)
        if (constraint->isValidSupportedJoint() &&
            !examineEndsScanning(*constraint, components, out, lost))
            break;
    return !lost;
}

// The joint markers (those of the joints the search looks at), each with the positions of the
// components holding it in ascending order, and for every component the one marker it holds
// when all its markers are that marker.
class MarkerIndex {
public:
    MarkerIndex(const ACL_PointerVector<const Marker>& markers, const Components& components,
                bool wantSoleMarkers) {
        m_ok = m_ids.reserve(static_cast<std::uint64_t>(markers.size())) &&
               m_holders.reset(static_cast<std::uint32_t>(markers.size())) &&
               m_last.assign(static_cast<std::uint32_t>(markers.size()), kNone) &&
               (!wantSoleMarkers || m_soleMarker.allocate(std::uint64_t(components.size())));
        if (m_ok)
            build(markers, components, wantSoleMarkers);
    }

    bool ok() const noexcept { return m_ok; }
    // The positions of the components holding the marker, ascending (empty for a marker the
    // index was not built for).
    std::span<const std::uint32_t> holders(const Marker* marker) const noexcept {
        const std::uint32_t id = idOf(marker);
        return id == kNone ? std::span<const std::uint32_t>() : m_holders.valuesOf(id);
    }
    // The component's one marker when every marker it has is that one; else null.
    const Marker* soleMarker(std::uint32_t component) const noexcept {
        return m_soleMarker[component];
    }

private:
    struct MarkerId {
        const Marker* marker;
        std::uint32_t id;
    };
    static std::uint64_t hashOf(const Marker* marker) noexcept {
        return reinterpret_cast<std::uintptr_t>(marker);
    }
    std::uint32_t idOf(const Marker* marker) const noexcept {
        const MarkerId* found =
            m_ids.find(hashOf(marker), [&](const MarkerId& e) { return e.marker == marker; });
        return found ? found->id : kNone;
    }
    void build(const ACL_PointerVector<const Marker>& markers, const Components& components,
               bool wantSoleMarkers) {
        // Room for every marker was reserved: insertion cannot fail. The holder index has a
        // key for every listed marker; those past the last id stay empty.
        std::uint32_t count = 0;
        for (const Marker* marker : markers)
            if (idOf(marker) == kNone)
                m_ids.insert(hashOf(marker), MarkerId{marker, count++});
        // Count each component once per joint marker it holds, then lay the holders out in
        // component order. Each list is digested once (its joint markers' ids, its sole
        // marker), however many components share it.
        // The own lists are one per component: worked out afresh, never filed.
        TELMUR_MarkerLists::ListDigests digests;
        auto ownDigests = TELMUR_MarkerLists::ListDigests::unfiled();
        const auto digestOf = [&](const TELMUR_MechanismComponent& component,
                                  const TELMUR_MarkerLists::List& list,
                                  TELMUR_MarkerLists::ListDigests::Digest& digest) {
            TELMUR_MarkerLists::ListDigests& table =
                &list == &component.getMarkers() ? ownDigests : digests;
            return table.digest(
                list, [this](const Marker* marker) { return idOf(marker); }, digest);
        };
        const auto forEachHeld = [&](auto&& visit) {
            for (std::uint32_t position = 0; position < std::uint32_t(components.size());
                 ++position)
                components[position]->forEachMarkerList([&](const TELMUR_MarkerLists::List& list) {
                    TELMUR_MarkerLists::ListDigests::Digest digest;
                    if (!m_ok || !digestOf(*components[position], list, digest)) {
                        m_ok = false;
                        return;
                    }
                    for (const std::uint32_t* id = digest.idsBegin; id != digest.idsEnd; ++id)
                        if (m_last[*id] != position) {
                            m_last[*id] = position;
                            visit(*id, position);
                        }
                });
        };
        forEachHeld([&](std::uint32_t id, std::uint32_t) { m_holders.count(id); });
        if (!m_ok || !m_holders.layOut()) {
            m_ok = false;
            return;
        }
        for (std::uint32_t id = 0; id < count; ++id)
            m_last[id] = kNone;
        forEachHeld([&](std::uint32_t id, std::uint32_t position) { m_holders.add(id, position); });
        if (!wantSoleMarkers || !m_ok)
            return;
        for (std::uint32_t position = 0; position < std::uint32_t(components.size()); ++position) {
            const Marker* sole = nullptr;
            bool first = true;
            components[position]->forEachMarkerList([&](const TELMUR_MarkerLists::List& list) {
                TELMUR_MarkerLists::ListDigests::Digest digest;
                if (!m_ok || !digestOf(*components[position], list, digest)) {
                    m_ok = false;
                    return;
                }
                if (digest.empty)
                    return;
                if (first)
                    sole = digest.sole;
                else if (digest.sole != sole)
                    sole = nullptr;
                first = false;
            });
            m_soleMarker[position] = sole;
        }
    }

    ACL_FlatHashMap<MarkerId> m_ids;        // the joint markers, numbered in order of first listing
    ACL_RangeIndex m_holders;               // per id, the positions of the components holding it
    ACL_Buffer<std::uint32_t> m_last;       // per id, the last component counted
    ACL_Buffer<const Marker*> m_soleMarker; // per component
    bool m_ok = false;
};

bool holds(const std::uint32_t* begin, const std::uint32_t* end, std::uint32_t position) {
    return std::binary_search(begin, end, position);
}

// Indexed: the walk's result without the walk. The walk sets A at each component holding m0
// and B at each other one holding m1, and stops where both are first set: at the larger of the
// first position holding m0 and the first holding m1 but not m0. A and B are the last of each
// kind up to there.
bool examineEndsIndexed(const TELMUR_MechanismConstraint& joint, const Components& components,
                        const MarkerIndex& index, Candidates& out, bool& lost) {
    const Marker* m0 = joint.getMarker(0);
    const Marker* m1 = joint.getMarker(1);
    if (m0 == m1)
        return false;
    const std::span<const std::uint32_t> holders0 = index.holders(m0);
    const std::span<const std::uint32_t> holders1 = index.holders(m1);
    const std::uint32_t* begin0 = holders0.data();
    const std::uint32_t* end0 = begin0 + holders0.size();
    const std::uint32_t* begin1 = holders1.data();
    const std::uint32_t* end1 = begin1 + holders1.size();
    if (begin0 == end0)
        return false;
    const std::uint32_t* first1 = begin1;
    while (first1 != end1 && holds(begin0, end0, *first1))
        ++first1;
    if (first1 == end1)
        return false;
    const std::uint32_t stop = std::max(*begin0, *first1);
    const std::uint32_t a = *(std::upper_bound(begin0, end0, stop) - 1);
    const std::uint32_t* last1 = std::upper_bound(first1, end1, stop) - 1;
    while (holds(begin0, end0, *last1))
        --last1;
    const std::uint32_t b = *last1;
    const bool exitsAEmpty = index.soleMarker(a) == m0;
    const bool exitsBEmpty = index.soleMarker(b) == m1;
    if (exitsAEmpty != exitsBEmpty)
        keep(out, {nullptr, components[exitsAEmpty ? a : b]}, lost);
    return true;
}

// False when the index could not be built (nothing was appended then); sets lost when a
// candidate could not be kept for want of memory.
bool findIndexed(const Constraints& constraints, const Components& components, Candidates& out,
                 bool& lost) {
    bool validExists = false, fixedExists = false;
    for (const TELMUR_MechanismConstraint* constraint : constraints) {
        if (!constraint->isValidSupportedJoint())
            continue;
        validExists = true;
        fixedExists = fixedExists || isFixed(*constraint);
    }
    if (!validExists)
        return true;
    // With fixed joints only their markers matter; without, both markers of every joint.
    ACL_PointerVector<const Marker> markers;
    int wanted = 0;
    for (const TELMUR_MechanismConstraint* constraint : constraints) {
        if (!constraint->isValidSupportedJoint())
            continue;
        if (fixedExists) {
            if (isFixed(*constraint)) {
                markers.push_back(constraint->getMarker(0));
                ++wanted;
            }
        } else {
            markers.push_back(constraint->getMarker(0));
            markers.push_back(constraint->getMarker(1));
            wanted += 2;
        }
    }
    if (markers.size() != wanted)
        return false; // memory ran out
    const MarkerIndex index(markers, components, !fixedExists);
    if (!index.ok())
        return false;
    if (fixedExists) {
        for (const TELMUR_MechanismConstraint* constraint : constraints) {
            if (!constraint->isValidSupportedJoint() || !isFixed(*constraint))
                continue;
            for (const std::uint32_t p : index.holders(constraint->getMarker(0)))
                keep(out, {constraint, components[p]}, lost);
        }
        return true;
    }
    for (const TELMUR_MechanismConstraint* constraint : constraints)
        if (constraint->isValidSupportedJoint() &&
            !examineEndsIndexed(*constraint, components, index, out, lost))
            break;
    return true;
}

} // namespace

bool find(const Constraints& constraints, const Components& components, Candidates& out,
          Lookup lookup) {
    bool lost = false;
    if (lookup == Lookup::Indexed && findIndexed(constraints, components, out, lost))
        return !lost;
    return findScanning(constraints, components, out);
}

} // namespace TELMUR_RootCandidates
