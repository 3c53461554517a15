// The identity map of the identified wrappers: from SDK element to its wrappers, in the order
// they registered. Private to the library: the installed Model.h names the type only.
#pragma once

#include <telmur/Containers.h>

#include <cstdint>

namespace telmur60 {
class IdObject;
}
class TELMURWrapper_IdObject;

// The identity map: from SDK element to its identified wrappers, one entry per registered
// wrapper. Several wrappers of one element keep the order in which they registered, and
// lookups answer the first of them still registered. The entries are kept in one array in
// registration order (which is also the order of forEach). An element of a loaded file finds
// its chain of entries by its number in the file, in an array of slots per file (the SDK
// numbers a file's objects densely, in document order); an element that was not loaded, by its
// address in an open-addressing table. Registration, lookup and removal take constant time
// however many wrappers there are. All memory comes from the host allocator; when it runs out,
// insert answers false and the map is unchanged.
class TELMUR_IdentityMap {
public:
    constexpr TELMUR_IdentityMap() noexcept = default;
    TELMUR_IdentityMap(const TELMUR_IdentityMap&) = delete;
    TELMUR_IdentityMap& operator=(const TELMUR_IdentityMap&) = delete;
    ~TELMUR_IdentityMap();

    // Appends (key, value) after every entry registered before, key being value's element;
    // false when memory ran out.
    bool insert(const telmur60::IdObject* key, TELMURWrapper_IdObject* value) noexcept;
    // The value of the first registered entry of key still in the map, or null.
    TELMURWrapper_IdObject* lookup(const telmur60::IdObject* key) const noexcept;
    // Removes the entry (key, value); the other entries of key keep their order.
    bool remove(const telmur60::IdObject* key, TELMURWrapper_IdObject* value) noexcept;
    // Number of entries.
    unsigned count() const noexcept { return m_live; }
    // Calls f(value) for every entry in registration order. Entries added meanwhile are
    // visited too; an entry removed before its turn is skipped.
    template <class F> void forEach(F&& f);
    // The same walk, stopped after the first call of f that answers false.
    template <class F> void forEachWhile(F&& f);

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    // The key of an entry is its wrapper's element, read from the wrapper when the entries
    // are filed again: an entry holds only what the map cannot find elsewhere.
    struct Entry {
        TELMURWrapper_IdObject* value; // null once removed
        std::uint32_t next;            // the next entry of the same key, or kNone
    };
    // One per key: the key's chain of entries. In the table, the key itself is the hash the
    // slot is filed under (its address), so the slot does not hold it again; a key whose last
    // entry was removed keeps its slot, with an empty chain, until the slots are filed again:
    // taking a slot out of the table moves those after it in its run back, and the runs of
    // addresses that neighbour each other are long.
    struct Slot {
        std::uint32_t head; // first and last entry of the key's chain; kNone when it is empty
        std::uint32_t tail;
    };
    // The slots of one loaded file's elements, by number; freed with the file's last entry.
    struct FileSlots {
        const void* file;
        Slot* slots; // count of them, from the host allocator
        std::uint32_t count;
        std::uint32_t entries; // the file's entries in m_entries that are not removed
    };

    // The slot of key, or null.
    Slot* findSlot(const telmur60::IdObject* key) const noexcept;
    // The slots of the file, or null.
    FileSlots* findFile(const void* file) const noexcept;
    // The same, added (every chain empty) when missing; null when memory ran out.
    FileSlots* addFile(const void* file, std::uint32_t count) noexcept;
    // Frees the slots of the file at index (no entry of it is left).
    void dropFile(std::uint32_t index) noexcept;
    // Places the entry at index, of key, into the key's chain (a new slot for a new key, for
    // which room must have been reserved).
    void link(std::uint32_t index, const telmur60::IdObject* key) noexcept;
    // Drops the removed entries (keeping order), and the slots of empty chains, once they
    // outnumber the live ones.
    void compactIfSparse() noexcept;
    void release() noexcept;

    ACL_ScalarVector<Entry> m_entries; // registration order, removed entries included
    // The keys that were not loaded, by address, kept at most three quarters full.
    ACL_FlatHashMap<Slot, ACL_AddressHome, 3, 4> m_index;
    // The loaded files that have entries (few: a linear search, from the last one found).
    ACL_ScalarVector<FileSlots> m_files;
    mutable std::uint32_t m_lastFile = 0; // an index into m_files
    std::uint32_t m_live = 0;
    std::uint32_t m_walks = 0; // forEach calls running: entries must not move
};

template <class F> void TELMUR_IdentityMap::forEach(F&& f) {
    forEachWhile([&f](TELMURWrapper_IdObject* value) {
        f(value);
        return true;
    });
}

template <class F> void TELMUR_IdentityMap::forEachWhile(F&& f) {
    ++m_walks;
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(m_entries.size()); ++i)
        if (TELMURWrapper_IdObject* value = m_entries[i].value)
            if (!f(value))
                break;
    --m_walks;
    compactIfSparse();
}
