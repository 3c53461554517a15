// Numbers as the document format writes them, read with std::from_chars.
#pragma once

#include <string_view>

namespace telmur_api::detail {

inline bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The text without XML white space at either end.
std::string_view trimXmlSpace(std::string_view text);

// Reads one number: an optional sign, digits with an optional fraction, an
// optional exponent; nothing else (no INF, NaN, hex or comma). False, with
// value untouched, when text is not such a number or is out of range.
bool parseNumber(std::string_view text, double& value);

} // namespace telmur_api::detail
