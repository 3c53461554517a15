// Streaming a JSON document: each write puts its text out at once. A
// container stays open until something is written into one of its
// ancestors; then it is closed, and its closing bracket is written. So the
// store keeps only the nodes, and the containers open on the way from the
// root to the last one written into.
#include "JsonModel.h"

#include <bit>
#include <new>

namespace Halvoran::detail {

namespace {

constexpr std::size_t kStreamRealSlots = 256;

} // namespace

bool NodeStore::startStream(std::FILE* out, bool indented) {
    if (m_stream || m_refused || m_root->last || !out)
        return false;
    try {
        auto stream = std::make_unique<Stream>(out);
        stream->open.reserve(64);
        stream->reals.reset(new Stream::RealSlot[kStreamRealSlots]());
        stream->open.push_back({m_root, true});
        stream->out.put('{');
        m_stream = std::move(stream);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_streamIndented = indented;
    if (m_limit && size(indented) > m_limit)
        m_refused = true;
    return true;
}

bool NodeStore::enter(JsonContainer& container) {
    Stream& stream = *m_stream;
    const std::size_t level = container.depth;
    if (level >= stream.open.size() || stream.open[level].container != &container) {
        m_outOfOrder = true;
        fail();
        return false;
    }
    while (stream.open.size() > level + 1) {
        const Stream::Open& top = stream.open.back();
        if (top.container->last && m_streamIndented)
            stream.out.put(kLine, 1 + indentOf(top.container->depth));
        stream.out.put(top.object ? '}' : ']');
        stream.open.pop_back();
    }
    return true;
}

void NodeStore::streamScalar(JsonContainer& container, const char* key, std::string_view value) {
    streamItem(container, key, value, value.size());
}

bool NodeStore::streamItem(JsonContainer& container, const char* key, std::string_view text,
                           std::uint64_t counted) {
    if (m_refused || !enter(container))
        return false;
    Stream& stream = *m_stream;
    if (key) {
        try {
            stream.key.clear();
            const TextScan scan = scanText(key);
            renderString(std::string_view(key, scan.length), stream.key);
        } catch (const std::bad_alloc&) {
            fail();
            return false;
        }
    }
    if (!admit(container, key ? stream.key.size() : 0, counted))
        return false;
    Output& out = stream.out;
    if (container.last)
        out.put(',');
    container.last = 1;
    if (m_streamIndented)
        out.put(kLine, 1 + indentOf(std::size_t{container.depth} + 1));
    if (key) {
        out.put(stream.key.data(), stream.key.size());
        if (m_streamIndented)
            out.put(": ", 2);
        else
            out.put(':');
    }
    out.put(text.data(), text.size());
    return true;
}

void NodeStore::streamString(JsonContainer& container, const char* key, const char* value) {
    if (!value)
        value = "";
    try {
        m_scratch.clear();
        const TextScan scan = scanText(value);
        if (scan.plain) {
            m_scratch.reserve(scan.length + 2);
            m_scratch.push_back('"');
            m_scratch.append(value, scan.length);
            m_scratch.push_back('"');
        } else {
            renderString(std::string_view(value, scan.length), m_scratch);
        }
    } catch (const std::bad_alloc&) {
        fail();
        return;
    }
    streamScalar(container, key, m_scratch);
}

void NodeStore::streamReal(JsonContainer& container, const char* key, double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    static_assert(kStreamRealSlots == 256);
    Stream::RealSlot& slot = m_stream->reals[(bits * 0x9E3779B97F4A7C15ULL) >> 56];
    if (!slot.size || slot.bits != bits) {
        slot.size = static_cast<std::uint8_t>(renderReal(value, slot.text));
        slot.bits = bits;
    }
    streamScalar(container, key, std::string_view(slot.text, slot.size));
}

JsonContainer* NodeStore::streamContainer(JsonContainer& container, const char* key, bool object) {
    if (m_refused)
        return nullptr;
    // The node lives in the chunks like any other; its depth is its level,
    // not capped, since it also finds its place among the open containers.
    const Ref ref = allocate(sizeof(JsonContainer));
    if (!ref) {
        fail();
        return nullptr;
    }
    try {
        std::vector<Stream::Open>& open = m_stream->open;
        if (open.size() == open.capacity())
            open.reserve(2 * open.capacity());
    } catch (const std::bad_alloc&) {
        fail();
        return nullptr;
    }
    // Counted as an empty container, both brackets; the closing one is
    // written when the container is closed.
    if (!streamItem(container, key, object ? "{" : "[", 2))
        return nullptr;
    const JsonContainer fields{0, container.depth + 1};
    JsonContainer* node = object ? static_cast<JsonContainer*>(new (at<void>(ref)) JsonObj{fields})
                                 : new (at<void>(ref)) JsonArray{fields};
    m_stream->open.push_back({node, object});
    return node;
}

bool NodeStore::finishStream() {
    // After the root is closed nothing is open: a later write is out of order.
    if (!m_stream || m_stream->open.empty() || m_refused || !enter(*m_root))
        return false;
    if (m_root->last && m_streamIndented)
        m_stream->out.put('\n');
    m_stream->out.put('}');
    m_stream->open.clear();
    return m_stream->out.finish();
}

} // namespace Halvoran::detail
