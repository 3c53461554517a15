// Building the host's JSON documents: every write adds exactly one member or
// element at the end of its container and copies the texts it is given.
#include "JsonModel.h"

#include "JsonText.h"

#include <algorithm>
#include <functional>
#include <new>

namespace Halvoran::detail {

const StoredText* NodeStore::copy(std::string_view chars) {
    char* bytes = static_cast<char*>(m_arena.allocate(chars.size() ? chars.size() : 1, 1));
    chars.copy(bytes, chars.size());
    return new (m_arena.allocate(sizeof(StoredText), alignof(StoredText)))
        StoredText{std::string_view(bytes, chars.size()), jsonStringSize(chars)};
}

const StoredText* NodeStore::text(std::string_view chars) {
    if (chars.size() > kMaxSharedLength)
        return copy(chars);
    if (m_shared.empty())
        m_shared.resize(64);
    const std::size_t hash = std::hash<std::string_view>{}(chars);
    const std::size_t mask = m_shared.size() - 1;
    std::size_t i = hash & mask;
    for (; m_shared[i].text; i = (i + 1) & mask)
        if (m_shared[i].hash == hash && m_shared[i].text->chars == chars)
            return m_shared[i].text;
    const StoredText* stored = copy(chars);
    if (m_sharedCount < kMaxSharedTexts) {
        m_shared[i] = {hash, stored};
        if (++m_sharedCount * 2 > m_shared.size())
            growSharedTable();
    }
    return stored;
}

void NodeStore::growSharedTable() {
    std::vector<SharedSlot> larger(m_shared.size() * 2);
    const std::size_t mask = larger.size() - 1;
    for (const SharedSlot& slot : m_shared) {
        if (!slot.text)
            continue;
        std::size_t i = slot.hash & mask;
        while (larger[i].text)
            i = (i + 1) & mask;
        larger[i] = slot;
    }
    m_shared.swap(larger);
}

void NodeStore::setLimit(std::uint64_t bytes, bool indented) {
    m_limit = bytes;
    m_limitIndented = indented;
    if (bytes && size(indented) > bytes)
        m_refused = true;
}

bool NodeStore::admit(const JsonContainer& container, const StoredText* key,
                      std::uint64_t valueSize) {
    if (m_refused)
        return false;
    // Compact: a comma before every item but the first, "key": before the
    // value. Indented: each item on a line of its own, a space after the
    // colon, and a line for the closing bracket once the container has items.
    const std::uint64_t level = std::uint64_t{container.depth} + 1;
    const std::uint64_t keySize = key ? key->jsonSize + 1 : 0;
    const std::uint64_t compact = (container.first ? 1 : 0) + keySize + valueSize;
    const std::uint64_t indented = compact + 1 + indentOf(level) + (key ? 1 : 0) +
                                   (container.first ? 0 : 1 + indentOf(container.depth));
    if (m_limit &&
        (m_limitIndented ? m_indentedSize + indented : m_compactSize + compact) > m_limit) {
        m_refused = true;
        return false;
    }
    m_compactSize += compact;
    m_indentedSize += indented;
    return true;
}

JsonItem* NodeStore::append(JsonContainer& container, const StoredText* key, ItemKind kind,
                            std::uint64_t valueSize) {
    // Allocated before it is counted, so that a failed allocation leaves the
    // counts as they were.
    auto* item = new (m_arena.allocate(sizeof(JsonItem), alignof(JsonItem))) JsonItem;
    if (!admit(container, key, valueSize))
        return nullptr;
    item->next = nullptr;
    item->key = key;
    item->kind = kind;
    if (container.last)
        container.last->next = item;
    else
        container.first = item;
    container.last = item;
    return item;
}

namespace {

std::uint32_t childDepth(const JsonContainer& parent) {
    return std::min<std::uint32_t>(parent.depth + 1, kMaxIndentLevels);
}

} // namespace

JsonObj* NodeStore::newObject(const JsonContainer& parent) {
    return new (m_arena.allocate(sizeof(JsonObj), alignof(JsonObj)))
        JsonObj{{this, nullptr, nullptr, childDepth(parent)}};
}

JsonArray* NodeStore::newArray(const JsonContainer& parent) {
    return new (m_arena.allocate(sizeof(JsonArray), alignof(JsonArray)))
        JsonArray{{this, nullptr, nullptr, childDepth(parent)}};
}

} // namespace Halvoran::detail

namespace Halvoran {

using detail::ItemKind;
using detail::JsonItem;
using detail::StoredText;

namespace {

constexpr std::uint64_t kEmptyContainerSize = 2; // {} or []

std::string_view view(const char* chars) {
    return chars ? std::string_view(chars) : std::string_view();
}

// Every text and node is allocated before the item joins its container, so
// a failed allocation leaves no half-made item behind; a refused write adds
// nothing, and once the document has refused, nothing more is allocated.
JsonItem* member(JsonObj& obj, const char* key, ItemKind kind, std::uint64_t size) {
    if (obj.store->refused())
        return nullptr;
    return obj.store->append(obj, obj.store->text(view(key)), kind, size);
}

JsonItem* element(JsonArray& array, ItemKind kind, std::uint64_t size) {
    if (array.store->refused())
        return nullptr;
    return array.store->append(array, nullptr, kind, size);
}

} // namespace

JsonDocument::JsonDocument() : impl_(std::make_unique<Impl>()) {}
JsonDocument::~JsonDocument() = default;

JsonObj& JsonDocument::root() {
    return impl_->root;
}

void JsonDocument::setLimit(std::uint64_t bytes, bool indented) {
    impl_->store.setLimit(bytes, indented);
}

bool JsonDocument::overLimit() const {
    return impl_->store.refused();
}

std::uint64_t JsonDocument::size(bool indented) const {
    return impl_->store.size(indented);
}

void writeInteger(JsonObj& obj, const char* key, std::int64_t value) {
    if (JsonItem* item = member(obj, key, ItemKind::Integer, detail::jsonIntegerSize(value)))
        item->integer = value;
}

void writeReal(JsonObj& obj, const char* key, double value) {
    if (JsonItem* item = member(obj, key, ItemKind::Real, detail::jsonRealSize(value)))
        item->real = value;
}

void writeReal(JsonArray& array, double value) {
    if (JsonItem* item = element(array, ItemKind::Real, detail::jsonRealSize(value)))
        item->real = value;
}

void writeString(JsonObj& obj, const char* key, const char* value) {
    if (obj.store->refused())
        return;
    const StoredText* keyText = obj.store->text(view(key));
    const StoredText* valueText = obj.store->text(view(value));
    if (JsonItem* item = obj.store->append(obj, keyText, ItemKind::String, valueText->jsonSize))
        item->string = valueText;
}

void writeString(JsonArray& array, const char* value) {
    if (array.store->refused())
        return;
    const StoredText* valueText = array.store->text(view(value));
    if (JsonItem* item = element(array, ItemKind::String, valueText->jsonSize))
        item->string = valueText;
}

JsonObj* addObject(JsonObj& obj, const char* key) {
    if (obj.store->refused())
        return nullptr;
    const StoredText* keyText = obj.store->text(view(key));
    JsonObj* child = obj.store->newObject(obj);
    JsonItem* item = obj.store->append(obj, keyText, ItemKind::Object, kEmptyContainerSize);
    return item ? item->object = child : nullptr;
}

JsonObj* addObject(JsonArray& array) {
    if (array.store->refused())
        return nullptr;
    JsonObj* child = array.store->newObject(array);
    JsonItem* item = element(array, ItemKind::Object, kEmptyContainerSize);
    return item ? item->object = child : nullptr;
}

JsonArray* addArray(JsonObj& obj, const char* key) {
    if (obj.store->refused())
        return nullptr;
    const StoredText* keyText = obj.store->text(view(key));
    JsonArray* child = obj.store->newArray(obj);
    JsonItem* item = obj.store->append(obj, keyText, ItemKind::Array, kEmptyContainerSize);
    return item ? item->array = child : nullptr;
}

JsonArray* addArray(JsonArray& array) {
    if (array.store->refused())
        return nullptr;
    JsonArray* child = array.store->newArray(array);
    JsonItem* item = element(array, ItemKind::Array, kEmptyContainerSize);
    return item ? item->array = child : nullptr;
}

} // namespace Halvoran
