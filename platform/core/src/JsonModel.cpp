// Building the host's JSON documents: every write adds exactly one member or
// element at the end of its container and copies the texts it is given,
// rendered as the writer will write them.
#include "JsonModel.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>

namespace Halvoran::detail {

NodeStore::~NodeStore() {
    for (Block* block = m_block; block;) {
        Block* previous = block->previous;
        std::free(block);
        block = previous;
    }
}

void* NodeStore::allocateSlow(std::size_t size) {
    constexpr std::size_t kHeader = (sizeof(Block) + 15) & ~std::size_t{15};
    // A large request gets a block of its own behind the current one, so that
    // the room left in the current block is not lost.
    const bool own = size > kLargestBlock / 4;
    if (size > SIZE_MAX - kHeader)
        return nullptr;
    const std::size_t total = own ? kHeader + size : std::max(kHeader + size, m_nextBlockSize);
    Block* block = nullptr;
    if (total == kLargestBlock) {
        // Blocks of the largest size are aligned so that the system can back
        // each with one huge page: a large document then takes one page
        // fault per 2 MB instead of one per 4 KB.
        block = static_cast<Block*>(std::aligned_alloc(kLargestBlock, kLargestBlock));
#ifdef MADV_HUGEPAGE
        if (block)
            ::madvise(block, kLargestBlock, MADV_HUGEPAGE);
#endif
    } else {
        block = static_cast<Block*>(std::malloc(total));
    }
    if (!block)
        return nullptr;
    const std::size_t room = total - kHeader;
    block->size = room;
    char* memory = reinterpret_cast<char*>(block) + kHeader;
    if (own && m_block) {
        block->previous = m_block->previous;
        m_block->previous = block;
        return memory;
    }
    block->previous = m_block;
    m_block = block;
    m_next = memory + size;
    m_end = memory + room;
    if (!own)
        m_nextBlockSize = std::min(m_nextBlockSize * 2, kLargestBlock);
    return memory;
}

const Text* NodeStore::newText(std::string_view bytes) {
    if (bytes.size() > SIZE_MAX - sizeof(Text) - 8)
        return nullptr;
    auto* text = static_cast<Text*>(allocate(sizeof(Text) + bytes.size()));
    if (!text)
        return nullptr;
    text->size = bytes.size();
    std::memcpy(text->bytes(), bytes.data(), bytes.size());
    return text;
}

bool NodeStore::makeCaches() {
    m_byAddress.reset(new (std::nothrow) AddressSlot[kCacheSize]());
    m_byHash.reset(new (std::nothrow) HashSlot[kCacheSize]());
    return m_byAddress && m_byHash;
}

namespace {

// The slot of a cache of kCacheSize slots for a hash.
constexpr std::size_t slotOf(std::uint64_t hash) {
    return static_cast<std::size_t>(hash >> (64 - 12));
}

// True when the characters are the bytes of the shared text without its
// quotes; never reads past the end of the characters.
bool sameChars(const Text& text, const char* chars) {
    const std::size_t length = text.size - 2;
    return std::strncmp(text.bytes() + 1, chars, length) == 0 && chars[length] == '\0';
}

} // namespace

const Text* NodeStore::string(const char* chars) {
    static_assert(kCacheSize == std::size_t{1} << 12);
    if (!chars)
        chars = "";
    if (!m_byAddress && !makeCaches()) {
        fail();
        return nullptr;
    }
    AddressSlot& byAddress =
        m_byAddress[slotOf(reinterpret_cast<std::uintptr_t>(chars) * 0x9E3779B97F4A7C15ULL)];
    if (byAddress.chars == chars && sameChars(*byAddress.text, chars))
        return byAddress.text;
    const TextScan scan = scanText(chars);
    const std::string_view view(chars, scan.length);
    const Text* text = nullptr;
    if (scan.plain && scan.length <= kMaxSharedLength) {
        HashSlot& byHash = m_byHash[slotOf(scan.hash)];
        if (byHash.text && byHash.hash == scan.hash && byHash.text->size == view.size() + 2 &&
            std::memcmp(byHash.text->bytes() + 1, view.data(), view.size()) == 0) {
            text = byHash.text;
        } else {
            auto* quoted = static_cast<Text*>(allocate(sizeof(Text) + view.size() + 2));
            if (!quoted) {
                fail();
                return nullptr;
            }
            quoted->size = view.size() + 2;
            quoted->bytes()[0] = '"';
            std::memcpy(quoted->bytes() + 1, view.data(), view.size());
            quoted->bytes()[view.size() + 1] = '"';
            text = quoted;
            byHash = {scan.hash, text};
        }
        byAddress = {chars, text};
        return text;
    }
    try {
        m_scratch.clear();
        renderString(view, m_scratch);
        text = newText(m_scratch);
    } catch (const std::bad_alloc&) {
        text = nullptr;
    }
    if (!text)
        fail();
    return text;
}

const Text* NodeStore::real(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    RealSlot& slot = m_reals[(bits * 0x9E3779B97F4A7C15ULL) >> 56];
    static_assert(kRealCacheSize == 256);
    if (slot.text && slot.bits == bits)
        return slot.text;
    char buffer[kNumberRoom];
    const Text* text = newText(std::string_view(buffer, renderReal(value, buffer)));
    if (!text) {
        fail();
        return nullptr;
    }
    slot = {bits, text};
    return text;
}

void NodeStore::setLimit(std::uint64_t bytes, bool indented) {
    m_limit = bytes;
    m_limitIndented = indented;
    if (bytes && size(indented) > bytes)
        m_refused = true;
}

bool NodeStore::admit(const JsonContainer& container, const Text* key, std::uint64_t valueSize) {
    if (m_refused)
        return false;
    // Compact: a comma before every item but the first, "key": before the
    // value. Indented: each item on a line of its own, a space after the
    // colon, and a line for the closing bracket once the container has items.
    const std::uint64_t keySize = key ? key->size + 1 : 0;
    const std::uint64_t compact = (container.last ? 1 : 0) + keySize + valueSize;
    const std::uint64_t indented = compact + 1 + indentOf(std::uint64_t{container.depth} + 1) +
                                   (key ? 1 : 0) +
                                   (container.last ? 0 : 1 + indentOf(container.depth));
    if (m_limit &&
        (m_limitIndented ? m_indentedSize + indented : m_compactSize + compact) > m_limit) {
        m_refused = true;
        return false;
    }
    m_compactSize += compact;
    m_indentedSize += indented;
    return true;
}

namespace {

void link(JsonContainer& container, JsonItem* item) {
    if (container.last) {
        item->next = container.last->next;
        container.last->next = item;
    } else {
        item->next = item;
    }
    container.last = item;
}

std::uintptr_t keyAndKind(const Text* key, ItemKind kind) {
    return reinterpret_cast<std::uintptr_t>(key) | static_cast<std::uintptr_t>(kind);
}

constexpr std::uint64_t kEmptyContainerSize = 2; // {} or []

} // namespace

JsonItem* NodeStore::append(JsonContainer& container, const Text* key, ItemKind kind,
                            std::uint64_t valueSize) {
    // Allocated before it is counted, so that a failed allocation leaves the
    // counts as they were.
    auto* item = static_cast<JsonItem*>(allocate(sizeof(JsonItem)));
    if (!item) {
        fail();
        return nullptr;
    }
    if (!admit(container, key, valueSize))
        return nullptr;
    item->keyAndKind = keyAndKind(key, kind);
    link(container, item);
    return item;
}

JsonContainer* NodeStore::appendContainer(JsonContainer& container, const Text* key,
                                          ItemKind kind) {
    // The item and its node in one piece of memory.
    static_assert(sizeof(JsonObj) == sizeof(JsonContainer) &&
                  sizeof(JsonArray) == sizeof(JsonContainer));
    static_assert(sizeof(JsonItem) % alignof(JsonContainer) == 0);
    void* memory = allocate(sizeof(JsonItem) + sizeof(JsonContainer));
    if (!memory) {
        fail();
        return nullptr;
    }
    if (!admit(container, key, kEmptyContainerSize))
        return nullptr;
    auto* item = static_cast<JsonItem*>(memory);
    void* node = static_cast<char*>(memory) + sizeof(JsonItem);
    const std::uint32_t depth =
        std::min<std::uint32_t>(container.depth + 1, static_cast<std::uint32_t>(kMaxIndentLevels));
    if (kind == ItemKind::Object)
        item->container = new (node) JsonObj{{this, nullptr, depth}};
    else
        item->container = new (node) JsonArray{{this, nullptr, depth}};
    item->keyAndKind = keyAndKind(key, kind);
    link(container, item);
    return item->container;
}

} // namespace Halvoran::detail

namespace Halvoran {

using detail::ItemKind;
using detail::JsonItem;
using detail::NodeStore;
using detail::Text;

// Every text and node is allocated before the item joins its container, so
// a failed allocation leaves no half-made item behind; a refused write adds
// nothing, and once the document has refused, nothing more is allocated.

JsonDocument::JsonDocument() : impl_(std::make_unique<Impl>()) {}
JsonDocument::~JsonDocument() = default;

JsonObj& JsonDocument::root() {
    return impl_->root;
}

void JsonDocument::setLimit(std::uint64_t bytes, bool indented) {
    impl_->store.setLimit(bytes, indented);
}

bool JsonDocument::overLimit() const {
    return impl_->store.refused() && !impl_->store.failed();
}

std::uint64_t JsonDocument::size(bool indented) const {
    return impl_->store.size(indented);
}

void writeInteger(JsonObj& obj, const char* key, std::int64_t value) {
    NodeStore& store = *obj.store;
    if (store.refused())
        return;
    char digits[detail::kNumberRoom];
    const std::size_t size = detail::renderInteger(value, digits);
    if (const Text* keyText = store.string(key))
        if (JsonItem* item = store.append(obj, keyText, ItemKind::Integer, size))
            item->integer = value;
}

void writeReal(JsonObj& obj, const char* key, double value) {
    NodeStore& store = *obj.store;
    if (store.refused())
        return;
    if (const Text* keyText = store.string(key))
        if (const Text* text = store.real(value))
            if (JsonItem* item = store.append(obj, keyText, ItemKind::Text, text->size))
                item->text = text;
}

void writeReal(JsonArray& array, double value) {
    NodeStore& store = *array.store;
    if (store.refused())
        return;
    if (const Text* text = store.real(value))
        if (JsonItem* item = store.append(array, nullptr, ItemKind::Text, text->size))
            item->text = text;
}

void writeString(JsonObj& obj, const char* key, const char* value) {
    NodeStore& store = *obj.store;
    if (store.refused())
        return;
    if (const Text* keyText = store.string(key))
        if (const Text* text = store.string(value))
            if (JsonItem* item = store.append(obj, keyText, ItemKind::Text, text->size))
                item->text = text;
}

void writeString(JsonArray& array, const char* value) {
    NodeStore& store = *array.store;
    if (store.refused())
        return;
    if (const Text* text = store.string(value))
        if (JsonItem* item = store.append(array, nullptr, ItemKind::Text, text->size))
            item->text = text;
}

JsonObj* addObject(JsonObj& obj, const char* key) {
    NodeStore& store = *obj.store;
    if (store.refused())
        return nullptr;
    const Text* keyText = store.string(key);
    return keyText ? static_cast<JsonObj*>(store.appendContainer(obj, keyText, ItemKind::Object))
                   : nullptr;
}

JsonObj* addObject(JsonArray& array) {
    NodeStore& store = *array.store;
    if (store.refused())
        return nullptr;
    return static_cast<JsonObj*>(store.appendContainer(array, nullptr, ItemKind::Object));
}

JsonArray* addArray(JsonObj& obj, const char* key) {
    NodeStore& store = *obj.store;
    if (store.refused())
        return nullptr;
    const Text* keyText = store.string(key);
    return keyText ? static_cast<JsonArray*>(store.appendContainer(obj, keyText, ItemKind::Array))
                   : nullptr;
}

JsonArray* addArray(JsonArray& array) {
    NodeStore& store = *array.store;
    if (store.refused())
        return nullptr;
    return static_cast<JsonArray*>(store.appendContainer(array, nullptr, ItemKind::Array));
}

} // namespace Halvoran
