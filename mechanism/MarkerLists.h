// Marker lists shared by components and their part definition elements.
#pragma once

#include <telmur/Containers.h>
#include <telmur/containers/FlatHashMap.h>
#include <telmur/mechanism/Definition.h>

#include <cstdint>

class TELMURWrapper_Marker;

namespace TELMUR_MarkerLists {

using List = ACL_PointerVector<TELMURWrapper_Marker>;

// True when the list holds the marker (pointer comparison).
inline bool contains(const List& markers, const TELMURWrapper_Marker* marker) {
    return markers.find(const_cast<TELMURWrapper_Marker*>(marker)) >= 0;
}
inline bool contains(const TELMUR_PartMarkers& markers, const TELMURWrapper_Marker* marker) {
    return (markers.instanceList() && contains(*markers.instanceList(), marker)) ||
           (markers.viewList() && contains(*markers.viewList(), marker));
}

// Removes `except` from out's slots from `first` on, walking from the end (a marker moved into
// a freed slot has been looked at already).
inline void removeFrom(List& out, int first, const TELMURWrapper_Marker* except) {
    for (int i = out.size() - 1; i >= first; --i)
        if (out[i] == except)
            out.removeFast(i);
}

// Appends the list to out, then removes `except` from the appended group.
inline void appendAllExcept(const List& markers, const TELMURWrapper_Marker* except, List& out) {
    const int first = out.size();
    out.addAll(markers);
    removeFrom(out, first, except);
}

// The same for a part's markers: both of its lists form one group.
inline void appendAllExcept(const TELMUR_PartMarkers& markers, const TELMURWrapper_Marker* except,
                            List& out) {
    const int first = out.size();
    const std::uint64_t needed = std::uint64_t(first) + static_cast<unsigned>(markers.size());
    if (needed > UINT32_MAX)
        return;
    out.reserve(static_cast<unsigned>(needed));
    if (out.capacity() < needed)
        return;
    if (markers.instanceList())
        out.addAll(*markers.instanceList());
    if (markers.viewList())
        out.addAll(*markers.viewList());
    removeFrom(out, first, except);
}

// What the indexes of the analysis need to know of a marker list, worked out once per distinct
// list: components that place one mechanism instance share its lists, so they then cost what
// their own markers cost, not the instance's markers again each.
class ListDigests {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    struct Digest {
        const std::uint32_t* idsBegin; // the ids of the list's markers that have one, in order
        const std::uint32_t* idsEnd;
        const std::uint32_t* positions;   // the index in the list of each (if kept, else null)
        const TELMURWrapper_Marker* sole; // the one marker when the list holds only it
        bool empty;                       // the list holds no marker
    };

    // With positions: the digests also give the index of each marker with an id.
    explicit ListDigests(bool positions = false) noexcept : m_keepPositions(positions) {}
    // Digests of lists that are each looked at by one owner only (a component's own markers):
    // worked out afresh at each call and never filed, so that no table is built for lists that
    // are never shared.
    static ListDigests unfiled() noexcept { return ListDigests(false, false); }
    ListDigests(const ListDigests&) = delete;
    ListDigests& operator=(const ListDigests&) = delete;

    // The digest of the list, with ids from idOf(marker) (kNone for markers without one); false
    // when memory ran out. Pointers of a digest last until the next call.
    template <class IdOf> bool digest(const List& list, IdOf&& idOf, Digest& out) {
        const std::uint64_t hash = reinterpret_cast<std::uintptr_t>(&list);
        const Entry* entry = nullptr;
        Entry once;
        if (m_filed) {
            entry = m_entries.find(hash, [&](const Entry& e) { return e.list == &list; });
        } else {
            m_ids.removeAll();
            m_positions.removeAll();
        }
        if (!entry) {
            Entry fresh{&list, static_cast<std::uint32_t>(m_ids.size()), 0, nullptr, true};
            bool distinct = false;
            std::uint32_t position = 0;
            for (const TELMURWrapper_Marker* marker : list) {
                if (fresh.empty)
                    fresh.sole = marker;
                else if (marker != fresh.sole)
                    distinct = true;
                fresh.empty = false;
                const std::uint32_t id = idOf(marker);
                if (id == kNone) {
                    ++position;
                    continue;
                }
                std::uint32_t* slot = m_ids.push_back_allocate();
                if (!slot)
                    return false;
                *slot = id;
                if (m_keepPositions) {
                    std::uint32_t* at = m_positions.push_back_allocate();
                    if (!at) {
                        m_ids.removeLast();
                        return false;
                    }
                    *at = position;
                }
                ++position;
            }
            if (distinct)
                fresh.sole = nullptr;
            fresh.end = static_cast<std::uint32_t>(m_ids.size());
            if (m_filed) {
                entry = m_entries.insert(hash, fresh);
                if (!entry)
                    return false;
            } else {
                once = fresh;
                entry = &once;
            }
        }
        out = Digest{m_ids.begin() + entry->begin, m_ids.begin() + entry->end,
                     m_keepPositions ? m_positions.begin() + entry->begin : nullptr, entry->sole,
                     entry->empty};
        return true;
    }

private:
    struct Entry {
        const List* list;
        std::uint32_t begin; // its ids in m_ids
        std::uint32_t end;
        const TELMURWrapper_Marker* sole;
        bool empty;
    };
    ListDigests(bool positions, bool filed) noexcept : m_keepPositions(positions), m_filed(filed) {}

    ACL_FlatHashMap<Entry> m_entries;
    ACL_ScalarVector<std::uint32_t> m_ids;
    ACL_ScalarVector<std::uint32_t> m_positions; // in step with m_ids when kept
    bool m_keepPositions;
    bool m_filed = true; // false: each digest is worked out afresh (m_entries stays empty)
};

} // namespace TELMUR_MarkerLists
