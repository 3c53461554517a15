// The host's JSON nodes: objects and arrays as lists of items in an arena
// owned by their document.
//
// Ownership: a JsonDocument owns one NodeStore; every node, item and text of
// the document lives in the store's arena and is freed all at once with it,
// so nodes never move and destroying a tree of any depth needs no recursion.
#pragma once

#include <Halvoran/HostAPI.h>

#include <cstdint>
#include <memory_resource>
#include <string_view>
#include <vector>

namespace Halvoran::detail {

class NodeStore;

enum class ItemKind : std::uint8_t { Integer, Real, String, Object, Array };

// A text held by the document, with the size it takes when written as a
// JSON string.
struct StoredText {
    std::string_view chars;
    std::uint64_t jsonSize;
};

// One member of an object (with its key) or one element of an array (no key).
struct JsonItem {
    JsonItem* next;
    const StoredText* key; // null in an array
    union {
        std::int64_t integer;
        double real;
        const StoredText* string;
        JsonObj* object;
        JsonArray* array;
    };
    ItemKind kind;
};

// The items of an object or an array, in the order they were added.
struct JsonContainer {
    NodeStore* store;
    JsonItem* first = nullptr;
    JsonItem* last = nullptr;
    std::uint32_t depth = 0; // the root's; capped where indentation stops growing
};

} // namespace Halvoran::detail

class JsonObj : public Halvoran::detail::JsonContainer {};
class JsonArray : public Halvoran::detail::JsonContainer {};

namespace Halvoran::detail {

// The arena of one document and the texts it holds. Short texts are kept
// once per document (keys and type names repeat on every element); the table
// stops growing at a fixed size so that unique texts (ids, names) do not
// make it large.
//
// The store also keeps the exact size of the document's text, compact and
// indented, and refuses content that would take the counted form past the
// limit; once it has refused, it refuses everything after.
class NodeStore {
public:
    NodeStore() : m_arena(kFirstChunk) {}
    NodeStore(const NodeStore&) = delete;
    NodeStore& operator=(const NodeStore&) = delete;

    // A copy of the text that lives as long as the store.
    const StoredText* text(std::string_view chars);
    // A new item appended to the container, its value written in valueSize
    // bytes; null, and nothing added, when it would take the document past
    // its limit.
    JsonItem* append(JsonContainer& container, const StoredText* key, ItemKind kind,
                     std::uint64_t valueSize);
    JsonObj* newObject(const JsonContainer& parent);
    JsonArray* newArray(const JsonContainer& parent);

    void setLimit(std::uint64_t bytes, bool indented);
    bool refused() const { return m_refused; }
    // Marks the document as over its limit for good (its writer found the
    // form it was asked for too large).
    void refuse() const { m_refused = true; }
    std::uint64_t limit() const { return m_limit; }
    std::uint64_t size(bool indented) const { return indented ? m_indentedSize : m_compactSize; }

private:
    static constexpr std::size_t kFirstChunk = 4096;
    static constexpr std::size_t kMaxSharedLength = 64;
    static constexpr std::size_t kMaxSharedTexts = 4096;

    // One slot of the table of shared texts (open addressing, linear probing,
    // a power-of-two size at most twice the number of texts it may hold).
    struct SharedSlot {
        std::size_t hash;
        const StoredText* text; // null: empty slot
    };

    const StoredText* copy(std::string_view chars);
    void growSharedTable();
    // Counts an item in the container: false, and nothing counted, when it
    // would take the document past its limit.
    bool admit(const JsonContainer& container, const StoredText* key, std::uint64_t valueSize);

    std::pmr::monotonic_buffer_resource m_arena;
    std::vector<SharedSlot> m_shared;
    std::size_t m_sharedCount = 0;
    // The root object alone: "{}".
    std::uint64_t m_compactSize = 2;
    std::uint64_t m_indentedSize = 2;
    std::uint64_t m_limit = 0; // 0: none
    bool m_limitIndented = false;
    mutable bool m_refused = false;
};

} // namespace Halvoran::detail

struct Halvoran::JsonDocument::Impl {
    detail::NodeStore store;
    JsonObj root{{&store}};
};
