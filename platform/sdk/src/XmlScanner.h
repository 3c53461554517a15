// A pull scanner over a file's bytes, in place: each call of next() reads one
// start tag (with its attributes), end tag or piece of character data, ends
// its names and values with zeros written over the byte after them, and
// leaves the text raw for XmlText's conversions. It checks what XML requires
// of the markup (names, quotes, '=' and white space between attributes, end
// tags that match, comments, processing instructions, CDATA sections and a
// DOCTYPE, which it skips unread) and stops at the first fault with its place.
// Nothing is allocated per element: the attributes of the current tag live in
// one vector that each tag reuses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace telmur_api::detail {

class XmlScanner {
public:
    enum class Event { StartTag, EndTag, Text, End, Error };

    struct Attribute {
        char* name;
        std::uint32_t nameLength;
        char* value; // raw, zero-terminated
    };

    // text holds size bytes followed by at least one zero.
    XmlScanner(char* text, std::size_t size);

    // The next event. After StartTag: name(), attributes(), selfClosing() (no
    // EndTag follows then). After Text: text() and cdata(). After Error:
    // errorAt() and error(). End when the file is read and every element closed.
    Event next();

    char* name() const { return name_; }
    std::size_t nameLength() const { return nameLength_; }
    const std::vector<Attribute>& attributes() const { return attributes_; }
    bool selfClosing() const { return selfClosing_; }
    char* text() const { return text_; }
    bool cdata() const { return cdata_; }
    // Whether any element has started yet.
    bool sawElement() const { return sawElement_; }
    std::size_t errorAt() const { return errorAt_; }
    const char* error() const { return error_; }

private:
    Event fail(const char* at, const char* what);
    // After '<': true with event set, false for markup that makes no event.
    bool tag(Event& event);
    Event startTag();
    Event endTag();
    bool exclamation(Event& event);
    bool question(Event& event);
    bool doctype(Event& event);
    // Where a search that ran to the end of the file is faulted: the last byte, as pugixml
    // placed it.
    const char* lastByte() const { return end_ > begin_ ? end_ - 1 : end_; }
    void skipSpace() {
        while (isSpace(*p_))
            ++p_;
    }
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    char* const begin_;
    char* const end_;
    char* p_;
    bool afterLt_ = false;            // the '<' at p_ - 1 was overwritten to end a text
    const char* writtenLt_ = nullptr; // the last '<' overwritten so
    std::vector<char*> open_;         // names of the open elements, innermost last
    std::vector<Attribute> attributes_;
    char* name_ = nullptr;
    std::size_t nameLength_ = 0;
    char* text_ = nullptr;
    bool selfClosing_ = false;
    bool cdata_ = false;
    bool sawElement_ = false;
    std::size_t errorAt_ = 0;
    const char* error_ = nullptr;
};

} // namespace telmur_api::detail
