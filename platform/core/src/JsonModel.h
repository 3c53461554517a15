// The host's JSON nodes: objects and arrays as lists of items in chunks
// owned by their document.
//
// Ownership: a JsonDocument owns one NodeStore; every node, item and text of
// the document lives in the store's chunks and is freed all at once with
// them, so nodes never move and destroying a tree of any depth needs no
// recursion.
//
// Layout: nodes, items and texts refer to each other by 32-bit references
// (a chunk's number and an offset in 8-byte units), which halves the links
// of a 64-bit pointer. A node finds its store from the header of the chunk
// it lives in, chunks being aligned to their size. References have 30 bits
// (the kind of an item takes the other two of its link), so a document holds
// at most 4096 chunks, 8 GB; past that, memory runs out for it.
#pragma once

#include "JsonOutput.h"
#include "JsonText.h"

#include <Halvoran/HostAPI.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Halvoran::detail {

class NodeStore;

// A reference to something in a store's chunks; 0 refers to nothing.
using Ref = std::uint32_t;

enum class ItemKind : std::uint32_t { Integer, Text, Object, Array };

// One member of an object (with its key) or one element of an array (no
// key). Items of a container form a ring: the container refers to its last
// item, and the last item's next is the first.
struct JsonItem {
    static constexpr unsigned kKindShift = 30;
    static constexpr Ref kRefMask = (Ref{1} << kKindShift) - 1;

    Ref nextAndKind; // the next item, the kind in the top two bits
    Ref key;         // a rendered string; 0 in an array
    union {
        std::int64_t integer;
        Ref text;      // a string or a real, rendered
        Ref container; // an object or an array
    };

    Ref next() const { return nextAndKind & kRefMask; }
    ItemKind kind() const { return static_cast<ItemKind>(nextAndKind >> kKindShift); }
};
static_assert(sizeof(JsonItem) == 16);

// The items of an object or an array, in the order they were added.
struct JsonContainer {
    Ref last = 0;
    std::uint32_t depth = 0; // the root's is 0; capped where indentation stops growing
};

} // namespace Halvoran::detail

class JsonObj : public Halvoran::detail::JsonContainer {};
class JsonArray : public Halvoran::detail::JsonContainer {};

namespace Halvoran::detail {

// The chunks of one document and the texts it holds.
//
// Texts: plain texts (ASCII, nothing to escape) of up to kMaxSharedLength
// bytes are shared through two small caches of fixed size (one slot per
// lookup, so texts crafted to collide cost no more than others, and unique
// texts do not make them grow): keys, type names and recently repeated ids
// are kept once. Reals are rendered once per distinct value through a small
// cache too.
//
// Streaming: a store given a stream writes its text there as it is built
// and keeps only the containers still open; see JsonDocument::stream. The
// nodes it hands out are then handles: addresses in chunks whose memory is
// never touched past their header, none handed out twice.
//
// Size: the store keeps the exact size of the document's text, compact and
// indented, and refuses content that would take the counted form past the
// limit; once it has refused, it refuses everything after. A failed
// allocation is a refusal too.
class NodeStore {
public:
    // Chunks of 2 MB, aligned to their size; references count 8-byte units
    // in them. A text too large for a chunk gets a block of its own, which
    // is referred to the same way but holds no node.
    static constexpr std::size_t kChunkSize = std::size_t{2} << 20;
    static constexpr unsigned kUnitShift = 18; // units per chunk: kChunkSize / 8
    static constexpr std::size_t kMaxChunks = std::size_t{1} << (30 - kUnitShift);

    // Throws std::bad_alloc when the first chunk cannot be allocated.
    NodeStore();
    ~NodeStore();
    NodeStore(const NodeStore&) = delete;
    NodeStore& operator=(const NodeStore&) = delete;

    // The store a node lives in.
    static NodeStore& of(const JsonContainer& node) {
        const auto chunk = reinterpret_cast<std::uintptr_t>(&node) & ~(kChunkSize - 1);
        return *reinterpret_cast<const ChunkHeader*>(chunk)->store;
    }

    template <class T> T* at(Ref ref) const { return at<T>(m_chunks.data(), ref); }
    // The same from the chunk table, for loops that keep it at hand.
    template <class T> static T* at(char* const* chunks, Ref ref) {
        return reinterpret_cast<T*>(chunks[ref >> kUnitShift] +
                                    std::size_t{ref & ((Ref{1} << kUnitShift) - 1)} * 8);
    }
    char* const* chunks() const { return m_chunks.data(); }

    JsonObj& root() { return *m_root; }
    const JsonObj& root() const { return *m_root; }

    // The text rendered as a JSON string, living as long as the store; 0
    // when it cannot be allocated.
    Ref string(const char* chars);
    // The real rendered, living as long as the store; 0 when it cannot be
    // allocated.
    Ref real(double value);

    // A new item appended to the container, its value written in valueSize
    // bytes; null, and nothing added, when the document refuses it.
    JsonItem* append(JsonContainer& container, Ref key, ItemKind kind, std::uint64_t valueSize);
    // A new empty object or array appended to the container; null when the
    // document refuses it.
    JsonContainer* appendContainer(JsonContainer& container, Ref key, ItemKind kind);

    // Streaming. startStream makes the store write its text, in the given
    // form, to out from now on; false when the store already holds content
    // or the buffer cannot be allocated.
    // The sink is owned when given as owned, else sink must outlive the stream.
    // A stream written in the form it is read is limited in that form; text
    // held to be written later (held) keeps the limit's own form.
    bool startStream(std::unique_ptr<Sink> owned, Sink* sink, bool indented, bool held = false);
    bool streaming() const { return m_stream != nullptr; }
    // Writes an item into the container: a scalar whose JSON text is value,
    // or a new container, under the key (null in an array). The container
    // must be open: the root, or a container made since its parent was last
    // written into. Writing into one that is not open refuses it and
    // everything after.
    void streamScalar(const JsonContainer& container, const char* key, std::string_view value);
    void streamString(const JsonContainer& container, const char* key, const char* value);
    void streamReal(const JsonContainer& container, const char* key, double value);
    JsonContainer* streamContainer(const JsonContainer& container, const char* key, bool object);
    // Closes every open container and flushes the stream; false when the
    // store refused content or the stream failed.
    bool finishStream();
    // True when something was written into a container that was closed.
    bool outOfOrder() const { return m_outOfOrder; }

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
    static constexpr std::size_t kRealCacheSize = 256;
    static constexpr std::size_t kCacheSize = 4096;
    static constexpr std::size_t kUnitsPerChunk = std::size_t{1} << kUnitShift;

    // The start of every chunk and block.
    struct ChunkHeader {
        NodeStore* store;
        std::size_t unused;
    };
    static constexpr std::size_t kHeaderUnits = sizeof(ChunkHeader) / 8;

    // Room for size bytes (rounded up to whole units); its reference, or 0
    // when it cannot be allocated.
    Ref allocate(std::size_t size) {
        const std::size_t units = (size + 7) / 8;
        if (units <= kUnitsPerChunk - m_nextUnit) {
            const Ref ref = m_currentChunk << kUnitShift | static_cast<Ref>(m_nextUnit);
            m_nextUnit += units;
            return ref;
        }
        return allocateSlow(units);
    }
    Ref allocateSlow(std::size_t units);
    // A new chunk (or block) in the table; null when it cannot be allocated.
    // Aligned chunks after the first ask for huge pages unless they only
    // hold handles.
    char* addChunk(std::size_t bytes, bool aligned, bool handles = false);
    // A text of the given bytes; 0 when it cannot be allocated.
    Ref newText(std::string_view bytes);
    // Counts an item in a container at the depth that holds items already
    // or not; keySize is the size of the rendered key, 0 for none. False,
    // and nothing counted, when it would take the document past its limit.
    // Every item passes here, so it is written out for the callers.
    bool admit(bool hasItems, std::uint64_t depth, std::uint64_t keySize, std::uint64_t valueSize) {
        if (m_refused)
            return false;
        // Compact: a comma before every item but the first, "key": before the
        // value. Indented: each item on a line of its own, a space after the
        // colon, and a line for the closing bracket once the container has items.
        const bool keyed = keySize != 0;
        const std::uint64_t compact = (hasItems ? 1 : 0) + (keyed ? keySize + 1 : 0) + valueSize;
        const std::uint64_t indented = compact + 1 + indentOf(depth + 1) + (keyed ? 1 : 0) +
                                       (hasItems ? 0 : 1 + indentOf(depth));
        // A stream is limited in the form it writes.
        const bool limitIndented = m_stream ? m_streamLimitIndented : m_limitIndented;
        if (m_limit &&
            (limitIndented ? m_indentedSize + indented : m_compactSize + compact) > m_limit) {
            m_refused = true;
            return false;
        }
        m_compactSize += compact;
        m_indentedSize += indented;
        return true;
    }
    // Refuses everything from now on because memory ran out.
    void fail() {
        m_failed = true;
        m_refused = true;
    }

    std::vector<char*> m_chunks; // every chunk and block; the first is never a block
    Ref m_currentChunk = 0;
    std::size_t m_nextUnit = kUnitsPerChunk;
    JsonObj* m_root = nullptr;

    // Two caches of shared texts, each slot holding the text last given for
    // it. By the address of the characters: the library writes its keys and
    // type names from the same strings again and again, so most texts are
    // found there without being read more than once; a hit is taken only
    // when the characters are still the same. By a hash of the characters:
    // ids that references repeat.
    struct AddressSlot {
        const char* chars;
        Ref text;
    };
    struct HashSlot {
        std::uint64_t hash;
        Ref text; // 0: empty slot
    };
    std::unique_ptr<AddressSlot[]> m_byAddress;
    std::unique_ptr<HashSlot[]> m_byHash;
    bool makeCaches();

    struct RealSlot {
        std::uint64_t bits;
        Ref text; // 0: empty slot
    };
    RealSlot m_reals[kRealCacheSize] = {};

    std::string m_scratch; // a text being rendered

    struct Stream;
    // Closes the containers opened after this one; false, with everything
    // refused from now on, when it is not open. Answers its level. The
    // container written into last is found at once; closeAbove closes what
    // was opened after any other.
    bool enter(const JsonContainer& container, std::size_t& level);
    bool closeAbove(const JsonContainer& container, std::size_t& level);
    // The JSON text of a value or a key, or the characters of a plain string
    // that is written in quotes.
    struct StreamValue {
        std::string_view bytes;
        bool quoted = false;
        // The size of its JSON text.
        std::size_t size() const { return bytes.size() + (quoted ? 2 : 0); }
    };
    // The key's JSON text: its characters in quotes when it is plain, as most
    // are, else rendered; empty, with everything refused, when memory ran out.
    StreamValue streamKey(const char* key);
    // admit() for an item of an open container of a stream, given the lines
    // of the container (see Stream::Open).
    bool admitStreamed(bool hasItems, std::uint64_t itemLine, std::uint64_t closingLine,
                       std::uint64_t keySize, std::uint64_t valueSize);
    // Writes the text of an item that adds counted bytes to the compact
    // form; false when it is refused.
    bool streamItem(const JsonContainer& container, const char* key, StreamValue value,
                    std::uint64_t counted);
    std::unique_ptr<Stream> m_stream;
    bool m_outOfOrder = false;
    bool m_streamIndented = false;
    bool m_streamLimitIndented = false; // the form the limit bounds while streaming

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
};

// The store's stream: where the text goes and the containers still open.
struct Halvoran::detail::NodeStore::Stream {
    Stream(std::unique_ptr<Sink> owned, Sink& sink) : owned(std::move(owned)), out(sink) {}

    struct Open {
        const JsonContainer* node; // the handle handed out
        bool object;
        bool hasItems;
        // Indented, the bytes of the line an item of it starts with, and of the
        // line its closing bracket is on once it has items.
        std::uint8_t itemLine;
        std::uint8_t closingLine;
    };
    // An open container at the level (the root's is 0).
    static Open opened(const JsonContainer* node, bool object, std::size_t level) {
        return {node, object, false, static_cast<std::uint8_t>(1 + indentOf(level + 1)),
                static_cast<std::uint8_t>(1 + indentOf(level))};
    }
    std::unique_ptr<Sink> owned; // the sink, when the stream owns it
    Output out;
    std::vector<Open> open; // open[level]: the root first
    // Where the next handle comes from: the rest of the current chunk of
    // handles.
    char* nextHandle = nullptr;
    char* handlesEnd = nullptr;
    std::string key; // the key being written, rendered when it is not plain
    struct RealSlot {
        std::uint64_t bits;
        std::uint8_t size; // 0: empty slot
        char text[kNumberRoom];
    };
    std::unique_ptr<RealSlot[]> reals; // the texts of recent reals
};
