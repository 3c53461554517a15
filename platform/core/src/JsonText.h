// The text forms of JSON values, shared by the document (which counts the
// size of its text as it is built) and its writer.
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
inline std::size_t indentOf(std::size_t level) {
    return 2 * (level < kMaxIndentLevels ? level : kMaxIndentLevels);
}

// The text itself when it is valid UTF-8, otherwise a copy in scratch with
// each ill-formed sequence replaced by U+FFFD.
std::string_view validUtf8(std::string_view text, std::string& scratch);

// The size of the text as a JSON string: quotes, escapes and replacements
// of ill-formed UTF-8 included.
std::uint64_t jsonStringSize(std::string_view text);

// The size of the real as JSON: its shortest form, or "null" when it is
// not finite.
std::uint64_t jsonRealSize(double value);

// The size of the integer as JSON.
std::uint64_t jsonIntegerSize(std::int64_t value);

} // namespace Halvoran::detail
