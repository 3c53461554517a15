// The line table against a plain count of line ends, at every offset of texts
// whose lines cross its groups of 64 and its one-byte distances.
#include "platform/sdk/src/LoadedTree.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using telmur_api::detail::LineTable;

// Lines of the given lengths (without their '\n'), the last one unended.
std::string linesOf(const std::vector<std::size_t>& lengths) {
    std::string text;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        text.append(lengths[i], 'x');
        if (i + 1 < lengths.size())
            text += '\n';
    }
    return text;
}

TEST(LineTable, FindsTheLineAndItsStartOfEveryOffset) {
    std::mt19937 random(7);
    std::vector<std::size_t> mixed;
    for (int i = 0; i < 1000; ++i)
        mixed.push_back(random() % 8 == 0 ? random() % 600 : random() % 40);
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"empty", ""},
        {"one line", "abc"},
        {"only line ends", std::string(200, '\n')},
        {"ends with a line end", linesOf({3, 4, 0})},
        {"distances about one byte's limit",
         linesOf({253, 254, 255, 256, 0, 1, 254, 300, 70000, 254, 2})},
        {"long lines at group starts", linesOf(std::vector<std::size_t>(200, 255))},
        {"mixed", linesOf(mixed)},
    };
    for (const Case& c : cases) {
        LineTable table;
        table.build(c.text.data(), c.text.size());
        std::uint32_t line = 1;
        std::uint32_t start = 0;
        for (std::size_t offset = 0; offset <= c.text.size(); ++offset) {
            if (offset > 0 && c.text[offset - 1] == '\n') {
                ++line;
                start = static_cast<std::uint32_t>(offset);
            }
            LineTable::Place place = table.find(offset);
            ASSERT_EQ(place.line, line) << c.what << " at " << offset;
            ASSERT_EQ(place.start, start) << c.what << " at " << offset;
        }
    }
}

} // namespace
