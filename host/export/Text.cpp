// Numbers, XML text and comments, indentation, and unique names of the robotics exports.
#include "Text.h"

#include <charconv>
#include <cmath>

namespace telmur_export {

// Turns doubles and arbitrary bytes into text that the XML exports can hold. The functions that
// take names or messages filter them through validXmlText, which walks its input one UTF-8
// sequence at a time, so a tab is the only control character that gets past it. XmlWriter::line
// adds nothing but indentation and the line end, so its caller must have escaped the text already.
// NameScope keeps state between calls: names reserved or claimed earlier decide what a later claim
// returns, so its rules must be set before the first claim, and the order of the claims matters.
std::string number(double value) {
    // Catches negative zero too, which to_chars would write as "-0".
    if (value == 0)
        return "0";
    // The shortest form of a double has at most 24 characters, as in -2.2250738585072014e-308, so
    // the buffer is large enough and the result's error code needs no check.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string numbers(std::initializer_list<double> values) {
    std::string text;
    for (double value : values) {
        if (!text.empty())
            text += ' ';
        text += number(value);
    }
    return text;
}

namespace {

// The length of the valid UTF-8 sequence at text[i] that XML allows, or 0.
std::size_t validSequence(std::string_view text, std::size_t i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80)
        return (c >= 0x20 && c != 0x7F) || c == '\t' ? 1 : 0;
    std::size_t n;
    std::uint32_t code;
    // 0xC0 and 0xC1 are not accepted as lead bytes because they could only start overlong forms,
    // and 0xF5 and above would pass U+10FFFF. A stray continuation byte falls through to the last
    // branch as well.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        code = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > text.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const unsigned char d = static_cast<unsigned char>(text[i + k]);
        if ((d & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC starts with 2, becomes 0x82 and ends as
        // 0x20AC, the euro sign.
        code = (code << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates, code points past U+10FFFF and the two non-characters that
    // XML excludes.
    if ((n == 3 && code < 0x800) || (n == 4 && code < 0x10000) || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF)
        return 0;
    return n;
}

} // namespace

std::string validXmlText(std::string_view text, bool* changed) {
    std::string out;
    out.reserve(text.size());
    bool any = false;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = validSequence(text, i);
        if (n == 0) {
            out += '_';
            any = true;
            // Skips one byte only, so reading resumes at the very next byte and no valid character
            // after a bad one is lost. An encoded surrogate such as ED A0 80 therefore gives three
            // underscores.
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    if (changed)
        *changed = any;
    return out;
}

std::string escaped(std::string_view text) {
    const std::string valid = validXmlText(text);
    std::string out;
    out.reserve(valid.size());
    for (char c : valid) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        // Written as a reference because an XML reader turns a literal tab in an attribute value
        // into a space.
        case '\t':
            out += "&#9;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string quoted(std::string_view text) {
    // Messages stay short whatever the document holds: a long text is cut at a character.
    constexpr std::size_t kShown = 120;
    if (text.size() <= 2 * kShown)
        return "\"" + validXmlText(text) + "\"";
    std::size_t cut = kShown;
    // Steps back to the lead byte of a character that straddles the cut: with a two-byte character
    // at bytes 119 and 120, the cut moves from 120 to 119 and the character is left out whole.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return "\"" + validXmlText(text.substr(0, cut)) + "...\" (" + std::to_string(text.size()) +
           " bytes)";
}

void XmlWriter::line(std::string_view text) {
    if (!m_compact)
        for (int i = 0, n = m_level < 32 ? m_level : 32; i < n; ++i)
            m_out << "  ";
    m_out << text << '\n';
}

void XmlWriter::comment(std::string_view text) {
    std::string safe;
    for (char c : validXmlText(text)) {
        // XML forbids "--" inside a comment, so "---" becomes "- - -". A '-' at the very end is
        // kept apart from the closing mark by the space that the line below puts there.
        if (c == '-' && !safe.empty() && safe.back() == '-')
            safe += ' ';
        safe += c;
    }
    line("<!-- " + safe + " -->");
}

NameScope::NameScope(std::string what, std::string fallback)
    : m_what(std::move(what)), m_fallback(std::move(fallback)) {}

void NameScope::reserve(std::string_view name) {
    m_taken.insert(std::string(name));
}

std::string NameScope::claim(std::string_view wanted, std::vector<std::string>& warnings) {
    bool invalid = false;
    std::string name = validXmlText(wanted, &invalid);
    std::string why;
    if (invalid)
        why = "bytes that XML does not allow replaced by '_'";
    for (const std::string& sequence : m_forbidden) {
        // The search goes on behind the inserted '_', so the replacement is not scanned again:
        // with "::" forbidden, "a:::b" becomes "a_:b".
        for (std::size_t at = name.find(sequence); at != std::string::npos;
             at = name.find(sequence, at + 1)) {
            name.replace(at, sequence.size(), "_");
            if (why.empty())
                why = "\"" + sequence + "\" replaced by '_'";
        }
    }
    if (m_trimBlanks) {
        auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
        std::size_t begin = 0, end = name.size();
        while (begin < end && blank(name[begin]))
            ++begin;
        while (end > begin && blank(name[end - 1]))
            --end;
        if (begin > 0 || end < name.size()) {
            name = name.substr(begin, end - begin);
            if (why.empty())
                why = "blanks at its ends removed";
        }
    }
    // Tested after trimming, so a name made only of blanks gets the fallback too when trimming is
    // on. The fallback then passes the reserved and repeated tests below like any other name.
    if (name.empty()) {
        name = m_fallback;
        why = "an empty name";
    }
    // At least four characters are needed so that the two pairs of underscores do not share one.
    // "__a__" becomes "__a__x", since one more '_' would leave it reserved.
    const bool doubleUnderscores = m_doubleUnderscores && name.size() >= 4 &&
                                   name.compare(0, 2, "__") == 0 &&
                                   name.compare(name.size() - 2, 2, "__") == 0;
    if (m_words.count(name) || doubleUnderscores) {
        why = "a reserved name";
        name += doubleUnderscores ? "x" : "_";
    }
    if (m_taken.count(name)) {
        // A new entry starts at 0 and is raised to 2. The loop still tests each candidate, because
        // "arm_2" may have been claimed as a name in its own right; the second "arm" then becomes
        // "arm_3".
        int& next = m_nextSuffix[name];
        if (next < 2)
            next = 2;
        std::string candidate;
        do
            candidate = name + "_" + std::to_string(next++);
        while (m_taken.count(candidate));
        why = why.empty() ? "used before" : why + ", and used before";
        name = std::move(candidate);
    }
    m_taken.insert(name);
    if (!why.empty())
        warnings.push_back(m_what + " name " + quoted(wanted) + " (" + why + ") written as " +
                           quoted(name));
    return name;
}

} // namespace telmur_export
