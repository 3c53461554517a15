// Container library: ACL_HashTable, hash tables with a fixed number of buckets.
#pragma once

#include <telmur/Module.h>
#include <telmur/containers/ScalarVector.h>

#include <Halvoran/BaseDLL.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

// ---------------------------------------------------------------------------------------------
// Hash tables with a fixed number of buckets B. A Hash type gives `hash(key)` (the bucket is
// hash mod B) and `equal(a, b)`. Each bucket is a scalar vector; insertion appends to the end
// of its bucket and lookup answers the first entry of the bucket whose key is equal.
// ---------------------------------------------------------------------------------------------

// Pointer keys: hashed by the low 32 bits of the address, equal by address.
struct Ptr_Hash {
    template <class P> static unsigned hash(P* key) noexcept {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(key));
    }
    template <class P> static bool equal(P* a, P* b) noexcept { return a == b; }
};

// String keys compared and hashed without regard to letter case (the name cache).
struct ACL_StringNoCase_Hash {
    static unsigned hash(const ACL_String& key) noexcept { return ACL_String::hashIgnoreCase(key); }
    static bool equal(const ACL_String& a, const ACL_String& b) noexcept {
        return ACL_String::equalsIgnoreCase(a, b);
    }
};

template <class K, class V> struct ACL_HashEntry {
    K key;
    V value;
};

// With FixedAddresses = false the entries are stored in the buckets themselves and move when a
// bucket grows (K and V must be trivially copyable; a handed-out value pointer lasts until the
// next insertion or removal). With FixedAddresses = true every entry is allocated on its own
// and the buckets hold pointers to them, so a value stays at its address until it is removed
// or the table is destroyed; K and V may then be any copyable types (strings).
template <class K, class V, class Hash, unsigned B, bool FixedAddresses = false>
class ACL_HashTable {
    static_assert(B > 0, "a hash table needs at least one bucket");

public:
    using Entry = ACL_HashEntry<K, V>;
    using Slot = std::conditional_t<FixedAddresses, Entry*, Entry>;
    using Bucket = ACL_ScalarVector<Slot>;

    // All buckets empty, without buffers (usable as a constant-initialised static).
    constexpr ACL_HashTable() noexcept = default;
    ACL_HashTable(const ACL_HashTable&) = delete;
    ACL_HashTable& operator=(const ACL_HashTable&) = delete;
    // Destroys every entry and frees every bucket buffer.
    ~ACL_HashTable() { removeAll(); }

    static constexpr unsigned bucketCount() noexcept { return B; }
    // The bucket of a key: hash(key) mod B.
    static unsigned bucketOf(const K& key) noexcept { return Hash::hash(key) % B; }
    const Bucket& bucket(unsigned i) const noexcept { return m_buckets[i]; }
    static const Entry& entryOf(const Slot& slot) noexcept {
        if constexpr (FixedAddresses)
            return *slot;
        else
            return slot;
    }

    // Appends (key, value) to the end of its bucket, without looking for an equal key; answers
    // the stored value, or null when memory ran out (the table is then unchanged).
    V* insert(const K& key, const V& value) {
        Bucket& b = m_buckets[bucketOf(key)];
        if constexpr (FixedAddresses) {
            void* memory = BaseDLL::FastMalloc(sizeof(Entry));
            if (!memory)
                return nullptr;
            Entry* entry = ::new (memory) Entry{key, value};
            Entry** slot = b.push_back_allocate();
            if (!slot) {
                destroyEntry(entry);
                return nullptr;
            }
            *slot = entry;
            return &entry->value;
        } else {
            Entry* slot = b.push_back_allocate();
            if (!slot)
                return nullptr;
            *slot = Entry{key, value};
            return &slot->value;
        }
    }
    // The value of the first entry of the key's bucket whose key is equal, or null.
    V* lookup(const K& key) noexcept {
        Bucket& b = m_buckets[bucketOf(key)];
        for (Slot& slot : b)
            if (Hash::equal(entryOf(slot).key, key))
                return &mutableEntry(slot).value;
        return nullptr;
    }
    const V* lookup(const K& key) const noexcept {
        return const_cast<ACL_HashTable*>(this)->lookup(key);
    }
    // Removes the first entry with this key and value; the others keep their order.
    bool remove(const K& key, const V& value) noexcept {
        return removeFirst(key, [&](const Entry& e) { return e.value == value; });
    }
    // Removes the first entry with this key; the others keep their order.
    bool remove(const K& key) noexcept {
        return removeFirst(key, [](const Entry&) { return true; });
    }
    // Number of entries (sums the buckets).
    unsigned count() const noexcept {
        unsigned n = 0;
        for (const Bucket& b : m_buckets)
            n += static_cast<unsigned>(b.size());
        return n;
    }
    bool isEmpty() const noexcept { return count() == 0; }
    // Calls f(key, value) for every entry: bucket 0 to B - 1, each bucket from its first entry.
    // Entries added or removed by f may be seen or skipped, but never read out of bounds.
    template <class F> void forEach(F&& f) {
        for (unsigned i = 0; i < B; ++i)
            for (int j = 0; j < m_buckets[i].size(); ++j) {
                Entry& e = mutableEntry(m_buckets[i][j]);
                f(static_cast<const K&>(e.key), e.value);
            }
    }
    template <class F> void forEach(F&& f) const {
        for (unsigned i = 0; i < B; ++i)
            for (int j = 0; j < m_buckets[i].size(); ++j) {
                const Entry& e = entryOf(m_buckets[i][j]);
                f(e.key, e.value);
            }
    }
    // Destroys every entry and frees every bucket buffer.
    void removeAll() noexcept {
        for (Bucket& b : m_buckets) {
            if constexpr (FixedAddresses)
                for (Entry* entry : b)
                    destroyEntry(entry);
            b.removeAllFreeBuf();
        }
    }

private:
    static Entry& mutableEntry(Slot& slot) noexcept { return const_cast<Entry&>(entryOf(slot)); }
    static void destroyEntry(Entry* entry) noexcept {
        entry->~Entry();
        BaseDLL::FastFree(entry);
    }
    // Removes the first entry of key's bucket with an equal key that also passes `also`; a
    // bucket left empty gives its buffer back.
    template <class Also> bool removeFirst(const K& key, Also also) noexcept {
        Bucket& b = m_buckets[bucketOf(key)];
        for (int j = 0; j < b.size(); ++j) {
            const Entry& e = entryOf(b[j]);
            if (Hash::equal(e.key, key) && also(e)) {
                if constexpr (FixedAddresses)
                    destroyEntry(b[j]);
                b.remove(j);
                if (b.isEmpty())
                    b.removeAllFreeBuf();
                return true;
            }
        }
        return false;
    }

    Bucket m_buckets[B];
};

// The name cache's table: entries at fixed addresses.
template <class K, class V, class Hash, unsigned B>
using ACL_StableHashTable = ACL_HashTable<K, V, Hash, B, true>;
