// Building the host's JSON documents: every write adds exactly one member or
// element at the end of its container and copies the texts it is given.
#include "JsonModel.h"

#include <functional>
#include <new>

namespace Halvoran::detail {

const std::string_view* NodeStore::copy(std::string_view chars) {
    char* bytes = static_cast<char*>(m_arena.allocate(chars.size() ? chars.size() : 1, 1));
    chars.copy(bytes, chars.size());
    return new (m_arena.allocate(sizeof(std::string_view), alignof(std::string_view)))
        std::string_view(bytes, chars.size());
}

const std::string_view* NodeStore::text(std::string_view chars) {
    if (chars.size() > kMaxSharedLength)
        return copy(chars);
    if (m_shared.empty())
        m_shared.resize(64);
    const std::size_t hash = std::hash<std::string_view>{}(chars);
    const std::size_t mask = m_shared.size() - 1;
    std::size_t i = hash & mask;
    for (; m_shared[i].text; i = (i + 1) & mask)
        if (m_shared[i].hash == hash && *m_shared[i].text == chars)
            return m_shared[i].text;
    const std::string_view* stored = copy(chars);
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

JsonItem* NodeStore::append(JsonContainer& container, const std::string_view* key, ItemKind kind) {
    auto* item = new (m_arena.allocate(sizeof(JsonItem), alignof(JsonItem))) JsonItem;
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

JsonObj* NodeStore::newObject() {
    return new (m_arena.allocate(sizeof(JsonObj), alignof(JsonObj))) JsonObj{{this}};
}

JsonArray* NodeStore::newArray() {
    return new (m_arena.allocate(sizeof(JsonArray), alignof(JsonArray))) JsonArray{{this}};
}

} // namespace Halvoran::detail

namespace Halvoran {

using detail::ItemKind;
using detail::JsonItem;

namespace {

std::string_view view(const char* chars) {
    return chars ? std::string_view(chars) : std::string_view();
}

JsonItem* member(JsonObj& obj, const char* key, ItemKind kind) {
    return obj.store->append(obj, obj.store->text(view(key)), kind);
}

JsonItem* element(JsonArray& array, ItemKind kind) {
    return array.store->append(array, nullptr, kind);
}

} // namespace

JsonDocument::JsonDocument() : impl_(std::make_unique<Impl>()) {}
JsonDocument::~JsonDocument() = default;

JsonObj& JsonDocument::root() {
    return impl_->root;
}

void writeInteger(JsonObj& obj, const char* key, std::int64_t value) {
    member(obj, key, ItemKind::Integer)->integer = value;
}

void writeReal(JsonObj& obj, const char* key, double value) {
    member(obj, key, ItemKind::Real)->real = value;
}

void writeReal(JsonArray& array, double value) {
    element(array, ItemKind::Real)->real = value;
}

void writeString(JsonObj& obj, const char* key, const char* value) {
    // Everything is allocated before the item joins its container, so a
    // failed allocation leaves no half-made item behind.
    const std::string_view* keyText = obj.store->text(view(key));
    const std::string_view* valueText = obj.store->text(view(value));
    obj.store->append(obj, keyText, ItemKind::String)->string = valueText;
}

void writeString(JsonArray& array, const char* value) {
    const std::string_view* valueText = array.store->text(view(value));
    element(array, ItemKind::String)->string = valueText;
}

JsonObj* addObject(JsonObj& obj, const char* key) {
    const std::string_view* keyText = obj.store->text(view(key));
    JsonObj* child = obj.store->newObject();
    obj.store->append(obj, keyText, ItemKind::Object)->object = child;
    return child;
}

JsonObj* addObject(JsonArray& array) {
    JsonObj* child = array.store->newObject();
    element(array, ItemKind::Object)->object = child;
    return child;
}

JsonArray* addArray(JsonObj& obj, const char* key) {
    const std::string_view* keyText = obj.store->text(view(key));
    JsonArray* child = obj.store->newArray();
    obj.store->append(obj, keyText, ItemKind::Array)->array = child;
    return child;
}

JsonArray* addArray(JsonArray& array) {
    JsonArray* child = array.store->newArray();
    element(array, ItemKind::Array)->array = child;
    return child;
}

} // namespace Halvoran
