// The host's JSON nodes: objects and arrays as lists of items in blocks
// owned by their document.
//
// Ownership: a JsonDocument owns one NodeStore; every node, item and text of
// the document lives in the store's blocks and is freed all at once with
// them, so nodes never move and destroying a tree of any depth needs no
// recursion.
#pragma once

#include "JsonText.h"

#include <Halvoran/HostAPI.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Halvoran::detail {

class NodeStore;
struct JsonContainer;

enum class ItemKind : std::uintptr_t { Integer, Text, Object, Array };

// One member of an object (with its key) or one element of an array (no
// key). Items of a container form a ring: the container points to its last
// item, and the last item's next is the first.
struct JsonItem {
    JsonItem* next;
    // The key (a rendered string, null in an array) with the kind in its low
    // two bits.
    std::uintptr_t keyAndKind;
    union {
        std::int64_t integer;
        const Text* text;         // a string or a real, rendered
        JsonContainer* container; // an object or an array
    };

    static constexpr std::uintptr_t kKindBits = 3;
    ItemKind kind() const { return static_cast<ItemKind>(keyAndKind & kKindBits); }
    const Text* key() const { return reinterpret_cast<const Text*>(keyAndKind & ~kKindBits); }
};

// The items of an object or an array, in the order they were added.
struct JsonContainer {
    NodeStore* store;
    JsonItem* last = nullptr;
    std::uint32_t depth = 0; // the root's is 0; capped where indentation stops growing

    const JsonItem* first() const { return last ? last->next : nullptr; }
};

} // namespace Halvoran::detail

class JsonObj : public Halvoran::detail::JsonContainer {};
class JsonArray : public Halvoran::detail::JsonContainer {};

namespace Halvoran::detail {

// The blocks of one document and the texts it holds.
//
// Texts: plain texts (ASCII, nothing to escape) of up to kMaxSharedLength
// bytes are shared through two small caches of fixed size (one slot per
// lookup, so texts crafted to collide cost no more than others, and unique
// texts do not make them grow): keys, type names and recently repeated ids
// are kept once. Reals are rendered once per distinct value through a small
// cache too.
//
// Size: the store keeps the exact size of the document's text, compact and
// indented, and refuses content that would take the counted form past the
// limit; once it has refused, it refuses everything after. A failed
// allocation is a refusal too.
class NodeStore {
public:
    NodeStore() = default;
    ~NodeStore();
    NodeStore(const NodeStore&) = delete;
    NodeStore& operator=(const NodeStore&) = delete;

    // The text rendered as a JSON string, living as long as the store; null
    // when it cannot be allocated.
    const Text* string(const char* chars);
    // The real rendered, living as long as the store; null when it cannot
    // be allocated.
    const Text* real(double value);

    // A new item appended to the container, its value written in valueSize
    // bytes; null, and nothing added, when the document refuses it.
    JsonItem* append(JsonContainer& container, const Text* key, ItemKind kind,
                     std::uint64_t valueSize);
    // A new empty object or array appended to the container; null when the
    // document refuses it.
    JsonContainer* appendContainer(JsonContainer& container, const Text* key, ItemKind kind);

    void setLimit(std::uint64_t bytes, bool indented);
    bool refused() const { return m_refused; }
    // Marks the document as over its limit for good (its writer found the
    // form it was asked for too large).
    void refuse() const { m_refused = true; }
    std::uint64_t limit() const { return m_limit; }
    std::uint64_t size(bool indented) const { return indented ? m_indentedSize : m_compactSize; }
    // True when a refusal came from a failed allocation rather than the limit.
    bool failed() const { return m_failed; }

private:
    static constexpr std::size_t kMaxSharedLength = 128;
    // Block sizes, their header included: from 4 KB, doubling up to 2 MB.
    static constexpr std::size_t kFirstBlock = 4096;
    static constexpr std::size_t kLargestBlock = 2 << 20;
    static constexpr std::size_t kRealCacheSize = 256;
    static constexpr std::size_t kCacheSize = 4096;

    // A block of memory; the rest of it follows this header.
    struct Block {
        Block* previous;
        std::size_t size;
    };

    // Memory for size bytes (rounded up to a multiple of 8), 8-aligned; null
    // when it cannot be allocated.
    void* allocate(std::size_t size) {
        size = (size + 7) & ~std::size_t{7};
        if (static_cast<std::size_t>(m_end - m_next) >= size) {
            void* memory = m_next;
            m_next += size;
            return memory;
        }
        return allocateSlow(size);
    }
    void* allocateSlow(std::size_t size);
    // A text of the given bytes; null when it cannot be allocated.
    const Text* newText(std::string_view bytes);
    // Counts an item in the container: false, and nothing counted, when it
    // would take the document past its limit.
    bool admit(const JsonContainer& container, const Text* key, std::uint64_t valueSize);
    // Refuses everything from now on because memory ran out.
    void fail() {
        m_failed = true;
        m_refused = true;
    }

    Block* m_block = nullptr;
    char* m_next = nullptr;
    char* m_end = nullptr;
    std::size_t m_nextBlockSize = kFirstBlock;

    // Two caches of shared texts, each slot holding the text last given for
    // it. By the address of the characters: the library writes its keys and
    // type names from the same strings again and again, so most texts are
    // found there without being read more than once; a hit is taken only
    // when the characters are still the same. By a hash of the characters:
    // ids that references repeat.
    struct AddressSlot {
        const char* chars;
        const Text* text;
    };
    struct HashSlot {
        std::uint64_t hash;
        const Text* text; // null: empty slot
    };
    std::unique_ptr<AddressSlot[]> m_byAddress;
    std::unique_ptr<HashSlot[]> m_byHash;
    bool makeCaches();

    struct RealSlot {
        std::uint64_t bits;
        const Text* text; // null: empty slot
    };
    RealSlot m_reals[kRealCacheSize] = {};

    std::string m_scratch; // a text being rendered

    // The root object alone: "{}".
    std::uint64_t m_compactSize = 2;
    std::uint64_t m_indentedSize = 2;
    std::uint64_t m_limit = 0; // 0: none
    bool m_limitIndented = false;
    mutable bool m_refused = false;
    bool m_failed = false;
};

} // namespace Halvoran::detail

struct Halvoran::JsonDocument::Impl {
    detail::NodeStore store;
    JsonObj root{{&store}};
};
