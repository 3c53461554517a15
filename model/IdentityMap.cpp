// The identity map: entries in registration order, one chain of entries per element, the
// chains' heads in a flat hash map keyed by element address.
#include "model/IdentityMap.h"

#include <telmur/Model.h>

#include <telmur60.h>

namespace {

// The key's address is its hash, and the table keeps it as it is (it is never 0 or 1, the one
// value the table files differently): equal hashes are equal keys, so a slot need not hold its
// key.
std::uint64_t hashOf(const telmur60::IdObject* key) noexcept {
    // ACL_AddressHome files an address near its neighbours: the SDK keeps its elements in an
    // arena in document order, and wrappers are made, looked up and deleted mostly in that
    // order.
    static_assert(alignof(telmur60::IdObject) > 1);
    return reinterpret_cast<std::uintptr_t>(key);
}

} // namespace

TELMUR_IdentityMap::~TELMUR_IdentityMap() = default;

void TELMUR_IdentityMap::release() noexcept {
    m_entries.removeAllFreeBuf();
    m_index.clear();
    m_live = 0;
}

TELMUR_IdentityMap::Slot*
TELMUR_IdentityMap::findSlot(const telmur60::IdObject* key) const noexcept {
    if (!key)
        return nullptr;
    return m_index.find(hashOf(key), [](const Slot&) { return true; });
}

void TELMUR_IdentityMap::link(std::uint32_t index, const telmur60::IdObject* key) noexcept {
    Entry& entry = m_entries[index];
    entry.next = kNone;
    bool inserted = false;
    Slot* slot = m_index.findOrInsert(
        hashOf(key), [](const Slot&) { return true; }, Slot{index, index}, inserted);
    if (slot && !inserted) {
        if (slot->head == kNone)
            slot->head = index;
        else
            m_entries[slot->tail].next = index;
        slot->tail = index;
    }
}

void TELMUR_IdentityMap::compactIfSparse() noexcept {
    if (m_walks)
        return;
    if (m_live == 0) {
        release();
        return;
    }
    const auto count = static_cast<std::uint32_t>(m_entries.size());
    if (count - m_live <= m_live)
        return;
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        if (m_entries[i].value)
            m_entries[kept++] = m_entries[i];
    m_entries.resizeShrinkFast(kept);
    // The entries moved, so the chains are linked again, into slots sized for the keys the
    // index held (those of empty chains included, so the old slots serve when no new ones can
    // be had: this cannot fail); empty chains get no slot.
    m_index.resetFor(m_index.size());
    for (std::uint32_t i = 0; i < kept; ++i)
        link(i, &m_entries[i].value->getTELMURIdObject());
}

bool TELMUR_IdentityMap::insert(const telmur60::IdObject* key,
                                TELMURWrapper_IdObject* value) noexcept {
    if (!key || !value)
        return false;
    compactIfSparse();
    // Room for a new key is made even when key has a slot already, so that link cannot fail.
    const auto index = static_cast<std::uint32_t>(m_entries.size());
    if (index >= kNone / 2 || !m_index.reserve(std::uint64_t(m_index.size()) + 1))
        return false;
    // Doubling, as a registry of every wrapper grows to many entries.
    if (m_entries.capacity() == index)
        m_entries.reserve(index < 8 ? 16 : 2 * index);
    Entry* entry = m_entries.push_back_allocate();
    if (!entry)
        return false;
    *entry = Entry{value, kNone};
    link(index, key);
    ++m_live;
    return true;
}

TELMURWrapper_IdObject* TELMUR_IdentityMap::lookup(const telmur60::IdObject* key) const noexcept {
    const Slot* slot = findSlot(key);
    return slot && slot->head != kNone ? m_entries[slot->head].value : nullptr;
}

bool TELMUR_IdentityMap::remove(const telmur60::IdObject* key,
                                TELMURWrapper_IdObject* value) noexcept {
    Slot* slot = findSlot(key);
    if (!slot || !value)
        return false;
    std::uint32_t previous = kNone;
    std::uint32_t index = slot->head;
    while (index != kNone && m_entries[index].value != value) {
        previous = index;
        index = m_entries[index].next;
    }
    if (index == kNone)
        return false;
    Entry& entry = m_entries[index];
    if (previous == kNone) {
        // An emptied chain keeps its slot (see Slot).
        slot->head = entry.next;
        if (entry.next == kNone)
            slot->tail = kNone;
    } else {
        m_entries[previous].next = entry.next;
        if (slot->tail == index)
            slot->tail = previous;
    }
    entry.value = nullptr;
    entry.next = kNone;
    // Removed entries are dropped by the next insertion or walk (or all at once when the last
    // entry goes), not here: deleting a document removes its wrappers one after the other.
    if (--m_live == 0 && !m_walks)
        release();
    return true;
}
