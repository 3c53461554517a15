// Rendering JSON texts exactly as RapidJSON's writer writes them.
#include "JsonText.h"

#include <rapidjson/internal/dtoa.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace Halvoran::detail {

namespace {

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

// For each byte: 0 when it stands for itself in a JSON string, else the
// letter of its escape ('u' for \u00XX); bytes from 0x80 are marked 1 (part
// of a UTF-8 sequence, to be checked).
constexpr std::array<char, 256> makeEscapes() {
    std::array<char, 256> table{};
    for (int c = 0; c < 0x20; ++c)
        table[c] = 'u';
    table['\b'] = 'b';
    table['\t'] = 't';
    table['\n'] = 'n';
    table['\f'] = 'f';
    table['\r'] = 'r';
    table['"'] = '"';
    table['\\'] = '\\';
    for (int c = 0x80; c < 0x100; ++c)
        table[c] = 1;
    return table;
}
constexpr std::array<char, 256> kEscapes = makeEscapes();

} // namespace

void renderString(std::string_view text, std::string& out) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    out.push_back('"');
    for (std::size_t i = 0; i < size;) {
        const std::size_t start = i;
        while (i < size && !kEscapes[bytes[i]])
            ++i;
        out.append(text, start, i - start);
        if (i == size)
            break;
        const unsigned char c = bytes[i];
        if (c >= 0x80) {
            const Utf8Unit unit = nextUtf8Unit(bytes + i, size - i);
            if (unit.valid)
                out.append(text, i, unit.length);
            else
                out.append("\xEF\xBF\xBD");
            i += unit.length;
            continue;
        }
        out.push_back('\\');
        out.push_back(kEscapes[c]);
        if (kEscapes[c] == 'u') {
            const char digits[4] = {'0', '0', kHex[c >> 4], kHex[c & 15]};
            out.append(digits, 4);
        }
        ++i;
    }
    out.push_back('"');
}

std::size_t renderReal(double value, char* buffer) {
    if (!std::isfinite(value)) {
        std::memcpy(buffer, "null", 4);
        return 4;
    }
    return static_cast<std::size_t>(rapidjson::internal::dtoa(value, buffer) - buffer);
}

std::size_t renderInteger(std::int64_t value, char* buffer) {
    return static_cast<std::size_t>(std::to_chars(buffer, buffer + kNumberRoom, value).ptr -
                                    buffer);
}

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// The eight bytes at i of a text of the given length; those past its end
// count as spaces. A whole word is one load; only the last, shorter one is
// put together byte by byte, byte k at bits 8k as a little-endian load has it.
std::uint64_t wordAt(const char* text, std::size_t i, std::size_t length) {
    std::uint64_t word = 0;
    const std::size_t left = length - i;
    if (left >= 8) {
        std::memcpy(&word, text + i, 8);
        return word;
    }
    for (std::size_t k = 0; k < left; ++k)
        word |= std::uint64_t{static_cast<unsigned char>(text[i + k])} << (8 * k);
    return word | (~std::uint64_t{0} << (8 * left) & (0x20 * kOnes));
}

// Non-zero when one of the word's bytes is below 0x20, '"', '\\' or from
// 0x80: a byte that makes a text not plain.
std::uint64_t specialBytes(std::uint64_t word) {
    auto hasZeroByte = [](std::uint64_t w) { return (w - kOnes) & ~w & kHighs; };
    return (word & kHighs) | ((word - 0x20 * kOnes) & ~word & kHighs) |
           hasZeroByte(word ^ ('"' * kOnes)) | hasZeroByte(word ^ ('\\' * kOnes));
}

} // namespace

#if !defined(__SSE2__)
std::size_t plainLength(const char* text, bool& plain) {
    const std::size_t length = std::strlen(text);
    std::uint64_t special = 0;
    if (length >= 8) {
        for (std::size_t i = 0; i < length; i += 8)
            special |= specialBytes(wordAt(text, i, length));
    } else if (length >= 4) {
        std::uint32_t head = 0;
        std::uint32_t tail = 0;
        std::memcpy(&head, text, 4);
        std::memcpy(&tail, text + length - 4, 4);
        special = specialBytes(std::uint64_t{head} | std::uint64_t{tail} << 32);
    } else {
        special = specialBytes(wordAt(text, 0, length));
    }
    plain = special == 0;
    return length;
}
#endif

TextScan scanText(const char* text) {
    const std::size_t length = std::strlen(text);
    // Eight bytes at a time.
    std::uint64_t hash = length * 0x9E3779B97F4A7C15ULL;
    std::uint64_t special = 0;
    for (std::size_t i = 0; i < length; i += 8) {
        const std::uint64_t word = wordAt(text, i, length);
        special |= specialBytes(word);
        hash = (hash ^ word) * 0xff51afd7ed558ccdULL;
        hash ^= hash >> 32;
    }
    hash ^= hash >> 33;
    hash *= 0xc4ceb9fe1a85ec53ULL;
    hash ^= hash >> 33;
    return {length, hash, special == 0};
}

} // namespace Halvoran::detail
