// Writing a JSON document as text: the rendered texts of the nodes copied
// into a large buffer, with an explicit stack so that depth costs no
// recursion. The layout is RapidJSON's: compact, or indented by two spaces
// per level with ": " after keys and empty containers as {} and [].
#include "JsonModel.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Halvoran::detail {

namespace {

// Where the text goes: a FILE through a large buffer, or a string. Writing
// to a FILE stops at the first failed write.
class Output {
public:
    explicit Output(std::FILE* file)
        : m_file(file), m_buffer(new char[kBufferSize]), m_begin(m_buffer.get()), m_cur(m_begin),
          m_end(m_begin + kBufferSize) {}
    // Writes into text, which is given the expected size at once.
    Output(std::string& text, std::uint64_t expected) : m_text(&text) {
        text.resize(expected);
        m_begin = m_cur = text.data();
        m_end = m_begin + text.size();
    }

    void put(const char* bytes, std::size_t size) {
        if (static_cast<std::size_t>(m_end - m_cur) < size) {
            putSlow(bytes, size);
            return;
        }
        std::memcpy(m_cur, bytes, size);
        m_cur += size;
    }
    void put(char c) {
        if (m_cur == m_end) {
            putSlow(&c, 1);
            return;
        }
        *m_cur++ = c;
    }
    bool failed() const { return m_failed; }
    // Writes out what is buffered; false when a write failed.
    bool finish() {
        if (m_text)
            m_text->resize(static_cast<std::size_t>(m_cur - m_begin));
        else
            flush();
        return !m_failed;
    }

private:
    static constexpr std::size_t kBufferSize = 1 << 20;

    void flush() {
        const auto used = static_cast<std::size_t>(m_cur - m_begin);
        if (used && !m_failed && std::fwrite(m_begin, 1, used, m_file) != used)
            m_failed = true;
        m_cur = m_begin;
    }
    void putSlow(const char* bytes, std::size_t size) {
        if (m_text) {
            const auto used = static_cast<std::size_t>(m_cur - m_begin);
            m_text->resize(std::max(used + size, 2 * m_text->size()));
            m_begin = m_text->data();
            m_cur = m_begin + used;
            m_end = m_begin + m_text->size();
        } else {
            flush();
            if (size >= kBufferSize) {
                if (!m_failed && std::fwrite(bytes, 1, size, m_file) != size)
                    m_failed = true;
                return;
            }
        }
        std::memcpy(m_cur, bytes, size);
        m_cur += size;
    }

    std::FILE* m_file = nullptr;
    std::string* m_text = nullptr;
    std::unique_ptr<char[]> m_buffer;
    char* m_begin;
    char* m_cur;
    char* m_end;
    bool m_failed = false;
};

// A line end and the deepest indentation; a line at some level is its start.
constexpr char kLine[] = "\n                                                                ";
static_assert(sizeof kLine == kMaxIndent + 2);

void write(const NodeStore& store, Output& out, bool indented) {
    struct Frame {
        Ref next; // 0 when all items are written
        Ref last;
        std::size_t depth;
        bool object;
        bool started;
    };
    std::vector<Frame> open;
    // Nothing is added while the document is written: the chunk table stays.
    char* const* const chunks = store.chunks();
    auto itemAt = [chunks](Ref ref) { return NodeStore::at<const JsonItem>(chunks, ref); };
    auto textAt = [chunks](Ref ref) { return NodeStore::at<const Text>(chunks, ref); };
    const JsonObj& root = store.root();
    out.put('{');
    if (!root.last) {
        out.put('}');
        return;
    }
    open.push_back({itemAt(root.last)->next(), root.last, 0, true, false});
    while (!open.empty() && !out.failed()) {
        Frame& top = open.back();
        if (!top.next) {
            if (indented)
                out.put(kLine, 1 + indentOf(top.depth));
            out.put(top.object ? '}' : ']');
            open.pop_back();
            continue;
        }
        const JsonItem* item = itemAt(top.next);
        top.next = top.next == top.last ? 0 : item->next();
        if (top.started)
            out.put(',');
        top.started = true;
        if (indented)
            out.put(kLine, 1 + indentOf(top.depth + 1));
        if (item->key) {
            const Text* key = textAt(item->key);
            out.put(key->bytes(), key->size);
            if (indented)
                out.put(": ", 2);
            else
                out.put(':');
        }
        switch (item->kind()) {
        case ItemKind::Integer: {
            char digits[kNumberRoom];
            out.put(digits, renderInteger(item->integer, digits));
            break;
        }
        case ItemKind::Text: {
            const Text* text = textAt(item->text);
            out.put(text->bytes(), text->size);
            break;
        }
        case ItemKind::Object:
        case ItemKind::Array: {
            const bool object = item->kind() == ItemKind::Object;
            const JsonContainer* node = NodeStore::at<const JsonContainer>(chunks, item->container);
            if (!node->last) {
                out.put(object ? "{}" : "[]", 2);
                break;
            }
            out.put(object ? '{' : '[');
            // top is not used after this
            open.push_back({itemAt(node->last)->next(), node->last, node->depth, object, false});
            break;
        }
        }
    }
}

} // namespace

} // namespace Halvoran::detail

namespace Halvoran {

bool JsonDocument::fits(bool indented) const {
    const detail::NodeStore& store = impl_->store;
    if (store.refused())
        return false;
    if (store.limit() && store.size(indented) > store.limit()) {
        store.refuse();
        return false;
    }
    return true;
}

bool JsonDocument::write(std::FILE* out, bool indented) const {
    if (!out || !fits(indented))
        return false;
    detail::Output output(out);
    detail::write(impl_->store, output, indented);
    return output.finish() && std::fflush(out) == 0;
}

std::string JsonDocument::toString(bool indented) const {
    std::string text;
    if (!fits(indented))
        return text;
    detail::Output output(text, impl_->store.size(indented));
    detail::write(impl_->store, output, indented);
    output.finish();
    return text;
}

} // namespace Halvoran
