// The identity map: entries in registration order, indexed by an open-addressing table with
// linear probing keyed by element address.
#include <telmur/Model.h>

#include <Halvoran/BaseDLL.h>

#include <cstring>

namespace {

// Slots are kept at most three quarters full.
constexpr std::uint32_t kFirstSlotCount = 16;
constexpr std::uint32_t kFirstEntryCapacity = 16;

bool tooFull(std::uint32_t keys, std::uint32_t slots) noexcept {
    return std::uint64_t(keys) * 4 > std::uint64_t(slots) * 3;
}

} // namespace

TELMUR_IdentityMap::~TELMUR_IdentityMap() {
    release();
}

void TELMUR_IdentityMap::release() noexcept {
    BaseDLL::FastFree(m_entries);
    BaseDLL::FastFree(m_slots);
    m_entries = nullptr;
    m_slots = nullptr;
    m_entryCount = m_entryCapacity = m_live = 0;
    m_slotCount = m_keys = 0;
    m_shift = 64;
}

std::uint32_t TELMUR_IdentityMap::homeOf(const telmur60::IdObject* key) const noexcept {
    // The SDK keeps its elements in an arena in document order, and wrappers are made, looked
    // up and deleted mostly in that order. So the home slot keeps the neighbourhood of an
    // address: its 4 KB page is spread over the table by Fibonacci hashing, and its place in
    // the page (in 16-byte steps) is added to that, so neighbouring elements get neighbouring
    // slots and a walk through the document stays within few cache lines of the table.
    const std::uint64_t address = reinterpret_cast<std::uintptr_t>(key);
    const std::uint64_t page = address >> 12;
    const auto place = static_cast<std::uint32_t>((address >> 4) & 0xFF);
    const auto spread = static_cast<std::uint32_t>((page * 0x9E3779B97F4A7C15ull) >> m_shift);
    return (spread + place) & (m_slotCount - 1);
}

TELMUR_IdentityMap::Slot*
TELMUR_IdentityMap::findSlot(const telmur60::IdObject* key) const noexcept {
    if (m_keys == 0 || !key)
        return nullptr;
    const std::uint32_t mask = m_slotCount - 1;
    for (std::uint32_t i = homeOf(key);; i = (i + 1) & mask) {
        Slot& slot = m_slots[i];
        if (slot.key == key)
            return &slot;
        if (!slot.key)
            return nullptr;
    }
}

void TELMUR_IdentityMap::link(std::uint32_t index) noexcept {
    Entry& entry = m_entries[index];
    entry.next = kNone;
    const std::uint32_t mask = m_slotCount - 1;
    for (std::uint32_t i = homeOf(entry.key);; i = (i + 1) & mask) {
        Slot& slot = m_slots[i];
        if (slot.key == entry.key) {
            m_entries[slot.tail].next = index;
            slot.tail = index;
            return;
        }
        if (!slot.key) {
            slot = Slot{entry.key, entry.value, index, index};
            ++m_keys;
            return;
        }
    }
}

void TELMUR_IdentityMap::eraseSlot(Slot* slot) noexcept {
    // Backward-shift deletion: later slots of the probe run move up into the hole when their
    // home lies at or before it, so no lookup ever stops early.
    const std::uint32_t mask = m_slotCount - 1;
    std::uint32_t hole = static_cast<std::uint32_t>(slot - m_slots);
    for (std::uint32_t j = (hole + 1) & mask; m_slots[j].key; j = (j + 1) & mask) {
        const std::uint32_t home = homeOf(m_slots[j].key);
        const bool homeAfterHole =
            hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (homeAfterHole)
            continue;
        m_slots[hole] = m_slots[j];
        hole = j;
    }
    m_slots[hole].key = nullptr;
    --m_keys;
}

bool TELMUR_IdentityMap::reserveEntry() noexcept {
    if (m_entryCount < m_entryCapacity)
        return true;
    const std::uint64_t grown =
        m_entryCapacity ? std::uint64_t(m_entryCapacity) * 2 : kFirstEntryCapacity;
    if (grown >= kNone)
        return false;
    void* entries = BaseDLL::FastRealloc(m_entries, std::size_t(grown) * sizeof(Entry));
    if (!entries)
        return false;
    m_entries = static_cast<Entry*>(entries);
    m_entryCapacity = static_cast<std::uint32_t>(grown);
    return true;
}

bool TELMUR_IdentityMap::reserveSlot() noexcept {
    if (m_slotCount && !tooFull(m_keys + 1, m_slotCount))
        return true;
    const std::uint64_t grown = m_slotCount ? std::uint64_t(m_slotCount) * 2 : kFirstSlotCount;
    if (grown > (std::uint64_t(1) << 31))
        return false;
    return rebuildSlots(static_cast<std::uint32_t>(grown));
}

bool TELMUR_IdentityMap::rebuildSlots(std::uint32_t n) noexcept {
    auto* slots = static_cast<Slot*>(BaseDLL::FastMalloc(std::size_t(n) * sizeof(Slot)));
    if (!slots)
        return false;
    std::memset(static_cast<void*>(slots), 0, std::size_t(n) * sizeof(Slot));
    BaseDLL::FastFree(m_slots);
    m_slots = slots;
    m_slotCount = n;
    m_keys = 0;
    m_shift = 64;
    for (std::uint32_t k = n; k > 1; k >>= 1)
        --m_shift;
    // Linking the entries in array order rebuilds every chain in registration order.
    for (std::uint32_t i = 0; i < m_entryCount; ++i)
        if (m_entries[i].value)
            link(i);
    return true;
}

void TELMUR_IdentityMap::compactIfSparse() noexcept {
    if (m_walks)
        return;
    if (m_live == 0) {
        release();
        return;
    }
    if (m_entryCount - m_live <= m_live)
        return;
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < m_entryCount; ++i)
        if (m_entries[i].value)
            m_entries[kept++] = m_entries[i];
    m_entryCount = kept;
    // The entries moved, so the chains are rebuilt, in slots sized for what is left (when that
    // allocation fails, the old slots are cleared and reused).
    std::uint32_t n = kFirstSlotCount;
    while (tooFull(m_live + 1, n))
        n *= 2;
    if (n < m_slotCount && rebuildSlots(n))
        return;
    std::memset(static_cast<void*>(m_slots), 0, std::size_t(m_slotCount) * sizeof(Slot));
    m_keys = 0;
    for (std::uint32_t i = 0; i < m_entryCount; ++i)
        link(i);
}

bool TELMUR_IdentityMap::insert(const telmur60::IdObject* key,
                                TELMURWrapper_IdObject* value) noexcept {
    if (!key || !value)
        return false;
    compactIfSparse();
    // Room for a new key is made even when key has a slot already, so that one probe (in
    // link) places the entry either way.
    if (!reserveEntry() || !reserveSlot())
        return false;
    const std::uint32_t index = m_entryCount++;
    m_entries[index] = Entry{key, value, kNone};
    link(index);
    ++m_live;
    return true;
}

TELMURWrapper_IdObject* TELMUR_IdentityMap::lookup(const telmur60::IdObject* key) const noexcept {
    const Slot* slot = findSlot(key);
    return slot ? slot->first : nullptr;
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
        if (entry.next == kNone) {
            eraseSlot(slot);
        } else {
            slot->head = entry.next;
            slot->first = m_entries[entry.next].value;
        }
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
