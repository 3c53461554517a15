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
// The same without the hash: the text's length, and whether it is plain.
std::size_t plainLength(const char* text, bool& plain);

} // namespace Halvoran::detail
