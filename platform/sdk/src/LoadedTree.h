// What one loaded file keeps: the file's bytes (parsed in place by pugixml, so
// every name and value is a view into them), the parsed XML, the table of line
// starts, the arena of SDK objects and the index of ids.
#pragma once

#include "Schema.h"

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace telmur_api::detail {

// A bump allocator for objects that need no destructor; frees all at once.
class Arena {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena();
    void* allocate(std::size_t size, std::size_t alignment);
    template <typename T> T* allocateArray(std::size_t n) {
        return static_cast<T*>(allocate(n * sizeof(T), alignof(T)));
    }

private:
    std::vector<char*> chunks_;
    char* next_ = nullptr;
    std::size_t left_ = 0;
    std::size_t chunkSize_ = 64 * 1024;
};

// The entries of one URI list attribute, each a zero-terminated view.
struct UriList {
    const char* const* items = nullptr;
    std::uint32_t count = 0;
};

// Ids to identified objects, open addressing; the first object of an id wins.
class IdIndex {
public:
    // Null when id is new (then obj is entered), else the object that has it.
    Object* insert(std::string_view id, Object* obj);
    // The object of id, or null.
    Object* find(std::string_view id) const;

private:
    void grow();
    std::vector<Object*> slots_;
    std::size_t count_ = 0;
};

struct LoadedTree {
    std::string fileName;
    std::unique_ptr<char[]> buffer;
    std::size_t size = 0;
    pugi::xml_document xml;
    std::vector<std::uint32_t> lineStarts; // offset of each line's first byte
    Arena arena;
    IdIndex ids;
    // Root objects in address order and whether each is still owned by a handle.
    std::vector<Object*> roots;
    std::vector<bool> rootAlive;
    std::size_t liveRoots = 0;

    // The line (from 1) of a position in the buffer.
    int lineAt(const char* position) const;
    int columnAt(std::size_t offset) const;
};

// Frees the tree once its last root handle is destroyed.
void releaseRoot(LoadedTree* tree, Object* root);

// The one place that reads and writes Object's fields.
struct ObjectBuilder {
    static void init(Object& obj, LoadedTree* tree, const pugi::xml_node_struct* node,
                     ClassToken token) {
        obj.tree_ = tree;
        obj.node_ = node;
        obj.token_ = token;
    }
    static LoadedTree* tree(const Object& obj) { return obj.tree_; }
    static pugi::xml_node node(const Object& obj) {
        return pugi::xml_node(const_cast<pugi::xml_node_struct*>(
            static_cast<const pugi::xml_node_struct*>(obj.node_)));
    }
    static Object* firstChild(const Object& obj) { return obj.firstChild_; }
    static Object* nextSibling(const Object& obj) { return obj.nextSibling_; }
    static void setFirstChild(Object& obj, Object* child) { obj.firstChild_ = child; }
    static void setNextSibling(Object& obj, Object* next) { obj.nextSibling_ = next; }
    static void markAbsent(Object& obj, AttrKey key) { obj.absent_ |= std::uint32_t{1} << key; }
    static void setEnum(Object& obj, int slot, int value) {
        obj.enums_[slot] = static_cast<std::uint8_t>(value);
    }
    static int enumAt(const Object& obj, int slot) { return obj.enums_[slot]; }
    static void setLists(Object& obj, const UriList* lists) { obj.lists_ = lists; }
    // List slot of the object's class, or an empty list.
    static UriList list(const Object& obj, int slot) {
        const auto* lists = static_cast<const UriList*>(obj.lists_);
        return lists && slot < classInfo(obj.token_).listCount ? lists[slot] : UriList{};
    }
    // The value of an attribute, or null when it is missing or was invalid.
    static const char* attribute(const Object& obj, AttrKey key) {
        if (!obj.node_ || (obj.absent_ >> key & 1u))
            return nullptr;
        pugi::xml_attribute a = node(obj).attribute(attributeName(key));
        return a ? a.value() : nullptr;
    }
};

// Messages quote at most this many bytes of a value from the file.
std::string quoted(std::string_view text);

} // namespace telmur_api::detail
