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

// m_nextUnit starts at kUnitsPerChunk, so this first request finds no room and makes chunk 0. The
// root lands right after the chunk's header, at a nonzero unit, which is why reference 0 stays
// free to mean nothing.
NodeStore::NodeStore() {
    m_chunks.reserve(16);
    const Ref ref = allocate(sizeof(JsonObj));
    if (!ref)
        throw std::bad_alloc();
    m_root = new (at<void>(ref)) JsonObj;
}

// One free() per chunk serves both the aligned and the malloc'd ones. No destructor of a node or
// item is run, so nothing placed in a chunk may own memory elsewhere.
NodeStore::~NodeStore() {
    for (char* chunk : m_chunks)
        std::free(chunk);
    m_chunks.clear();
}

char* NodeStore::addChunk(std::size_t bytes, bool aligned, bool handles) {
    // A chunk's number must fit in the 12 bits a 30-bit reference has left above its 18 unit bits:
    // numbers 0 to 4095.
    if (m_chunks.size() == kMaxChunks)
        return nullptr;
    try {
        // Room in the table comes first, so that push_back below cannot throw and lose a chunk
        // already allocated.
        m_chunks.reserve(m_chunks.size() + 1);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // Aligned chunks ignore bytes and are always kChunkSize long. Their alignment lets
    // NodeStore::of find the header by masking a node's address, so nodes must not be put in a
    // malloc'd block.
    char* chunk = static_cast<char*>(aligned ? std::aligned_alloc(kChunkSize, kChunkSize)
                                             : std::malloc(bytes));
    if (!chunk)
        return nullptr;
#ifdef MADV_HUGEPAGE
    // After the first, chunks are backed by huge pages where the system can:
    // a large document then takes one page fault per 2 MB instead of one
    // per 4 KB. The first stays in small pages, so that a small document
    // holds little memory.
    if (aligned && !handles && !m_chunks.empty())
        ::madvise(chunk, kChunkSize, MADV_HUGEPAGE);
#endif
    new (chunk) ChunkHeader{this, 0};
    m_chunks.push_back(chunk);
    return chunk;
}

Ref NodeStore::allocateSlow(std::size_t units) {
    // Something larger than a quarter of a chunk gets a block of its own, so
    // that the room left in the current chunk is not lost.
    if (units > kUnitsPerChunk / 4) {
        // Keeps the byte count below, (kHeaderUnits + units) * 8, from wrapping to a small block.
        if (units > (SIZE_MAX / 8) - kHeaderUnits)
            return 0;
        if (!addChunk((kHeaderUnits + units) * 8, false))
            return 0;
        // m_currentChunk and m_nextUnit are left alone, so small requests go on filling the chunk
        // they were in. As block number 3 with a header of 2 units, the reference is 3 << 18 | 2 =
        // 786434.
        return static_cast<Ref>(m_chunks.size() - 1) << kUnitShift | static_cast<Ref>(kHeaderUnits);
    }
    if (!addChunk(kChunkSize, true))
        return 0;
    // The rest of the previous chunk is given up. It is less than a quarter of a chunk, since a
    // request of at most that size did not fit.
    m_currentChunk = static_cast<Ref>(m_chunks.size() - 1);
    m_nextUnit = kHeaderUnits + units;
    return m_currentChunk << kUnitShift | static_cast<Ref>(kHeaderUnits);
}

Ref NodeStore::newText(std::string_view bytes) {
    // Leaves room for the Text header and for rounding up to whole units without overflow.
    if (bytes.size() > SIZE_MAX - sizeof(Text) - 8)
        return 0;
    const Ref ref = allocate(sizeof(Text) + bytes.size());
    if (!ref)
        return 0;
    auto* text = at<Text>(ref);
    text->size = bytes.size();
    std::memcpy(text->bytes(), bytes.data(), bytes.size());
    return ref;
}

// The trailing parentheses zero the slots, which marks them empty. string() later tests only
// m_byAddress, so if just one array was allocated, it is the refusal set by fail() that keeps
// writers from coming back here.
bool NodeStore::makeCaches() {
    m_byAddress.reset(new (std::nothrow) AddressSlot[kCacheSize]());
    m_byHash.reset(new (std::nothrow) HashSlot[kCacheSize]());
    return m_byAddress && m_byHash;
}

namespace {

// The slot of a cache of kCacheSize slots for a hash.
constexpr std::size_t slotOf(std::uint64_t hash) {
    // The top 12 bits give a slot from 0 to 4095; the static_assert in string() ties this shift to
    // kCacheSize.
    return static_cast<std::size_t>(hash >> (64 - 12));
}

// True when the characters are the bytes of the shared text without its
// quotes; never reads past the end of the characters.
bool sameChars(const Text& text, const char* chars) {
    // The order of the two tests matters: chars[length] is read only once the first length
    // characters have matched and so hold no terminator. For a shared "id" of size 4, length is 2,
    // and "idx" fails on its third character.
    const std::size_t length = text.size - 2;
    return std::strncmp(text.bytes() + 1, chars, length) == 0 && chars[length] == '\0';
}

} // namespace

// Looks the text up by address, then by hash, and renders it only when it is long or needs
// escaping. Callers check refused() first and take 0 to mean that fail() has already been called.
Ref NodeStore::string(const char* chars) {
    static_assert(kCacheSize == std::size_t{1} << 12);
    if (!chars)
        chars = "";
    if (!m_byAddress && !makeCaches()) {
        fail();
        return 0;
    }
    AddressSlot& byAddress =
        m_byAddress[slotOf(reinterpret_cast<std::uintptr_t>(chars) * 0x9E3779B97F4A7C15ULL)];
    // The characters are compared because a caller may reuse one buffer for different texts. An
    // empty slot holds a null address, which cannot match here, so its reference 0 is not
    // followed.
    if (byAddress.chars == chars && sameChars(*at<Text>(byAddress.text), chars))
        return byAddress.text;
    const TextScan scan = scanText(chars);
    const std::string_view view(chars, scan.length);
    // A plain text needs no escaping, so its JSON form is its characters between two quotes: a
    // 4-byte key takes 6 bytes.
    if (scan.plain && scan.length <= kMaxSharedLength) {
        HashSlot& byHash = m_byHash[slotOf(scan.hash)];
        Ref ref = byHash.text;
        const Text* found = ref ? at<Text>(ref) : nullptr;
        // The hash only filters; size and bytes decide, so two texts with equal hashes are not
        // mixed up. A replaced text leaves the slot but stays in its chunk, where earlier items
        // still refer to it.
        if (!found || byHash.hash != scan.hash || found->size != view.size() + 2 ||
            std::memcmp(found->bytes() + 1, view.data(), view.size()) != 0) {
            ref = allocate(sizeof(Text) + view.size() + 2);
            if (!ref) {
                fail();
                return 0;
            }
            auto* quoted = at<Text>(ref);
            quoted->size = view.size() + 2;
            quoted->bytes()[0] = '"';
            std::memcpy(quoted->bytes() + 1, view.data(), view.size());
            quoted->bytes()[view.size() + 1] = '"';
            byHash = {scan.hash, ref};
        }
        // Recorded after a hash hit too, so the next call with this pointer can skip the scan.
        byAddress = {chars, ref};
        return ref;
    }
    Ref ref = 0;
    // These texts enter neither cache, so each call stores a new copy. The scratch string can
    // throw while growing, which is turned into the same 0 as a failed allocation.
    try {
        m_scratch.clear();
        renderString(view, m_scratch);
        ref = newText(m_scratch);
    } catch (const std::bad_alloc&) {
        ref = 0;
    }
    if (!ref)
        fail();
    return ref;
}

Ref NodeStore::real(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    // Keyed by bit pattern, so 0.0 and -0.0 have separate entries and a NaN can match itself. The
    // shift leaves 8 bits, a slot from 0 to 255.
    RealSlot& slot = m_reals[(bits * 0x9E3779B97F4A7C15ULL) >> 56];
    static_assert(kRealCacheSize == 256);
    // The text is tested first because an empty slot has bits 0, the same as the value 0.0.
    if (slot.text && slot.bits == bits)
        return slot.text;
    char buffer[kNumberRoom];
    const Ref ref = newText(std::string_view(buffer, renderReal(value, buffer)));
    if (!ref) {
        fail();
        return 0;
    }
    slot = {bits, ref};
    return ref;
}

void NodeStore::setLimit(std::uint64_t bytes, bool indented) {
    m_limit = bytes;
    m_limitIndented = indented;
    // A document exactly at the limit is accepted. Raising or removing the limit later does not
    // clear a refusal.
    if (bytes && size(indented) > bytes)
        m_refused = true;
}

constexpr std::uint64_t kEmptyContainerSize = 2; // {} or []

JsonItem* NodeStore::append(JsonContainer& container, Ref key, ItemKind kind,
                            std::uint64_t valueSize) {
    // Allocated before it is counted, so that a failed allocation leaves the
    // counts as they were.
    const Ref ref = allocate(kind == ItemKind::Object || kind == ItemKind::Array
                                 ? sizeof(JsonItem) + sizeof(JsonContainer)
                                 : sizeof(JsonItem));
    if (!ref) {
        fail();
        return nullptr;
    }
    // The count grows by this item's own bytes: {} is 2, and adding "a":1 gives 3 + 1 + 1 more, 7
    // in the compact form. On refusal the item's memory stays unused in its chunk and the ring is
    // untouched.
    if (!admit(container.last != 0, container.depth, key ? at<Text>(key)->size : 0, valueSize))
        return nullptr;
    auto* item = at<JsonItem>(ref);
    // A first item refers to itself. With one item at 10, adding one at 12 makes 12 point to 10,
    // then 10 to 12, and last becomes 12. This makes appending constant in time and still lets a
    // reader start from the first item.
    const Ref first = container.last ? at<JsonItem>(container.last)->next() : ref;
    item->nextAndKind = first | static_cast<Ref>(kind) << JsonItem::kKindShift;
    item->key = key;
    if (container.last) {
        JsonItem* last = at<JsonItem>(container.last);
        // Only the link is replaced; the top two bits keep the kind of the previous item.
        last->nextAndKind = ref | (last->nextAndKind & ~JsonItem::kRefMask);
    }
    container.last = ref;
    return item;
}

JsonContainer* NodeStore::appendContainer(JsonContainer& container, Ref key, ItemKind kind) {
    // The item and its node in one piece of memory: the node's reference is
    // the unit after the item's.
    static_assert(sizeof(JsonObj) == sizeof(JsonContainer) &&
                  sizeof(JsonArray) == sizeof(JsonContainer) && sizeof(JsonContainer) == 8);
    JsonItem* item = append(container, key, kind, kEmptyContainerSize);
    if (!item)
        return nullptr;
    // append() has just set container.last to the new item, so the node is two units further on.
    const Ref ref = container.last + sizeof(JsonItem) / 8;
    void* node = at<void>(ref);
    const std::uint32_t depth =
        std::min<std::uint32_t>(container.depth + 1, static_cast<std::uint32_t>(kMaxIndentLevels));
    item->container = ref;
    if (kind == ItemKind::Object)
        return new (node) JsonObj{{0, depth}};
    return new (node) JsonArray{{0, depth}};
}

} // namespace Halvoran::detail

namespace Halvoran {

using detail::ItemKind;
using detail::JsonContainer;
using detail::JsonItem;
using detail::NodeStore;
using detail::Ref;
using detail::Text;

// Every text and node is allocated before the item joins its container, so
// a failed allocation leaves no half-made item behind; a refused write adds
// nothing, and once the document has refused, nothing more is allocated.

JsonDocument::JsonDocument() : impl_(std::make_unique<Impl>()) {}
// Defined where Impl is complete, as unique_ptr needs in order to delete it.
JsonDocument::~JsonDocument() = default;

JsonObj& JsonDocument::root() {
    return impl_->store.root();
}

void JsonDocument::setLimit(std::uint64_t bytes, bool indented) {
    impl_->store.setLimit(bytes, indented);
}

bool JsonDocument::stream(std::FILE* out, bool indented) {
    if (!out)
        return false;
    try {
        // The store takes ownership of the sink. The try block covers its allocation, so running
        // out of memory is reported as false, like a refused start.
        return impl_->store.startStream(
            std::make_unique<detail::FileSink>(out, detail::Output::kStreamBufferSize), nullptr,
            indented);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool JsonDocument::stream(JsonTextSink& text) {
    // The sink is borrowed, so the text object must outlive the stream. It is written compact, but
    // as held text, so the limit keeps the form given to setLimit.
    return impl_->store.startStream(nullptr, &text.sink(), false, true);
}

bool JsonDocument::finish() {
    return impl_->store.finishStream();
}

bool JsonDocument::outOfOrder() const {
    return impl_->store.outOfOrder();
}

// Covers every refusal that did not come from a failed allocation, so once the document has
// refused, exactly one of this and outOfMemory() is true.
bool JsonDocument::overLimit() const {
    return impl_->store.refused() && !impl_->store.failed();
}

bool JsonDocument::outOfMemory() const {
    return impl_->store.refused() && impl_->store.failed();
}

std::uint64_t JsonDocument::size(bool indented) const {
    return impl_->store.size(indented);
}

namespace {

// A scalar: its rendered text under the key (0 in an array).
void writeText(JsonContainer& container, NodeStore& store, Ref key, Ref text) {
    // The text is already rendered, so its stored size is exactly what the item adds as a value.
    if (JsonItem* item = store.append(container, key, ItemKind::Text, store.at<Text>(text)->size))
        item->text = text;
}

} // namespace

void writeInteger(JsonObj& obj, const char* key, std::int64_t value) {
    // The store is found from the node's address, so obj must be a node handed out by a document,
    // not one made or copied by the caller.
    NodeStore& store = NodeStore::of(obj);
    if (store.refused())
        return;
    char digits[detail::kNumberRoom];
    // A stored item keeps the number itself; the digits serve for its size, or as the text when
    // streaming.
    const std::size_t size = detail::renderInteger(value, digits);
    // A null key would mean an array element to the stream, so a member replaces it.
    if (store.streaming())
        return store.streamScalar(obj, key ? key : "", std::string_view(digits, size));
    if (const Ref keyText = store.string(key))
        if (JsonItem* item = store.append(obj, keyText, ItemKind::Integer, size))
            item->integer = value;
}

void writeReal(JsonObj& obj, const char* key, double value) {
    NodeStore& store = NodeStore::of(obj);
    if (store.refused())
        return;
    if (store.streaming())
        return store.streamReal(obj, key ? key : "", value);
    // A 0 from either call ends the write with the refusal already set. Writers return nothing, so
    // callers learn of it from the document.
    if (const Ref keyText = store.string(key))
        if (const Ref text = store.real(value))
            writeText(obj, store, keyText, text);
}

void writeReal(JsonArray& array, double value) {
    NodeStore& store = NodeStore::of(array);
    if (store.refused())
        return;
    if (store.streaming())
        return store.streamReal(array, nullptr, value);
    // Key 0 marks an array element, for which no key or colon is counted.
    if (const Ref text = store.real(value))
        writeText(array, store, 0, text);
}

void writeString(JsonObj& obj, const char* key, const char* value) {
    NodeStore& store = NodeStore::of(obj);
    if (store.refused())
        return;
    if (store.streaming())
        return store.streamString(obj, key ? key : "", value);
    if (const Ref keyText = store.string(key))
        if (const Ref text = store.string(value))
            writeText(obj, store, keyText, text);
}

void writeString(JsonArray& array, const char* value) {
    NodeStore& store = NodeStore::of(array);
    if (store.refused())
        return;
    if (store.streaming())
        return store.streamString(array, nullptr, value);
    if (const Ref text = store.string(value))
        writeText(array, store, 0, text);
}

// Null means refused, so callers must check before writing into the result. While streaming, the
// result is only a handle: pass it back to these functions, but do not read its fields.
JsonObj* addObject(JsonObj& obj, const char* key) {
    NodeStore& store = NodeStore::of(obj);
    if (store.refused())
        return nullptr;
    if (store.streaming())
        return static_cast<JsonObj*>(store.streamContainer(obj, key ? key : "", true));
    const Ref keyText = store.string(key);
    return keyText ? static_cast<JsonObj*>(store.appendContainer(obj, keyText, ItemKind::Object))
                   : nullptr;
}

JsonObj* addObject(JsonArray& array) {
    NodeStore& store = NodeStore::of(array);
    if (store.refused())
        return nullptr;
    if (store.streaming())
        return static_cast<JsonObj*>(store.streamContainer(array, nullptr, true));
    return static_cast<JsonObj*>(store.appendContainer(array, 0, ItemKind::Object));
}

JsonArray* addArray(JsonObj& obj, const char* key) {
    NodeStore& store = NodeStore::of(obj);
    if (store.refused())
        return nullptr;
    if (store.streaming())
        return static_cast<JsonArray*>(store.streamContainer(obj, key ? key : "", false));
    // The key is stored before the item, so when it fails the object gains no member without a
    // name.
    const Ref keyText = store.string(key);
    return keyText ? static_cast<JsonArray*>(store.appendContainer(obj, keyText, ItemKind::Array))
                   : nullptr;
}

JsonArray* addArray(JsonArray& array) {
    NodeStore& store = NodeStore::of(array);
    if (store.refused())
        return nullptr;
    if (store.streaming())
        return static_cast<JsonArray*>(store.streamContainer(array, nullptr, false));
    // The new array joins its parent empty, already counted as 2 bytes; its elements add theirs as
    // they are written.
    return static_cast<JsonArray*>(store.appendContainer(array, 0, ItemKind::Array));
}

} // namespace Halvoran
