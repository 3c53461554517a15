// Sizes of JSON texts, computed exactly as the writer writes them.
#include "JsonText.h"

#include <rapidjson/internal/dtoa.h>

#include <cmath>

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

constexpr std::size_t kReplacementSize = 3; // U+FFFD in UTF-8

// The size of an ASCII byte in a JSON string: two for the short escapes, six
// for \u00XX, one for the rest.
std::size_t escapedSize(unsigned char c) {
    if (c == '"' || c == '\\' || c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r')
        return 2;
    return c < 0x20 ? 6 : 1;
}

} // namespace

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

std::uint64_t jsonStringSize(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::uint64_t total = 2;
    for (std::size_t i = 0; i < size;) {
        if (bytes[i] < 0x80) {
            total += escapedSize(bytes[i++]);
            continue;
        }
        const Utf8Unit unit = nextUtf8Unit(bytes + i, size - i);
        total += unit.valid ? unit.length : kReplacementSize;
        i += unit.length;
    }
    return total;
}

std::uint64_t jsonRealSize(double value) {
    if (!std::isfinite(value))
        return 4;
    char buffer[32];
    return static_cast<std::uint64_t>(rapidjson::internal::dtoa(value, buffer) - buffer);
}

std::uint64_t jsonIntegerSize(std::int64_t value) {
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : value;
    std::uint64_t digits = 1;
    while (magnitude >= 10) {
        magnitude /= 10;
        ++digits;
    }
    return digits + (value < 0 ? 1 : 0);
}

} // namespace Halvoran::detail
