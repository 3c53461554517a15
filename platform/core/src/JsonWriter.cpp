// Writing a JSON document as text: RapidJSON's writers fed straight from the
// node tree, with an explicit stack so that depth costs no recursion.
#include "JsonModel.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace Halvoran::detail {

namespace {

// Indentation grows by two spaces per level up to this many levels; deeper
// values are written at the indentation of the last one, so a deep tree
// costs output in proportion to its size, not to the square of its depth.
constexpr std::size_t kMaxIndentLevels = 32;
constexpr std::size_t kMaxIndent = 2 * kMaxIndentLevels;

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

// The bytes of one well-formed UTF-8 sequence at the start of text, or, when
// the text starts with an ill-formed one, its maximal subpart (the longest
// start of a well-formed sequence, at least one byte), which is replaced by
// one U+FFFD. Byte ranges as in the Unicode table of well-formed sequences.
struct Utf8Unit {
    std::size_t length;
    bool valid;
};

Utf8Unit nextUtf8Unit(const unsigned char* text, std::size_t size) {
    const unsigned char lead = text[0];
    if (lead < 0x80)
        return {1, true};
    std::size_t trailing;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trailing = 1;
    } else if (lead == 0xE0) {
        trailing = 2;
        low = 0xA0; // no overlong forms
    } else if (lead == 0xED) {
        trailing = 2;
        high = 0x9F; // no surrogates
    } else if (lead >= 0xE1 && lead <= 0xEF) {
        trailing = 2;
    } else if (lead == 0xF0) {
        trailing = 3;
        low = 0x90; // no overlong forms
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        trailing = 3;
    } else if (lead == 0xF4) {
        trailing = 3;
        high = 0x8F; // nothing above U+10FFFF
    } else {
        return {1, false}; // a continuation byte, C0, C1 or F5-FF
    }
    for (std::size_t i = 1; i <= trailing; ++i) {
        if (i >= size || text[i] < low || text[i] > high)
            return {i, false};
        low = 0x80;
        high = 0xBF;
    }
    return {trailing + 1, true};
}

// The text itself when it is valid UTF-8, otherwise a copy in scratch with
// each ill-formed sequence replaced by U+FFFD.
std::string_view validUtf8(std::string_view text, std::string& scratch) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    bool repairing = false;
    while (i < size) {
        if (bytes[i] < 0x80) {
            const std::size_t start = i;
            while (i < size && bytes[i] < 0x80)
                ++i;
            if (repairing)
                scratch.append(text, start, i - start);
            continue;
        }
        const Utf8Unit unit = nextUtf8Unit(bytes + i, size - i);
        if (!unit.valid && !repairing) {
            repairing = true;
            scratch.assign(text, 0, i);
        }
        if (repairing) {
            if (unit.valid)
                scratch.append(text, i, unit.length);
            else
                scratch.append("\xEF\xBF\xBD");
        }
        i += unit.length;
    }
    return repairing ? std::string_view(scratch) : text;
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
            if (item->key && !text(*item->key, true))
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
                if (!text(*item->string, false))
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

bool JsonDocument::write(std::FILE* out, bool indented) const {
    if (!out)
        return false;
    auto stream = std::make_unique<detail::FileStream>(out); // the buffer is large
    const bool complete = detail::writeJson(impl_->root, *stream, indented);
    stream->Flush();
    return complete && !stream->failed() && std::fflush(out) == 0;
}

std::string JsonDocument::toString(bool indented) const {
    std::string text;
    detail::StringStream stream(text);
    if (!detail::writeJson(impl_->root, stream, indented))
        text.clear(); // no half-written document
    return text;
}

} // namespace Halvoran
