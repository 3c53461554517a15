// What one loaded file keeps: the file's bytes (scanned in place, so every
// name and value is a view into them), the table of line starts, the arena of
// SDK objects and the index of ids. No tree of the XML is ever made: each
// object keeps what it needs of its element (where its name starts, its
// attribute values, its text) as offsets into the bytes, built as the scanner
// reads the element.
#pragma once

#include "Schema.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace telmur_api::detail {

// A bump allocator for objects that need no destructor; frees all at once.
// Chunks are of one small size, so that at most one chunk's worth is held
// unused; a block larger than a quarter chunk gets a chunk of its own.
// Chunks are aligned to their size and start with the arena's owner, so that
// the owner of a small block is found from its address (ownerOf): an object
// needs no pointer to its tree. They are cut from slabs of several chunks, so
// that aligning them wastes no more than untouched address space.
class Arena {
public:
    explicit Arena(const void* owner) : owner_(owner) {}
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena();
    void* allocate(std::size_t size, std::size_t alignment) {
        std::size_t pad =
            (alignment - reinterpret_cast<std::uintptr_t>(next_) % alignment) % alignment;
        if (!next_ || pad + size > left_)
            return allocateInNewChunk(size, alignment);
        char* result = next_ + pad;
        next_ = result + size;
        left_ -= pad + size;
        return result;
    }
    template <typename T> T* allocateArray(std::size_t n) {
        return static_cast<T*>(allocate(n * sizeof(T), alignof(T)));
    }
    // The owner of the arena that gave block, a block of at most kShared bytes
    // (alignment included).
    static const void* ownerOf(const void* block) {
        const auto chunk = reinterpret_cast<std::uintptr_t>(block) & ~(kChunkSize - 1);
        return *reinterpret_cast<const void* const*>(chunk);
    }
    // Blocks up to this size share chunks; a larger one gets a chunk of its own.
    static constexpr std::size_t kShared = 16 * 1024;
    // A number of 32 bits for a block that allocate() returned since it last
    // started a chunk, of at most a quarter chunk and aligned to kRefAlignment;
    // never 0.
    std::uint32_t refOf(const void* block) const;
    // The block of a number refOf gave.
    void* atRef(std::uint32_t ref) const {
        --ref;
        return chunks_[ref >> kOffsetBits] + std::size_t{ref & kOffsetMask} * kRefAlignment;
    }
    static constexpr std::size_t kRefAlignment = 8;

private:
    static constexpr std::size_t kChunkSize = 64 * 1024;
    static_assert(kShared <= kChunkSize / 4);
    // The owner's place at the start of each chunk, rounded to the blocks' alignment.
    static constexpr std::size_t kHeader = 16;
    static constexpr unsigned kOffsetBits = 13; // kChunkSize / kRefAlignment offsets
    static constexpr std::uint32_t kOffsetMask = (std::uint32_t{1} << kOffsetBits) - 1;
    void* allocateInNewChunk(std::size_t size, std::size_t alignment);
    // A chunk of kChunkSize bytes, aligned to its size.
    char* newChunk();
    // Any block of the heap, freed with the arena.
    char* newBlock(std::size_t size);
    const void* owner_;
    std::vector<char*> chunks_; // by the arena's numbers: shared chunks and blocks of their own
    std::vector<char*> owned_;  // the blocks of their own, which the arena frees
    struct Slab {
        char* at;
        std::size_t size;
    };
    std::vector<Slab> slabs_;  // the mappings chunks are cut from, which the arena unmaps
    char* slabNext_ = nullptr; // the next chunk of the current slab
    std::size_t slabLeft_ = 0; // chunks left in it
    std::size_t current_ = 0;  // the chunk next_ points into
    char* next_ = nullptr;
    std::size_t left_ = 0;
};

// Elements in blocks of one size: appending never moves what is there and
// leaves at most one block partly unused, where a doubling vector can leave
// half of itself unused (for ids, a tenth of the file's size).
template <typename T> class BlockList {
public:
    void push_back(const T& value) {
        if (size_ % kBlock == 0)
            blocks_.emplace_back(new T[kBlock]);
        blocks_[size_ / kBlock][size_ % kBlock] = value;
        ++size_;
    }
    const T& operator[](std::size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
    std::size_t size() const { return size_; }
    void clear() {
        std::vector<std::unique_ptr<T[]>>().swap(blocks_);
        size_ = 0;
    }

private:
    static constexpr std::size_t kBlock = 4096;
    std::vector<std::unique_ptr<T[]>> blocks_;
    std::size_t size_ = 0;
};

// Where the lines of a file start, taken before it is parsed in place (which
// writes over some line ends). A line takes one byte, its distance from the
// start of the line before (a longer distance: 255 and four bytes), and every
// 64th line a mark of its start and of where its group's bytes begin; finding
// a line reads one group. Offsets of four pointers' worth of lines would take
// a quarter of that in bytes for files of short lines.
class LineTable {
public:
    // Indexes size bytes from begin.
    void build(const char* begin, std::size_t size);
    struct Place {
        std::uint32_t line;  // from 1
        std::uint32_t start; // offset of the line's first byte
    };
    // The line that holds the byte at offset (or starts there).
    Place find(std::size_t offset) const;

private:
    static constexpr std::size_t kGroup = 64;
    static constexpr std::uint8_t kLong = 255;
    struct Mark {
        std::uint32_t start; // of the group's first line
        std::uint32_t step;  // in steps_, of the group's next line
    };
    std::vector<Mark> marks_;
    std::vector<std::uint8_t> steps_;
};

// The entries of one URI list attribute, each a zero-terminated view. The
// block of the entries is followed by one target per entry (see
// LoadedTree::settleUris).
struct UriList {
    const char* const* items = nullptr;
    std::uint32_t count = 0;
    // The targets of the entries, in their order.
    std::uint32_t* targets() const {
        return reinterpret_cast<std::uint32_t*>(const_cast<const char**>(items + count));
    }
    // The size of a block for count entries and their targets.
    static std::size_t blockSize(std::size_t count) {
        return count * (sizeof(const char*) + sizeof(std::uint32_t));
    }
};

// Ids to identified objects: open addressing, the first object of an id wins.
// Ids are hashed with a key drawn per process (SipHash-1-3), so ids crafted to
// share slots cost what others do.
// Loading adds every identified object, with the hash of its id taken while the
// id is read, and builds the table once at the end, sized to the ids, inserting
// in the order they were added. A
// slot holds the id's hash and the object's number in the arena (8 bytes in
// all), so probing reads no id unless the hashes match.
class IdIndex {
public:
    explicit IdIndex(const Arena& arena) : arena_(arena) {}
    // Remembers the object of the arena's number, which has an id of the
    // hash (from hashId); build() enters it under that id.
    void add(std::uint32_t object, std::uint32_t hash) { pending_.push_back({hash, object}); }
    static std::uint32_t hashId(std::string_view id);
    // Enters everything added, the first of an id winning; calls
    // duplicate(later, first) for each object whose id an earlier one has,
    // which is left out, in the order the later objects were added.
    void build(const std::function<void(Object&, Object&)>& duplicate);
    // The object of id, or null (always null before build).
    Object* find(std::string_view id) const;
    // One search of a batch: id is looked up, and target set to the arena's
    // number of its object (left 0 when no object has the id).
    struct Search {
        std::string_view id;
        std::uint32_t* target;
        std::uint32_t hash;      // set by findAll
        std::uint32_t candidate; // set by findAll: the first object whose hash matches
    };
    // Does every search of searches, several at a time: each search waits for
    // memory at a few places (the slot, the object, its id), and a batch asks
    // for those of the searches ahead before it reads them.
    void findAll(Search* searches, std::size_t count) const;

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t object = 0; // the arena's number of the object; 0 for an empty slot
    };
    // The slot where an id of the hash starts its search: the hash scaled to
    // the table, whose size need not be a power of two.
    std::size_t home(std::uint32_t hash) const {
        return static_cast<std::size_t>((std::uint64_t{hash} * size_) >> 32);
    }
    Object* object(std::uint32_t ref) const { return static_cast<Object*>(arena_.atRef(ref)); }
    // The arena's number of the object of id, whose hash is hash, or 0.
    std::uint32_t findRef(std::string_view id, std::uint32_t hash) const;
    Object* object(const Slot& slot) const { return object(slot.object); }
    const Arena& arena_;
    std::size_t size_ = 0; // of the table
    std::vector<Slot> slots_;
    BlockList<Slot> pending_; // what add() gave, until build
};

struct LoadedTree {
    std::string fileName;
    std::unique_ptr<char[]> buffer;
    std::size_t size = 0;
    LineTable lines;
    Arena arena{this};
    IdIndex ids{arena};
    // Root objects in address order and whether each is still owned by a handle.
    std::vector<Object*> roots;
    std::vector<bool> rootAlive;
    std::size_t liveRoots = 0;
    std::uint32_t objectCount = 0; // the objects built, numbered from 0 in document order

    // The targets of the URIs. Each URI value keeps the arena's number of the
    // element its id names (0 until settled, and for a URI that names none,
    // which resolving then reports). The first resolve settles all of them at
    // once: a batch of searches waits for memory far less than searches one at
    // a time (see IdIndex::findAll), and loading does not pay for them.
    std::once_flag urisSettled;
    // Settles every URI's target, once; later calls return at once.
    void settleUris();

    // The text content of the elements that have one, by object (few elements
    // have text, so it is kept aside rather than in every object).
    struct Text {
        const Object* object;
        std::uint32_t at; // where it starts in the buffer, or its number in joined
        bool joined;
    };
    std::vector<Text> texts; // in the order of their objects' addresses once loaded
    // Texts of more than one piece (split by a comment or a child element), joined.
    std::vector<std::string> joined;

    // The line (from 1) of a position in the buffer.
    int lineAt(const char* position) const;
    int columnAt(std::size_t offset) const;
};

// Frees the tree once its last root handle is destroyed.
void releaseRoot(LoadedTree* tree, Object* root);

// The one place that reads and writes Object's fields.
struct ObjectBuilder {
    // name is where the element's name starts in the tree's buffer.
    // obj is a block of tree's arena.
    static void init(Object& obj, LoadedTree* tree, const char* name, ClassToken token) {
        obj.number_ = tree->objectCount++;
        obj.name_ = offsetIn(*tree, name);
        obj.token_ = token;
    }
    // The tree of a loaded object, or null for one that was not loaded.
    static LoadedTree* tree(const Object& obj) {
        return obj.token_ ? static_cast<LoadedTree*>(const_cast<void*>(Arena::ownerOf(&obj)))
                          : nullptr;
    }
    // Where the element's name starts, or null when the object was not loaded.
    static const char* name(const Object& obj) {
        const LoadedTree* t = tree(obj);
        return t ? t->buffer.get() + obj.name_ : nullptr;
    }
    static Object* firstChild(const Object& obj) { return inArena(obj, obj.firstChild_); }
    static Object* nextSibling(const Object& obj) { return inArena(obj, obj.nextSibling_); }
    // child and next are numbers the tree's arena gave.
    static void setFirstChild(Object& obj, std::uint32_t child) { obj.firstChild_ = child; }
    static void setNextSibling(Object& obj, std::uint32_t next) { obj.nextSibling_ = next; }
    static void setEnum(Object& obj, int slot, int value) {
        obj.enums_[slot] = static_cast<std::uint8_t>(value);
    }
    static int enumAt(const Object& obj, int slot) { return obj.enums_[slot]; }
    // A loaded object is followed in the arena by one UriList per list
    // attribute of its class, then by the place in the buffer of each value
    // the class keeps as text (0 when it is missing or invalid), then by the
    // target of each single URI attribute of its class (LoadedTree::settleUris).
    static constexpr std::size_t kListsOffset =
        (sizeof(Object) + alignof(UriList) - 1) / alignof(UriList) * alignof(UriList);
    static std::size_t allocationSize(ClassToken token) {
        const ClassInfo& info = classInfo(token);
        return kListsOffset + info.listCount * sizeof(UriList) +
               (info.valueCount + info.uriCount) * sizeof(std::uint32_t);
    }
    static UriList* lists(Object& obj) {
        return reinterpret_cast<UriList*>(reinterpret_cast<char*>(&obj) + kListsOffset);
    }
    // List slot of the object's class, or an empty list.
    static UriList list(const Object& obj, int slot) {
        if (!obj.token_ || slot >= classInfo(obj.token_).listCount)
            return UriList{};
        return reinterpret_cast<const UriList*>(reinterpret_cast<const char*>(&obj) +
                                                kListsOffset)[slot];
    }
    // Every value of a new object missing and every target unsettled; info
    // is its class's.
    static void clearValues(Object& obj, const ClassInfo& info) {
        std::fill_n(values(obj, info), info.valueCount + info.uriCount, std::uint32_t{0});
    }
    // Where the target of the single URI attribute key is kept, or null when
    // the object's class has no such attribute.
    static std::uint32_t* uriTarget(const Object& obj, AttrKey key) {
        if (!obj.token_)
            return nullptr;
        const ClassInfo& info = classInfo(obj.token_);
        const std::int8_t slot = info.uriOf[key];
        if (slot < 0)
            return nullptr;
        return values(const_cast<Object&>(obj), info) + info.valueCount + slot;
    }
    // Keeps the value of key, when the object's class (of info) keeps it as text.
    static void setValue(Object& obj, const ClassInfo& info, AttrKey key, const char* value) {
        const auto slot = static_cast<std::uint8_t>(info.valueOf[key]);
        if (slot < info.valueCount)
            values(obj, info)[slot] = offsetIn(*tree(obj), value);
    }
    // The value of a text, URI or number attribute, or null when it is missing
    // or was invalid (enumerations and URI lists are read decoded).
    static const char* attribute(const Object& obj, AttrKey key) {
        if (!obj.token_)
            return nullptr;
        const ClassInfo& info = classInfo(obj.token_);
        const auto slot = static_cast<std::uint8_t>(info.valueOf[key]);
        if (slot >= info.valueCount)
            return nullptr;
        const std::uint32_t at = values(const_cast<Object&>(obj), info)[slot];
        return at ? tree(obj)->buffer.get() + at : nullptr;
    }
    // Adds a piece of obj's text (zero-terminated in the buffer) after what it
    // has; text is 0 for an object that has none yet, else what this gave before.
    static void addContent(Object& obj, std::uint32_t& text, const char* piece) {
        LoadedTree& tree = *ObjectBuilder::tree(obj);
        if (text == 0) {
            tree.texts.push_back({&obj, offsetIn(tree, piece), false});
            text = static_cast<std::uint32_t>(tree.texts.size());
            return;
        }
        LoadedTree::Text& entry = tree.texts[text - 1];
        if (!entry.joined) {
            tree.joined.emplace_back(tree.buffer.get() + entry.at);
            entry.at = static_cast<std::uint32_t>(tree.joined.size() - 1);
            entry.joined = true;
        }
        tree.joined[entry.at] += piece;
    }
    // The object of the arena's number ref in obj's tree, or null for 0.
    static Object* atRef(const Object& obj, std::uint32_t ref) { return inArena(obj, ref); }
    // Orders the texts by object, once all are added.
    static void sortContent(LoadedTree& tree) {
        std::sort(tree.texts.begin(), tree.texts.end(),
                  [](const LoadedTree::Text& a, const LoadedTree::Text& b) {
                      return std::less<const Object*>()(a.object, b.object);
                  });
        tree.texts.shrink_to_fit();
    }
    // The element's text, or null for none.
    static const char* content(const Object& obj) {
        const LoadedTree* loaded = ObjectBuilder::tree(obj);
        if (!loaded)
            return nullptr;
        const LoadedTree& tree = *loaded;
        auto found = std::lower_bound(tree.texts.begin(), tree.texts.end(), &obj,
                                      [](const LoadedTree::Text& a, const Object* b) {
                                          return std::less<const Object*>()(a.object, b);
                                      });
        if (found == tree.texts.end() || found->object != &obj)
            return nullptr;
        return found->joined ? tree.joined[found->at].c_str() : tree.buffer.get() + found->at;
    }

private:
    // The object of obj's tree numbered ref, or null for 0.
    static Object* inArena(const Object& obj, std::uint32_t ref) {
        return ref ? static_cast<Object*>(tree(obj)->arena.atRef(ref)) : nullptr;
    }
    static std::uint32_t* values(Object& obj, const ClassInfo& info) {
        return reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(&obj) + kListsOffset +
                                                info.listCount * sizeof(UriList));
    }
    // Files are smaller than 4 GB, so every place in one fits.
    static std::uint32_t offsetIn(const LoadedTree& tree, const char* at) {
        return static_cast<std::uint32_t>(at - tree.buffer.get());
    }
};

// Messages quote at most kQuotedLimit bytes of a value from the file, then "...".
constexpr std::size_t kQuotedLimit = 80;
std::string quoted(std::string_view text);
void appendQuoted(std::string& message, std::string_view text);

} // namespace telmur_api::detail
