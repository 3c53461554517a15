// Attribute values and character data converted in place, as pugixml itself
// converts them, with the checks pugixml does not make.
#include "XmlText.h"

#include "LoadedTree.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace telmur_api::detail {
namespace {

// Bytes that need more than copying: one bit per use.
enum : std::uint8_t {
    kInAttribute = 1, // '\0', '&', '<', tab, LF, CR
    kInText = 2,      // '\0', '&', CR
    kInCdata = 4,     // '\0', CR
};

constexpr std::array<std::uint8_t, 256> kSpecial = [] {
    std::array<std::uint8_t, 256> table{};
    table['\0'] = kInAttribute | kInText | kInCdata;
    table['&'] = kInAttribute | kInText;
    table['<'] = kInAttribute;
    table['\t'] = kInAttribute;
    table['\n'] = kInAttribute;
    table['\r'] = kInAttribute | kInText | kInCdata;
    return table;
}();

bool isSpecial(char c, std::uint8_t use) {
    return (kSpecial[static_cast<unsigned char>(c)] & use) != 0;
}

#if !defined(__SSE2__)
// Eight bytes at a time: the high bit of each byte of a word that may be one
// of kInAttribute (any byte below 0x0E, '&' or '<'; a false alarm costs a
// byte-wise look).
constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = 0x8080808080808080u;

std::uint64_t attributeSpecials(std::uint64_t x) {
    static_assert(std::endian::native == std::endian::little, "the first byte is the lowest");
    auto zeroByte = [](std::uint64_t y) { return (y - kOnes) & ~y & kHighs; };
    return ((x - kOnes * 0x0E) & ~x & kHighs) | zeroByte(x ^ (kOnes * '&')) |
           zeroByte(x ^ (kOnes * '<'));
}
#endif

// The first byte of text that may be special for attribute values (a control
// byte other than tab, LF and CR is only copied). Without SSE2, words of eight
// bytes: the lowest flagged byte of a word is never a false alarm, which needs
// a borrow from a flagged byte below.
char* skipPlainAttributeText(char* text) {
#if defined(__SSE2__)
    // Sixteen bytes at a time: exactly those below 0x0E, '&' and '<' are flagged.
    for (;;) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
        const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x0D)), bytes);
        const __m128i marks = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('&')),
                                           _mm_cmpeq_epi8(bytes, _mm_set1_epi8('<')));
        if (const int flags = _mm_movemask_epi8(_mm_or_si128(low, marks)))
            return text + std::countr_zero(static_cast<unsigned>(flags));
        text += 16;
    }
#else
    for (;;) {
        std::uint64_t word;
        std::memcpy(&word, text, sizeof word);
        if (std::uint64_t flags = attributeSpecials(word))
            return text + std::countr_zero(flags) / 8;
        text += sizeof word;
    }
#endif
}

// The characters XML allows.
bool isXmlChar(std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Writes c (an allowed character) as UTF-8 at out; answers the end.
char* writeUtf8(char* out, std::uint32_t c) {
    auto put = [&out](std::uint32_t byte) { *out++ = static_cast<char>(byte); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | c >> 6);
        put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        put(0xE0 | c >> 12);
        put(0x80 | (c >> 6 & 0x3F));
        put(0x80 | (c & 0x3F));
    } else {
        put(0xF0 | c >> 18);
        put(0x80 | (c >> 12 & 0x3F));
        put(0x80 | (c >> 6 & 0x3F));
        put(0x80 | (c & 0x3F));
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A reference at in (in[0] == '&'): the character it stands for is written at
// out. Answers the end of what was read, or null when in does not start a
// reference (the '&' then stands for itself). Sets problem for a reference to a
// character XML does not allow.
const char* replaceReference(const char* in, char*& out, TextProblem& problem) {
    const char* p = in + 1;
    auto named = [&](const char* rest, char c) -> const char* {
        std::size_t n = std::strlen(rest);
        if (std::strncmp(p, rest, n) != 0)
            return nullptr;
        *out++ = c;
        return p + n;
    };
    switch (*p) {
    case 'a':
        if (const char* end = named("amp;", '&'))
            return end;
        return named("apos;", '\'');
    case 'g':
        return named("gt;", '>');
    case 'l':
        return named("lt;", '<');
    case 'q':
        return named("quot;", '"');
    case '#':
        break;
    default:
        return nullptr;
    }
    const bool hex = p[1] == 'x'; // lower case only, as pugixml reads it
    p += hex ? 2 : 1;
    if (*p == ';')
        return nullptr; // no digits
    std::uint32_t code = 0;
    bool tooLarge = false;
    for (;; ++p) {
        int digit = hex ? hexDigit(*p) : (*p >= '0' && *p <= '9' ? *p - '0' : -1);
        if (digit < 0)
            break;
        code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
        if (code > 0x10FFFF) {
            tooLarge = true;
            code = 0x110000; // stays out of range, never wraps
        }
    }
    if (*p != ';')
        return nullptr;
    ++p;
    if (tooLarge || !isXmlChar(code)) {
        problem.at = in;
        problem.what = "Character reference '" + quoted(std::string_view(in, p - in)) +
                       "' is to a character XML does not allow";
        return p;
    }
    out = writeUtf8(out, code);
    return p;
}

// The '&' at in and what follows it, written at out: the character of a
// reference, or the '&' itself when no reference starts there; in and out move
// past both. False, with problem set, for a reference XML does not allow.
bool copyReference(char*& in, char*& out, TextProblem& problem) {
    const char* end = replaceReference(in, out, problem);
    if (problem.at)
        return false;
    if (end) {
        in = const_cast<char*>(end);
    } else {
        *out++ = '&';
        ++in;
    }
    return true;
}

} // namespace

bool convertAttributeValue(char* value, TextProblem& problem, std::size_t* length) {
    char* in = skipPlainAttributeText(value);
    if (*in == '\0') {
        if (length)
            *length = static_cast<std::size_t>(in - value);
        return true; // nothing to convert: the common case
    }
    char* out = in;
    for (;;) {
        char c = *in;
        if (!isSpecial(c, kInAttribute)) {
            *out++ = c;
            ++in;
            continue;
        }
        switch (c) {
        case '\0':
            *out = '\0';
            if (length)
                *length = static_cast<std::size_t>(out - value);
            return true;
        case '<':
            problem.at = in;
            problem.what = "'<' in an attribute value";
            return false;
        case '&':
            if (!copyReference(in, out, problem))
                return false;
            break;
        default: // tab, LF, CR; CR LF is one space
            *out++ = ' ';
            ++in;
            if (c == '\r' && *in == '\n')
                ++in;
            break;
        }
    }
}

bool convertCharacterData(char* text, bool cdata, TextProblem& problem) {
    const std::uint8_t use = cdata ? kInCdata : kInText;
    char* in = text;
    while (!isSpecial(*in, use))
        ++in;
    char* out = in;
    for (;;) {
        char c = *in;
        if (!isSpecial(c, use)) {
            *out++ = c;
            ++in;
            continue;
        }
        if (c == '\0') {
            *out = '\0';
            return true;
        }
        if (c == '\r') {
            *out++ = '\n';
            ++in;
            if (*in == '\n')
                ++in;
            continue;
        }
        if (!copyReference(in, out, problem))
            return false;
    }
}

} // namespace telmur_api::detail
