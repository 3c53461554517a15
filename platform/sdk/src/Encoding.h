// The encoding a file is written in: UTF-8 as it stands, another that its XML
// declaration names converted to UTF-8 before anything reads it, or a refusal
// that names the encoding.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace telmur_api::detail {

// Why a file's bytes cannot be read as UTF-8, with the line and column (from 1,
// in the file as it is) where that shows.
struct EncodingProblem {
    int line = 0;
    int column = 0;
    std::string what;
};

// The bytes of a file, in UTF-8: converted in place of buffer (size bytes and
// padding zeros after them, reallocated) when the XML declaration names an
// encoding other than UTF-8 or US-ASCII, left as they are otherwise. False,
// with problem set, for a file in UTF-16 or UTF-32, an encoding that the system
// cannot convert or that does not keep ASCII's bytes for markup, and bytes that
// are not valid in the declared encoding.
bool readAsUtf8(std::unique_ptr<char[]>& buffer, std::size_t& size, std::size_t padding,
                EncodingProblem& problem);

} // namespace telmur_api::detail
