// Numbers as the document format writes them, read with std::from_chars.
#include "Numbers.h"

#include <charconv>
#include <system_error>

namespace telmur_api::detail {

// The result is a view into text, so it lives no longer than the characters behind it. For " 5 ",
// begin stops at 1 and end at 2, which leaves "5"; text of nothing but white space brings the two
// together and gives an empty view.
std::string_view trimXmlSpace(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isXmlSpace(text[begin]))
        ++begin;
    while (end > begin && isXmlSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The grammar check that from_chars does not make: it would take "inf",
// "nan" and a number followed by anything.
bool isNumberText(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    // Digits on both sides of the point share one count, so "5." and ".5" pass while "." and a
    // lone sign fail the test for zero below.
    std::size_t digits = 0;
    while (i < n && isDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && isDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        std::size_t exponentDigits = 0;
        while (i < n && isDigit(text[i])) {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
    }
    return i == n;
}

} // namespace

bool parseNumber(std::string_view text, double& value) {
    text = trimXmlSpace(text);
    if (!isNumberText(text))
        return false;
    // The grammar check demands a digit, so text is not empty here. from_chars accepts no leading
    // plus and would refuse "+5".
    if (text.front() == '+')
        text.remove_prefix(1);
    // Reading into a local keeps value untouched when from_chars fails, as it does for 1e999.
    double parsed = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}

} // namespace telmur_api::detail
