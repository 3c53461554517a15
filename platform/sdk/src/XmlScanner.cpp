// The pull scanner: XML's markup read in one pass over the bytes, written to
// only to end names, values and texts with zeros.
#include "XmlScanner.h"

#include <array>
#include <cstring>
#include <string_view>

namespace telmur_api::detail {
namespace {

enum : std::uint8_t {
    kStart = 1,  // may start a name: letters, '_', ':' and every byte from 0x80
    kSymbol = 2, // may continue one: those, digits, '-' and '.'
};

constexpr std::array<std::uint8_t, 256> kNameChars = [] {
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        const bool start =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
        const bool symbol = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
        table[static_cast<std::size_t>(c)] =
            static_cast<std::uint8_t>((start ? kStart : 0) | (symbol ? kSymbol : 0));
    }
    return table;
}();

bool startsName(char c) {
    return kNameChars[static_cast<unsigned char>(c)] & kStart;
}

bool inName(char c) {
    return kNameChars[static_cast<unsigned char>(c)] & kSymbol;
}

constexpr const char* kBadTag = "Could not determine tag type";
constexpr const char* kBadPi = "Error parsing document declaration/processing instruction";
constexpr const char* kBadComment = "Error parsing comment";
constexpr const char* kBadCdata = "Error parsing CDATA section";
constexpr const char* kBadDoctype = "Error parsing document type declaration";
constexpr const char* kBadStart = "Error parsing start element tag";
constexpr const char* kBadAttribute = "Error parsing element attribute";
constexpr const char* kBadEnd = "Error parsing end element tag";
constexpr const char* kMismatch = "Start-end tags mismatch";
constexpr const char* kNoElement = "No document element found";
constexpr const char* kNul = "NUL character, which XML does not allow";

// Where the text `what` starts at or after from, or null.
char* find(char* from, char* end, std::string_view what) {
    if (from >= end)
        return nullptr;
    void* found = ::memmem(from, static_cast<std::size_t>(end - from), what.data(), what.size());
    return static_cast<char*>(found);
}

} // namespace

XmlScanner::XmlScanner(char* text, std::size_t size) : begin_(text), end_(text + size), p_(text) {
    // A byte-order mark says UTF-8, which this reads anyway.
    if (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0)
        p_ += 3;
    open_.reserve(64);
    attributes_.reserve(16);
}

XmlScanner::Event XmlScanner::fail(const char* at, const char* what) {
    // A '<' overwritten to end the text before it is no NUL of the input.
    const bool nul = at < end_ && *at == '\0' && at != writtenLt_;
    if (at > end_)
        at = end_;
    errorAt_ = static_cast<std::size_t>(at - begin_);
    error_ = nul ? kNul : what;
    p_ = end_;
    open_.clear();
    return Event::Error;
}

XmlScanner::Event XmlScanner::next() {
    if (error_)
        return Event::Error;
    for (;;) {
        Event event;
        if (afterLt_) {
            afterLt_ = false;
            if (tag(event))
                return event;
            continue;
        }
        if (p_ >= end_) {
            if (!open_.empty())
                return fail(lastByte(), kMismatch);
            if (!sawElement_)
                return fail(lastByte(), kNoElement);
            return Event::End;
        }
        if (*p_ == '<') {
            ++p_;
            if (tag(event))
                return event;
            continue;
        }
        // Character data, up to the next tag. White space alone is no text,
        // and text outside every element is skipped.
        char* start = p_;
        bool blank = true;
        char* q = p_;
        for (; *q != '<' && *q != '\0'; ++q)
            blank = blank && isSpace(*q);
        if (*q == '\0' && q != end_)
            return fail(q, kNul);
        p_ = q;
        if (blank || open_.empty())
            continue;
        text_ = start;
        cdata_ = false;
        if (q != end_) {
            *q = '\0';
            writtenLt_ = q;
            p_ = q + 1;
            afterLt_ = true;
        }
        return Event::Text;
    }
}

bool XmlScanner::tag(Event& event) {
    const char c = *p_;
    if (startsName(c)) {
        event = startTag();
        return true;
    }
    if (c == '/') {
        event = endTag();
        return true;
    }
    if (c == '?')
        return question(event);
    if (c == '!')
        return exclamation(event);
    event = fail(p_, kBadTag);
    return true;
}

XmlScanner::Event XmlScanner::startTag() {
    name_ = p_;
    while (inName(*p_))
        ++p_;
    char* nameEnd = p_;
    nameLength_ = static_cast<std::size_t>(nameEnd - name_);
    attributes_.clear();
    selfClosing_ = false;
    sawElement_ = true;
    // A byte after the name that cannot follow it is placed past itself, one in
    // the attributes at itself, as pugixml places them.
    std::size_t past = 1;
    if (isSpace(*p_)) {
        past = 0;
        *nameEnd = '\0';
        ++p_;
        for (;;) {
            skipSpace();
            if (!startsName(*p_))
                break;
            Attribute a{p_, 0, nullptr};
            while (inName(*p_))
                ++p_;
            char* attributeEnd = p_;
            a.nameLength = static_cast<std::uint32_t>(attributeEnd - a.name);
            skipSpace();
            if (*p_ != '=')
                return fail(p_ + 1, kBadAttribute); // placed past the byte, as pugixml does
            *attributeEnd = '\0';
            ++p_;
            skipSpace();
            const char quote = *p_;
            if (quote != '"' && quote != '\'')
                return fail(p_, kBadAttribute);
            a.value = ++p_;
            // Values are short: one byte-wise look for the quote and for a NUL
            // (the end of the file is one).
            char* close = p_;
            while (*close != quote && *close != '\0')
                ++close;
            if (*close == '\0')
                return close == end_ ? fail(a.value, kBadAttribute) : fail(close, kNul);
            *close = '\0';
            p_ = close + 1;
            attributes_.push_back(a);
            if (startsName(*p_))
                return fail(p_, kBadAttribute); // no white space before the next
        }
    }
    if (*p_ == '/') {
        if (p_[1] != '>')
            return fail(p_ + 1, kBadStart);
        *nameEnd = '\0';
        p_ += 2;
        selfClosing_ = true;
        return Event::StartTag;
    }
    if (*p_ != '>')
        return fail(p_ >= end_ && past ? lastByte() : p_ + past, kBadStart);
    *nameEnd = '\0';
    ++p_;
    open_.push_back(name_);
    return Event::StartTag;
}

XmlScanner::Event XmlScanner::endTag() {
    ++p_;
    if (open_.empty())
        return fail(p_, kMismatch);
    // A mismatch is placed at the start of the end tag's name.
    const char* start = p_;
    const char* name = open_.back();
    for (; inName(*p_); ++p_, ++name)
        if (*p_ != *name)
            return fail(start, kMismatch);
    if (*name)
        return fail(start, kMismatch);
    open_.pop_back();
    skipSpace();
    if (*p_ != '>')
        return fail(p_, kBadEnd);
    ++p_;
    return Event::EndTag;
}

bool XmlScanner::question(Event& event) {
    // A processing instruction (the XML declaration among them) is skipped unread to its
    // "?>", wherever it stands, once its target starts as a name.
    ++p_;
    if (!startsName(*p_)) {
        event = fail(p_, kBadPi);
        return true;
    }
    while (inName(*p_))
        ++p_;
    char* close = p_ < end_ ? find(p_, end_, "?>") : nullptr;
    if (!close) {
        event = fail(lastByte(), kBadPi);
        return true;
    }
    p_ = close + 2;
    return false;
}

// The first byte of text that differs from what, or null when text starts with it.
static char* firstDifference(char* text, std::string_view what) {
    for (std::size_t i = 0; i < what.size(); ++i)
        if (text[i] != what[i])
            return text + i;
    return nullptr;
}

bool XmlScanner::exclamation(Event& event) {
    ++p_;
    if (p_[0] == '-') {
        if (p_[1] != '-') {
            event = fail(p_ + 1, kBadComment);
            return true;
        }
        char* close = find(p_ + 2, end_, "-->");
        if (!close) {
            event = fail(lastByte(), kBadComment);
            return true;
        }
        p_ = close + 3;
        return false;
    }
    if (p_[0] == '[') {
        if (char* wrong = firstDifference(p_, "[CDATA[")) {
            event = fail(wrong, kBadCdata);
            return true;
        }
        char* body = p_ + 7;
        char* close = find(body, end_, "]]>");
        if (!close) {
            event = fail(lastByte(), kBadCdata);
            return true;
        }
        p_ = close + 3;
        if (open_.empty())
            return false; // outside every element: no text of anything
        if (const void* nul = std::memchr(body, '\0', static_cast<std::size_t>(close - body))) {
            event = fail(static_cast<const char*>(nul), kNul);
            return true;
        }
        *close = '\0';
        text_ = body;
        cdata_ = true;
        event = Event::Text;
        return true;
    }
    if (p_[0] == 'D') {
        if (firstDifference(p_, "DOCTYPE")) {
            event = fail(p_, kBadTag);
            return true;
        }
        return doctype(event);
    }
    event = fail(p_, kBadTag);
    return true;
}

bool XmlScanner::doctype(Event& event) {
    char* const start = p_ - 2; // its '<'
    if (!open_.empty()) {
        event = fail(start, kBadDoctype);
        return true;
    }
    // Skipped unread, as pugixml skips it: declarations of the internal subset nest one
    // level each, quoted texts, comments and processing instructions are passed whole, a
    // conditional section to its "]]>", and any other '<' is an error.
    auto bad = [&](const char* at) {
        event = fail(at, kBadDoctype);
        return true;
    };
    p_ = start + 2;
    std::size_t depth = 0;
    for (;;) {
        if (p_ >= end_)
            return bad(lastByte());
        const char c = *p_;
        if (c == '<' && p_[1] == '!' && p_[2] == '[') {
            std::size_t nested = 0;
            p_ += 3;
            for (;;) {
                if (p_ >= end_)
                    return bad(lastByte());
                if (p_[0] == '<' && p_[1] == '!' && p_[2] == '[') {
                    p_ += 3;
                    ++nested;
                } else if (p_[0] == ']' && p_[1] == ']' && p_[2] == '>') {
                    p_ += 3;
                    if (nested-- == 0)
                        break;
                } else {
                    ++p_;
                }
            }
        } else if (c == '<' && p_[1] == '!' && p_[2] != '-') {
            p_ += 2;
            ++depth;
        } else if (c == '"' || c == '\'') {
            auto* close =
                static_cast<char*>(std::memchr(p_ + 1, c, static_cast<std::size_t>(end_ - p_ - 1)));
            if (!close)
                return bad(lastByte());
            p_ = close + 1;
        } else if (c == '<' && p_[1] == '?') {
            char* close = find(p_ + 2, end_, "?>");
            if (!close)
                return bad(lastByte());
            p_ = close + 2;
        } else if (c == '<' && p_[1] == '!' && p_[2] == '-' && p_[3] == '-') {
            char* close = find(p_ + 4, end_, "-->");
            if (!close)
                return bad(lastByte());
            p_ = close + 3;
        } else if (c == '<') {
            return bad(p_);
        } else if (c == '>') {
            ++p_;
            if (depth == 0)
                return false;
            --depth;
        } else {
            ++p_;
        }
    }
}

} // namespace telmur_api::detail
