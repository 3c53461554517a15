// Files in UTF-16 or UTF-32 are refused by their first bytes; a file whose XML
// declaration names another 8-bit encoding is converted with the C library's
// iconv, so that names and values reach the library as UTF-8 and no byte is
// read under an encoding it was not written in.
#include "Encoding.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <initializer_list>
#include <new>
#include <string_view>

namespace telmur_api::detail {
namespace {

// The name of the encoding a file's first bytes show when it is UTF-16 or
// UTF-32 (by a byte-order mark or by the "<?" of an XML declaration), or null.
const char* wideEncoding(const unsigned char* p, std::size_t size) {
    auto starts = [&](std::initializer_list<unsigned char> bytes) {
        return size >= bytes.size() && std::equal(bytes.begin(), bytes.end(), p);
    };
    if (starts({0xFF, 0xFE, 0x00, 0x00}) || starts({0x3C, 0x00, 0x00, 0x00}))
        return "UTF-32 (little-endian)";
    if (starts({0x00, 0x00, 0xFE, 0xFF}) || starts({0x00, 0x00, 0x00, 0x3C}))
        return "UTF-32 (big-endian)";
    if (starts({0xFF, 0xFE}) || starts({0x3C, 0x00, 0x3F, 0x00}))
        return "UTF-16 (little-endian)";
    if (starts({0xFE, 0xFF}) || starts({0x00, 0x3C, 0x00, 0x3F}))
        return "UTF-16 (big-endian)";
    return nullptr;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The value of the encoding pseudo-attribute of the XML declaration at the
// start of text, or an empty view when there is none (or the declaration is
// not well-formed, which the parser then reports).
std::string_view declaredEncoding(std::string_view text) {
    constexpr std::string_view kStart = "<?xml";
    if (text.substr(0, kStart.size()) != kStart || text.size() <= kStart.size() ||
        !isSpace(text[kStart.size()]))
        return {};
    std::size_t i = kStart.size();
    for (;;) {
        while (i < text.size() && isSpace(text[i]))
            ++i;
        std::size_t nameStart = i;
        while (i < text.size() && isLetter(text[i]))
            ++i;
        std::string_view name = text.substr(nameStart, i - nameStart);
        if (name.empty())
            return {};
        while (i < text.size() && isSpace(text[i]))
            ++i;
        if (i >= text.size() || text[i] != '=')
            return {};
        ++i;
        while (i < text.size() && isSpace(text[i]))
            ++i;
        if (i >= text.size() || (text[i] != '"' && text[i] != '\''))
            return {};
        const char quote = text[i++];
        std::size_t valueEnd = text.find(quote, i);
        if (valueEnd == std::string_view::npos)
            return {};
        if (name == "encoding")
            return text.substr(i, valueEnd - i);
        i = valueEnd + 1;
    }
}

// An encoding name as XML writes one: a letter, then letters, digits, '.',
// '_' and '-'. Anything else (a '/' that would pass options to iconv) is no name.
bool isEncodingName(std::string_view name) {
    if (name.empty() || !isLetter(name[0]))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return isLetter(c) || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    });
}

bool sameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x | 0x20) == (y | 0x20);
           });
}

struct Converter {
    iconv_t cd;
    explicit Converter(const char* from) : cd(::iconv_open("UTF-8", from)) {}
    ~Converter() {
        if (ok())
            ::iconv_close(cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }
};

// Whether the encoding gives the characters of XML's markup (white space,
// letters, digits and the punctuation of tags, references and declarations)
// their ASCII bytes, as the declaration that names it already assumed; UTF-16
// or EBCDIC named in an 8-bit file do not. (Shift_JIS, which reads the backslash as a yen
// sign, still does.)
bool keepsAscii(const char* encoding) {
    Converter converter(encoding);
    if (!converter.ok())
        return false;
    char ascii[96];
    std::size_t n = 0;
    for (char c : std::string_view(" \t\n\r<>/?!=\"'&#;:._-[]"))
        ascii[n++] = c;
    for (char c = 'a'; c <= 'z'; ++c) {
        ascii[n++] = c;
        ascii[n++] = static_cast<char>(c - 'a' + 'A');
    }
    for (char c = '0'; c <= '9'; ++c)
        ascii[n++] = c;
    char out[sizeof ascii * 4];
    char* in = ascii;
    char* to = out;
    std::size_t inLeft = n;
    std::size_t outLeft = sizeof out;
    if (::iconv(converter.cd, &in, &inLeft, &to, &outLeft) == static_cast<std::size_t>(-1) ||
        ::iconv(converter.cd, nullptr, nullptr, &to, &outLeft) == static_cast<std::size_t>(-1))
        return false;
    return static_cast<std::size_t>(to - out) == n && std::memcmp(out, ascii, n) == 0;
}

// The line and column (from 1, in bytes) of offset in text.
void placeOf(const char* text, std::size_t offset, EncodingProblem& problem) {
    problem.line = 1 + static_cast<int>(std::count(text, text + offset, '\n'));
    const char* lineStart = text + offset;
    while (lineStart > text && lineStart[-1] != '\n')
        --lineStart;
    problem.column = static_cast<int>(text + offset - lineStart) + 1;
}

std::string shown(std::string_view name) {
    constexpr std::size_t kLimit = 40;
    return name.size() <= kLimit ? std::string(name) : std::string(name.substr(0, kLimit)) + "...";
}

} // namespace

bool readAsUtf8(std::unique_ptr<char[]>& buffer, std::size_t& size, std::size_t padding,
                EncodingProblem& problem) {
    const char* text = buffer.get();
    if (const char* wide = wideEncoding(reinterpret_cast<const unsigned char*>(text), size)) {
        problem = {1, 1, std::string("the file is in ") + wide + "; documents must be in UTF-8"};
        return false;
    }
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    const bool bom = std::string_view(text, std::min(size, kBom.size())) == kBom;
    const std::size_t start = bom ? kBom.size() : 0;
    std::string_view encoding = declaredEncoding(std::string_view(text + start, size - start));
    if (encoding.empty() || sameLetters(encoding, "UTF-8") || sameLetters(encoding, "US-ASCII"))
        return true;
    auto refuse = [&](std::string what) {
        placeOf(text, static_cast<std::size_t>(encoding.data() - text), problem);
        problem.what = std::move(what);
        return false;
    };
    const std::string name(encoding);
    if (bom)
        return refuse("the file starts with UTF-8's byte-order mark but declares the encoding '" +
                      shown(name) + "'");
    if (!isEncodingName(name) || !keepsAscii(name.c_str()))
        return refuse("the encoding '" + shown(name) +
                      "' cannot be read here; documents must be in UTF-8");

    Converter converter(name.c_str());
    // Each byte becomes at most three in UTF-8 in the 8-bit encodings this
    // reads; the buffer grows when one writes more.
    std::size_t capacity = 0;
    std::unique_ptr<char[]> out;
    std::size_t written = 0;
    auto grow = [&] {
        capacity = capacity == 0 ? size + size / 2 + 64 : capacity + capacity / 2;
        std::unique_ptr<char[]> grown(new char[capacity + padding]);
        if (written)
            std::memcpy(grown.get(), out.get(), written);
        out = std::move(grown);
    };
    grow();
    char* in = buffer.get();
    std::size_t inLeft = size;
    for (;;) {
        char* to = out.get() + written;
        std::size_t outLeft = capacity - written;
        constexpr auto kFailed = static_cast<std::size_t>(-1);
        // The input, then the end of any shift state.
        std::size_t done = ::iconv(converter.cd, &in, &inLeft, &to, &outLeft);
        if (done != kFailed)
            done = ::iconv(converter.cd, nullptr, nullptr, &to, &outLeft);
        written = static_cast<std::size_t>(to - out.get());
        if (done != kFailed)
            break;
        if (errno == E2BIG) {
            grow();
            continue;
        }
        placeOf(text, static_cast<std::size_t>(in - buffer.get()), problem);
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(*in));
        problem.what = errno == EINVAL
                           ? "the file ends inside a character of " + shown(name)
                           : std::string("byte ") + byte + " is not valid " + shown(name);
        return false;
    }
    std::memset(out.get() + written, 0, padding);
    buffer = std::move(out);
    size = written;
    return true;
}

} // namespace telmur_api::detail
