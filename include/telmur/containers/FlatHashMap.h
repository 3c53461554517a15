// Container library: an open-addressing hash table over the host allocator, for the indexes of
// the loader (identity map, name cache, marker and path indexes).
#pragma once

#include <telmur/containers/Growth.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The slot a hash starts probing at, among 2^bits slots.
struct ACL_FibonacciHome {
    // The top bits of the hash times 2^64 divided by the golden ratio: every bit of the hash
    // counts, so hashes that differ only in their low bits (addresses) spread well.
    static std::uint32_t slot(std::uint64_t hash, unsigned bits) noexcept {
        return static_cast<std::uint32_t>((hash * 0x9E3779B97F4A7C15ull) >> (64 - bits));
    }
};

// The slot of an address (the hash is the address itself) that keeps the neighbourhood of
// addresses: objects allocated one after the other are often visited one after the other, so
// the address's 512-byte block is spread over the table by Fibonacci hashing and its place in
// the block (in 16-byte steps) is added to that. Neighbouring objects get neighbouring slots,
// and a walk through them stays within few cache lines of the table. The blocks are small so
// that the runs of slots they fill, which overlap where blocks land close together, stay
// short: with whole 4 KB pages, dense runs of 256 slots merged into long probe sequences.
struct ACL_AddressHome {
    static std::uint32_t slot(std::uint64_t address, unsigned bits) noexcept {
        const std::uint32_t spread = ACL_FibonacciHome::slot(address >> 9, bits);
        const auto place = static_cast<std::uint32_t>((address >> 4) & 0x1F);
        return (spread + place) & ((std::uint32_t(1) << bits) - 1);
    }
};

namespace acl_detail {

// What the tables share whatever they hold: sizes, load and memory.
struct FlatTableCore {
    // The smallest power of two above 8 whose slots hold `count` entries at a load of at most
    // loadNum / loadDen; 0 when that would exceed 2^31 slots.
    static std::uint32_t slotsFor(std::uint64_t count, unsigned loadNum, unsigned loadDen) noexcept;
    // log2 of a power of two.
    static unsigned bitsOf(std::uint32_t slots) noexcept;
    // n zero-filled slots of `size` bytes, or null when the allocator fails.
    static void* allocateZeroed(std::uint32_t n, std::size_t size) noexcept;
};

} // namespace acl_detail

// ACL_FlatHashMap<V>: values V (trivially copyable) filed under 64-bit hashes that the caller
// computes, with linear probing in a power-of-two array of slots kept at most LoadNum / LoadDen
// full. Several values may share a hash (and a key): `find` asks the caller's match for each
// value of the hash in probe order. Nothing allocates on construction; an operation that
// needs memory the allocator refuses answers null or false and leaves the table as it was.
// The table owns its slots; V is copied bitwise and never destroyed.
template <class V, class Home = ACL_FibonacciHome, unsigned LoadNum = 1, unsigned LoadDen = 2>
class ACL_FlatHashMap {
    static_assert(std::is_trivially_copyable_v<V>, "slots are moved bitwise");
    static_assert(LoadNum > 0 && LoadNum < LoadDen, "the load must stay below one");

public:
    constexpr ACL_FlatHashMap() noexcept = default;
    ACL_FlatHashMap(const ACL_FlatHashMap&) = delete;
    ACL_FlatHashMap& operator=(const ACL_FlatHashMap&) = delete;
    ~ACL_FlatHashMap() { acl_detail::releaseSlots(m_slots); }

    std::uint32_t size() const noexcept { return m_used; }
    bool isEmpty() const noexcept { return m_used == 0; }
    // The number of slots (0 or a power of two).
    std::uint32_t slotCount() const noexcept { return m_slotCount; }

    // The first value filed under the hash, in probe order, for which match(value) is true;
    // null when there is none.
    template <class Match> V* find(std::uint64_t hash, Match&& match) const noexcept {
        if (m_used == 0)
            return nullptr;
        hash = stored(hash);
        const std::uint32_t mask = m_slotCount - 1;
        for (std::uint32_t s = Home::slot(hash, m_bits);; s = (s + 1) & mask) {
            Slot& slot = m_slots[s];
            if (slot.hash == 0)
                return nullptr;
            if (slot.hash == hash && match(static_cast<const V&>(slot.value)))
                return &slot.value;
        }
    }
    // Files the value under the hash (after any values filed there before); the stored value,
    // or null when the table could not grow.
    V* insert(std::uint64_t hash, const V& value) noexcept {
        if (!reserve(std::uint64_t(m_used) + 1))
            return nullptr;
        Slot* slot = place(m_slots, Slot{stored(hash), value});
        ++m_used;
        return &slot->value;
    }
    // find and insert in one search: the first value filed under the hash for which
    // match(value) is true, with inserted false; when there is none, `value` filed under the
    // hash (after any values filed there before), with inserted true; null when the table
    // could not grow.
    template <class Match>
    V* findOrInsert(std::uint64_t hash, Match&& match, const V& value, bool& inserted) noexcept {
        inserted = false;
        if (!reserve(std::uint64_t(m_used) + 1))
            return nullptr;
        hash = stored(hash);
        const std::uint32_t mask = m_slotCount - 1;
        // The free slot that ends the search is where insert would file the value.
        for (std::uint32_t s = Home::slot(hash, m_bits);; s = (s + 1) & mask) {
            Slot& slot = m_slots[s];
            if (slot.hash == 0) {
                slot = Slot{hash, value};
                ++m_used;
                inserted = true;
                return &slot.value;
            }
            if (slot.hash == hash && match(static_cast<const V&>(slot.value)))
                return &slot.value;
        }
    }
    // Removes the value that find or insert handed out (later slots of its probe run move up,
    // so handed-out pointers to them no longer hold).
    void erase(V* value) noexcept {
        Slot* slot =
            reinterpret_cast<Slot*>(reinterpret_cast<char*>(value) - offsetof(Slot, value));
        const std::uint32_t mask = m_slotCount - 1;
        std::uint32_t hole = static_cast<std::uint32_t>(slot - m_slots);
        for (std::uint32_t j = (hole + 1) & mask; m_slots[j].hash != 0; j = (j + 1) & mask) {
            const std::uint32_t home = Home::slot(m_slots[j].hash, m_bits);
            const bool homeAfterHole =
                hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
            if (homeAfterHole)
                continue;
            m_slots[hole] = m_slots[j];
            hole = j;
        }
        m_slots[hole].hash = 0;
        --m_used;
    }
    // Room for n values in all without growing again; false when memory ran out.
    bool reserve(std::uint64_t n) noexcept {
        if (m_slotCount != 0 && n <= capacityOf(m_slotCount))
            return true;
        const std::uint32_t slots = acl_detail::FlatTableCore::slotsFor(n, LoadNum, LoadDen);
        return slots != 0 && rehash(slots);
    }
    // Empties the table and sizes it for n values (smaller or larger than before); when the
    // new slots cannot be had, the old ones are kept (emptied) if they hold n, else false.
    bool resetFor(std::uint64_t n) noexcept {
        const std::uint32_t slots = acl_detail::FlatTableCore::slotsFor(n, LoadNum, LoadDen);
        if (slots != 0 && slots != m_slotCount) {
            if (void* fresh = acl_detail::FlatTableCore::allocateZeroed(slots, sizeof(Slot))) {
                acl_detail::releaseSlots(m_slots);
                adopt(static_cast<Slot*>(fresh), slots);
                return true;
            }
        }
        if (m_slotCount == 0 || n > capacityOf(m_slotCount))
            return false;
        std::memset(static_cast<void*>(m_slots), 0, std::size_t(m_slotCount) * sizeof(Slot));
        m_used = 0;
        return true;
    }
    // Frees the slots: empty, as constructed.
    void clear() noexcept {
        acl_detail::releaseSlots(m_slots);
        m_slots = nullptr;
        m_slotCount = m_used = 0;
        m_bits = 0;
    }
    // Calls f(value) for every value, in slot order (not insertion order).
    template <class F> void forEach(F&& f) const {
        for (std::uint32_t s = 0; s < m_slotCount; ++s)
            if (m_slots[s].hash != 0)
                f(static_cast<const V&>(m_slots[s].value));
    }

private:
    struct Slot {
        std::uint64_t hash; // 0: a free slot
        V value;
    };
    // The hash as stored: 0 marks free slots, so it is filed as 1.
    static std::uint64_t stored(std::uint64_t hash) noexcept { return hash ? hash : 1; }
    static std::uint64_t capacityOf(std::uint32_t slots) noexcept {
        return std::uint64_t(slots) * LoadNum / LoadDen;
    }
    void adopt(Slot* slots, std::uint32_t count) noexcept {
        m_slots = slots;
        m_slotCount = count;
        m_bits = acl_detail::FlatTableCore::bitsOf(count);
        m_used = 0;
    }
    Slot* place(Slot* slots, const Slot& slot) const noexcept {
        const std::uint32_t mask = m_slotCount - 1;
        std::uint32_t s = Home::slot(slot.hash, m_bits);
        while (slots[s].hash != 0)
            s = (s + 1) & mask;
        slots[s] = slot;
        return &slots[s];
    }
    // Moves every value into `count` fresh slots, keeping the probe order of equal hashes.
    bool rehash(std::uint32_t count) noexcept {
        void* fresh = acl_detail::FlatTableCore::allocateZeroed(count, sizeof(Slot));
        if (!fresh)
            return false;
        Slot* old = m_slots;
        const std::uint32_t oldCount = m_slotCount;
        const std::uint32_t used = m_used;
        adopt(static_cast<Slot*>(fresh), count);
        // Walking each probe run from its start keeps values of one hash in their order: the
        // first slot after a free one starts a run.
        std::uint32_t start = 0;
        while (start < oldCount && old[start].hash != 0)
            ++start;
        for (std::uint32_t k = 0; k < oldCount; ++k) {
            const Slot& slot = old[(start + k) & (oldCount - 1)];
            if (slot.hash != 0)
                place(m_slots, slot);
        }
        m_used = used;
        acl_detail::releaseSlots(old);
        return true;
    }

    Slot* m_slots = nullptr;
    std::uint32_t m_slotCount = 0;
    std::uint32_t m_used = 0;
    unsigned m_bits = 0;
};
