// Streaming a JSON document: each write puts its text out at once. A
// container stays open until something is written into one of its
// ancestors; then it is closed, and its closing bracket is written. So the
// store keeps only the containers open on the way from the root to the last
// one written into, and hands out handles for the others: addresses that
// take no memory and are never handed out twice, so that a container is
// found among the open ones by its address alone.
#include "JsonModel.h"

#include <bit>
#include <cstring>
#include <new>

namespace Halvoran::detail {

namespace {

constexpr std::size_t kStreamRealSlots = 256;
// Items up to this size are put together in the output's buffer directly.
constexpr std::size_t kDirectRoom = Output::kMaxRoom;

} // namespace

bool NodeStore::startStream(std::unique_ptr<Sink> owned, Sink* sink, bool indented, bool held) {
    if (owned)
        sink = owned.get();
    if (m_stream || m_refused || m_root->last || !sink)
        return false;
    try {
        auto stream = std::make_unique<Stream>(std::move(owned), *sink);
        stream->open.reserve(64);
        stream->reals.reset(new Stream::RealSlot[kStreamRealSlots]());
        stream->open.push_back(Stream::opened(m_root, true, 0));
        stream->out.put('{');
        m_stream = std::move(stream);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_streamIndented = indented;
    m_streamLimitIndented = held ? m_limitIndented : indented;
    if (m_limit && size(m_streamLimitIndented) > m_limit)
        m_refused = true;
    return true;
}

// Most writes go into the container written into last: nothing to close.
inline bool NodeStore::enter(const JsonContainer& container, std::size_t& level) {
    const std::vector<Stream::Open>& open = m_stream->open;
    if (open.empty() || open.back().node != &container)
        return closeAbove(container, level);
    level = open.size() - 1;
    return true;
}

bool NodeStore::closeAbove(const JsonContainer& container, std::size_t& level) {
    Stream& stream = *m_stream;
    // Those opened after it are above it, and are closed. A container that
    // is not open is never found: then everything is closed, and the
    // document, refused, is cut short anyway.
    while (!stream.open.empty() && stream.open.back().node != &container) {
        const Stream::Open& top = stream.open.back();
        if (top.hasItems && m_streamIndented)
            stream.out.put(kLine, top.closingLine);
        stream.out.put(top.object ? '}' : ']');
        stream.open.pop_back();
    }
    if (stream.open.empty()) {
        m_outOfOrder = true;
        fail();
        return false;
    }
    level = stream.open.size() - 1;
    return true;
}

inline NodeStore::StreamValue NodeStore::streamKey(const char* key) {
    bool plain = false;
    const std::size_t length = plainLength(key, plain);
    if (plain)
        return {std::string_view(key, length), true};
    try {
        m_stream->key.clear();
        renderString(std::string_view(key, length), m_stream->key);
    } catch (const std::bad_alloc&) {
        fail();
        return {};
    }
    return {m_stream->key};
}

// The counts of admit(), with the lines of the container worked out when it was
// opened, and only the form the stream is limited in compared with the limit.
inline bool NodeStore::admitStreamed(bool hasItems, std::uint64_t itemLine,
                                     std::uint64_t closingLine, std::uint64_t keySize,
                                     std::uint64_t valueSize) {
    const std::uint64_t keyed = keySize != 0;
    const std::uint64_t compact = std::uint64_t{hasItems} + keySize + keyed + valueSize;
    const std::uint64_t indented = compact + itemLine + keyed + (hasItems ? 0 : closingLine);
    if (m_limit &&
        (m_streamLimitIndented ? m_indentedSize + indented : m_compactSize + compact) > m_limit) {
        m_refused = true;
        return false;
    }
    m_compactSize += compact;
    m_indentedSize += indented;
    return true;
}

// Every write comes here, inlined into each kind of write so that the value's
// bytes stay in registers.
[[gnu::always_inline]] inline bool NodeStore::streamItem(const JsonContainer& container,
                                                         const char* key, StreamValue value,
                                                         std::uint64_t counted) {
    std::size_t level = 0;
    if (m_refused || !enter(container, level))
        return false;
    Stream& stream = *m_stream;
    StreamValue keyText;
    if (key) {
        keyText = streamKey(key);
        if (!keyText.size())
            return false;
    }
    Stream::Open& open = stream.open.back();
    const bool comma = open.hasItems;
    if (!admitStreamed(comma, open.itemLine, open.closingLine, keyText.size(), counted))
        return false;
    open.hasItems = true;
    Output& out = stream.out;
    const bool indented = m_streamIndented;
    const std::size_t line = indented ? open.itemLine : 0;
    // The item's bytes in one piece when they fit a small room, as most do.
    // The comma and the quotes are stored whether they are wanted or not and
    // kept by moving past them only when wanted: a byte stored and not kept
    // is overwritten by the next (the room holds one byte more than the item).
    const std::size_t size = 1 + line + keyText.size() + 2 + 2 + value.bytes.size();
    if (size < kDirectRoom) {
        char* at = out.room(size + 1);
        *at = ',';
        at += comma;
        if (line) {
            std::memcpy(at, kLine, line);
            at += line;
        }
        if (key) {
            *at = '"';
            at += keyText.quoted;
            copyBytes(at, keyText.bytes.data(), keyText.bytes.size());
            at += keyText.bytes.size();
            *at = '"';
            at += keyText.quoted;
            at[0] = ':';
            at[1] = ' ';
            at += 1 + indented;
        }
        *at = '"';
        at += value.quoted;
        copyBytes(at, value.bytes.data(), value.bytes.size());
        at += value.bytes.size();
        *at = '"';
        at += value.quoted;
        out.advance(at);
        return true;
    }
    if (comma)
        out.put(',');
    out.put(kLine, line);
    if (key) {
        if (keyText.quoted)
            out.put('"');
        out.put(keyText.bytes.data(), keyText.bytes.size());
        if (keyText.quoted)
            out.put('"');
        out.put(": ", indented ? 2 : 1);
    }
    if (value.quoted)
        out.put('"');
    out.put(value.bytes.data(), value.bytes.size());
    if (value.quoted)
        out.put('"');
    return true;
}

void NodeStore::streamScalar(const JsonContainer& container, const char* key,
                             std::string_view value) {
    streamItem(container, key, {value}, value.size());
}

void NodeStore::streamString(const JsonContainer& container, const char* key, const char* value) {
    if (!value)
        value = "";
    bool plain = false;
    const std::size_t length = plainLength(value, plain);
    if (plain) {
        streamItem(container, key, {std::string_view(value, length), true}, length + 2);
        return;
    }
    try {
        m_scratch.clear();
        renderString(std::string_view(value, length), m_scratch);
    } catch (const std::bad_alloc&) {
        fail();
        return;
    }
    streamScalar(container, key, m_scratch);
}

void NodeStore::streamReal(const JsonContainer& container, const char* key, double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    static_assert(kStreamRealSlots == 256);
    Stream::RealSlot& slot = m_stream->reals[(bits * 0x9E3779B97F4A7C15ULL) >> 56];
    if (!slot.size || slot.bits != bits) {
        slot.size = static_cast<std::uint8_t>(renderReal(value, slot.text));
        slot.bits = bits;
    }
    streamScalar(container, key, std::string_view(slot.text, slot.size));
}

JsonContainer* NodeStore::streamContainer(const JsonContainer& container, const char* key,
                                          bool object) {
    if (m_refused)
        return nullptr;
    Stream& stream = *m_stream;
    if (stream.nextHandle == stream.handlesEnd) {
        // A chunk of handles: only its header is written, so the rest of it
        // is never given memory.
        char* chunk = addChunk(kChunkSize, true, true);
        if (!chunk) {
            fail();
            return nullptr;
        }
        stream.nextHandle = chunk + sizeof(ChunkHeader);
        stream.handlesEnd = chunk + kChunkSize;
    }
    try {
        std::vector<Stream::Open>& open = stream.open;
        if (open.size() == open.capacity())
            open.reserve(2 * open.capacity());
    } catch (const std::bad_alloc&) {
        fail();
        return nullptr;
    }
    // Counted as an empty container, both brackets; the closing one is
    // written when the container is closed.
    if (!streamItem(container, key, {object ? "{" : "["}, 2))
        return nullptr;
    auto* node = reinterpret_cast<JsonContainer*>(stream.nextHandle);
    stream.nextHandle += sizeof(JsonContainer);
    stream.open.push_back(Stream::opened(node, object, stream.open.size()));
    return node;
}

bool NodeStore::finishStream() {
    // After the root is closed nothing is open: a later write is out of order.
    std::size_t level = 0;
    if (!m_stream || m_stream->open.empty() || m_refused || !enter(*m_root, level))
        return false;
    if (m_stream->open.back().hasItems && m_streamIndented)
        m_stream->out.put('\n');
    m_stream->out.put('}');
    m_stream->open.clear();
    return m_stream->out.finish();
}

} // namespace Halvoran::detail
