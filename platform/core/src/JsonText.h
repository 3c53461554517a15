// The text forms of JSON values. The document renders every string and real
// once, as it is given, into the exact bytes the writer copies out: strings
// quoted, escaped and with ill-formed UTF-8 replaced, reals in their short
// form. So the document knows the size of its text as it is built, and
// writing is copying.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Halvoran::detail {

// Indentation grows by two spaces per level up to this many levels; deeper
// values are written at the indentation of the last one, so a deep tree
// costs output in proportion to its size, not to the square of its depth.
constexpr std::size_t kMaxIndentLevels = 32;
constexpr std::size_t kMaxIndent = 2 * kMaxIndentLevels;

// The indentation of a line at the given level (the root's members are at 1).
constexpr std::size_t indentOf(std::size_t level) {
    return 2 * (level < kMaxIndentLevels ? level : kMaxIndentLevels);
}

// A rendered text: its size, then its bytes (no terminating zero).
struct Text {
    std::uint64_t size;
    const char* bytes() const { return reinterpret_cast<const char*>(this + 1); }
    char* bytes() { return reinterpret_cast<char*>(this + 1); }
};
static_assert(alignof(Text) == 8 && sizeof(Text) == 8);

// Room enough for any real or integer rendered below.
constexpr std::size_t kNumberRoom = 32;

// Appends the text as a JSON string to out: in quotes, with '"', '\\' and
// the control characters escaped as RapidJSON's writer escapes them, other
// bytes as they are, and each ill-formed UTF-8 sequence (its maximal
// subpart) replaced by U+FFFD.
void renderString(std::string_view text, std::string& out);

// Writes the real's shortest form (RapidJSON's), or "null" when it is not
// finite, to buffer; answers its size.
std::size_t renderReal(double value, char* buffer);

// Writes the integer in decimal to buffer; answers its size.
std::size_t renderInteger(std::int64_t value, char* buffer);

// What a pass over a zero-terminated text finds: its length, a hash of its
// bytes and whether it is plain (ASCII without anything to escape, so that
// its JSON form is the text in quotes).
struct TextScan {
    std::size_t length;
    std::uint64_t hash;
    bool plain;
};
TextScan scanText(const char* text);

#if defined(__SSE2__)
// One bit for each of the 16 bytes that makes a text not plain, and for the
// zero byte too: as signed bytes, those from 0x80 are below 0x20 as well.
inline unsigned specialBytes16(__m128i bytes) {
    const __m128i special = _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)),
                                         _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))));
    return static_cast<unsigned>(_mm_movemask_epi8(special));
}

// The same without the hash: the text's length, and whether it is plain, in one
// pass that looks for the terminating zero and for bytes to escape together,
// sixteen bytes at a time from the aligned block that holds the text's start. An
// aligned load never crosses a page, so the bytes it reads past the zero lie in
// the page of the text's own last bytes: they cannot fault, and they are masked
// off; but they are outside the text, so AddressSanitizer does not check these
// loads (as it does not check the C library's own strlen).
__attribute__((no_sanitize("address"))) inline std::size_t plainLength(const char* text,
                                                                       bool& plain) {
    const auto address = reinterpret_cast<std::uintptr_t>(text);
    const char* block = reinterpret_cast<const char*>(address & ~std::uintptr_t{15});
    const unsigned before = ~0u << (address & 15); // the bytes of the block from text on
    __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
    unsigned zeros =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()))) &
        before;
    unsigned special = specialBytes16(bytes) & before;
    bool seen = false;
    while (!zeros) {
        seen = seen || special;
        block += 16;
        bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
        zeros =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
        special = specialBytes16(bytes);
    }
    const unsigned end = static_cast<unsigned>(__builtin_ctz(zeros));
    plain = !seen && !(special & ((1u << end) - 1));
    return static_cast<std::size_t>(block + end - text);
}
#else
// The same without the hash: the text's length, and whether it is plain.
std::size_t plainLength(const char* text, bool& plain);
#endif

} // namespace Halvoran::detail
