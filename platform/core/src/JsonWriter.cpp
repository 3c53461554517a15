// Writing a JSON document as text: RapidJSON's writers fed straight from the
// node tree, with an explicit stack so that depth costs no recursion.
#include "JsonModel.h"
#include "JsonText.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace Halvoran::detail {

namespace {

// A buffered stream over a FILE that remembers whether a write failed.
class FileStream {
public:
    using Ch = char;
    explicit FileStream(std::FILE* file) : m_file(file) {}
    void Put(char c) {
        if (m_used == sizeof(m_buffer))
            Flush();
        m_buffer[m_used++] = c;
    }
    void PutN(char c, std::size_t n) {
        while (n) {
            if (m_used == sizeof(m_buffer))
                Flush();
            const std::size_t part = std::min(n, sizeof(m_buffer) - m_used);
            std::fill_n(m_buffer + m_used, part, c);
            m_used += part;
            n -= part;
        }
    }
    void Flush() {
        if (m_used && std::fwrite(m_buffer, 1, m_used, m_file) != m_used)
            m_failed = true;
        m_used = 0;
    }
    bool failed() const { return m_failed; }

private:
    std::FILE* m_file;
    std::size_t m_used = 0;
    bool m_failed = false;
    char m_buffer[64 * 1024];
};

class StringStream {
public:
    using Ch = char;
    explicit StringStream(std::string& text) : m_text(text) {}
    void Put(char c) { m_text.push_back(c); }
    void PutN(char c, std::size_t n) { m_text.append(n, c); }
    void Flush() {}

private:
    std::string& m_text;
};

// The pretty writer's only run of repeated characters is the indentation of
// a line; found by argument-dependent lookup in place of RapidJSON's own.
void PutN(FileStream& stream, char c, std::size_t n) {
    stream.PutN(c, std::min(n, kMaxIndent));
}

void PutN(StringStream& stream, char c, std::size_t n) {
    stream.PutN(c, std::min(n, kMaxIndent));
}

template <class Writer> class TreeWriter {
public:
    explicit TreeWriter(Writer& writer) : m_writer(writer) {}

    bool write(const JsonObj& root) {
        struct Frame {
            const JsonItem* next;
            bool object;
        };
        std::vector<Frame> open;
        m_writer.StartObject();
        open.push_back({root.first, true});
        while (!open.empty()) {
            Frame& top = open.back();
            const JsonItem* item = top.next;
            if (!item) {
                if (top.object)
                    m_writer.EndObject();
                else
                    m_writer.EndArray();
                open.pop_back();
                continue;
            }
            top.next = item->next;
            if (item->key && !text(item->key->chars, true))
                return false;
            switch (item->kind) {
            case ItemKind::Integer:
                m_writer.Int64(item->integer);
                break;
            case ItemKind::Real:
                if (std::isfinite(item->real))
                    m_writer.Double(item->real);
                else
                    m_writer.Null();
                break;
            case ItemKind::String:
                if (!text(item->string->chars, false))
                    return false;
                break;
            case ItemKind::Object:
                m_writer.StartObject();
                open.push_back({item->object->first, true}); // top is not used after this
                break;
            case ItemKind::Array:
                m_writer.StartArray();
                open.push_back({item->array->first, false});
                break;
            }
        }
        return true;
    }

private:
    // False for a text longer than the writer's length type can hold.
    bool text(std::string_view chars, bool key) {
        const std::string_view valid = validUtf8(chars, m_scratch);
        if (valid.size() > std::numeric_limits<rapidjson::SizeType>::max())
            return false;
        const auto length = static_cast<rapidjson::SizeType>(valid.size());
        if (key)
            m_writer.Key(valid.data(), length);
        else
            m_writer.String(valid.data(), length);
        return true;
    }

    Writer& m_writer;
    std::string m_scratch;
};

template <class Stream> bool writeJson(const JsonObj& root, Stream& out, bool indented) {
    if (indented) {
        rapidjson::PrettyWriter<Stream> writer(out);
        writer.SetIndent(' ', 2);
        return TreeWriter(writer).write(root);
    }
    rapidjson::Writer<Stream> writer(out);
    return TreeWriter(writer).write(root);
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
    auto stream = std::make_unique<detail::FileStream>(out); // the buffer is large
    const bool complete = detail::writeJson(impl_->root, *stream, indented);
    stream->Flush();
    return complete && !stream->failed() && std::fflush(out) == 0;
}

std::string JsonDocument::toString(bool indented) const {
    std::string text;
    if (!fits(indented))
        return text;
    text.reserve(impl_->store.size(indented));
    detail::StringStream stream(text);
    if (!detail::writeJson(impl_->root, stream, indented))
        text.clear(); // no half-written document
    return text;
}

} // namespace Halvoran
