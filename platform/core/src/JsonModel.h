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

// One member of an object (with its key) or one element of an array (no key).
struct JsonItem {
    JsonItem* next;
    const std::string_view* key; // null in an array
    union {
        std::int64_t integer;
        double real;
        const std::string_view* string;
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
};

} // namespace Halvoran::detail

class JsonObj : public Halvoran::detail::JsonContainer {};
class JsonArray : public Halvoran::detail::JsonContainer {};

namespace Halvoran::detail {

// The arena of one document and the texts it holds. Short texts are kept
// once per document (keys and type names repeat on every element); the table
// stops growing at a fixed size so that unique texts (ids, names) do not
// make it large.
class NodeStore {
public:
    NodeStore() : m_arena(kFirstChunk) {}
    NodeStore(const NodeStore&) = delete;
    NodeStore& operator=(const NodeStore&) = delete;

    // A copy of the text that lives as long as the store.
    const std::string_view* text(std::string_view chars);
    // A new item appended to the container.
    JsonItem* append(JsonContainer& container, const std::string_view* key, ItemKind kind);
    JsonObj* newObject();
    JsonArray* newArray();

private:
    static constexpr std::size_t kFirstChunk = 4096;
    static constexpr std::size_t kMaxSharedLength = 64;
    static constexpr std::size_t kMaxSharedTexts = 4096;

    // One slot of the table of shared texts (open addressing, linear probing,
    // a power-of-two size at most twice the number of texts it may hold).
    struct SharedSlot {
        std::size_t hash;
        const std::string_view* text; // null: empty slot
    };

    const std::string_view* copy(std::string_view chars);
    void growSharedTable();

    std::pmr::monotonic_buffer_resource m_arena;
    std::vector<SharedSlot> m_shared;
    std::size_t m_sharedCount = 0;
};

} // namespace Halvoran::detail

struct Halvoran::JsonDocument::Impl {
    detail::NodeStore store;
    JsonObj root{{&store}};
};
