// The text of attribute values and character data, turned from what the file
// holds into what it means. pugixml parses with its own conversions turned off
// (it only ends names and values with zeros), so that this code can refuse
// what pugixml lets through: '<' in an attribute value and references to
// characters XML does not allow. The conversions are pugixml's own, byte for
// byte: white space in attribute values becomes spaces (CR LF one space), CR LF
// and CR in character data become LF, the five named references and numeric
// references are replaced, and anything else that starts with '&' stays as it
// is.
#pragma once

#include <cstddef>
#include <string>

namespace telmur_api::detail {

// What a conversion found wrong: where in the raw text, and what.
inline constexpr std::size_t kTextPadding = 16; // bytes readable past any terminator

struct TextProblem {
    const char* at = nullptr;
    std::string what;
};

// Converts a raw attribute value (zero-terminated, in place; the result is
// never longer). False, with problem set, at the first '<' or reference to a
// character XML does not allow; the text is then left half converted. Reads
// 16 bytes at a time: at least 15 bytes after the terminator must be readable
// (the loader pads its buffer by kTextPadding).
// length, when given, receives the converted value's length.
bool convertAttributeValue(char* value, TextProblem& problem, std::size_t* length = nullptr);

// Converts raw character data in place, references included; a CDATA
// section only has its line ends converted. False as above.
bool convertCharacterData(char* text, bool cdata, TextProblem& problem);

} // namespace telmur_api::detail
