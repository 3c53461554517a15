// The scanner against pugixml's parse, its reference: the same elements, attributes and texts,
// raw, in the same order, for the examples, the fuzz corpus and the URDF corpus; the same
// documents refused, with the same description, for thousands of damaged copies of them.
#include "platform/sdk/src/XmlScanner.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using telmur_api::detail::XmlScanner;

// The text of a parse: one line per start tag (its attributes after it), text and end tag.
struct Parse {
    bool ok = false;
    std::string events;
    std::string error;
    std::size_t errorAt = 0;
};

// As the SDK once parsed: in place, values and text left raw.
Parse withPugixml(std::string text) {
    Parse parse;
    pugi::xml_document xml;
    constexpr unsigned kOptions = pugi::parse_default & ~(pugi::parse_escapes | pugi::parse_eol |
                                                          pugi::parse_wconv_attribute);
    const pugi::xml_parse_result result =
        xml.load_buffer_inplace(text.data(), text.size(), kOptions, pugi::encoding_utf8);
    parse.ok = static_cast<bool>(result);
    if (!parse.ok) {
        parse.error = result.description();
        parse.errorAt = static_cast<std::size_t>(result.offset);
        return parse;
    }
    // Document order without recursion; text outside every element is no text.
    struct Frame {
        pugi::xml_node next;
        bool top;
    };
    std::vector<Frame> stack{{xml.first_child(), true}};
    while (!stack.empty()) {
        pugi::xml_node node = stack.back().next;
        const bool top = stack.back().top;
        if (!node) {
            stack.pop_back();
            if (!stack.empty())
                parse.events += "end\n";
            continue;
        }
        stack.back().next = node.next_sibling();
        if (node.type() == pugi::node_element) {
            parse.events += std::string("start ") + node.name() + "\n";
            for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
                parse.events += std::string("  ") + a.name() + "=" + a.value() + "\n";
            stack.push_back({node.first_child(), false});
        } else if (!top && (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)) {
            parse.events += (node.type() == pugi::node_cdata ? "cdata " : "text ") +
                            std::string(node.value()) + "\n";
        }
    }
    return parse;
}

Parse withScanner(std::string text) {
    Parse parse;
    text.push_back('\0');
    XmlScanner scanner(text.data(), text.size() - 1);
    for (;;) {
        switch (scanner.next()) {
        case XmlScanner::Event::StartTag:
            parse.events += std::string("start ") + scanner.name() + "\n";
            for (const XmlScanner::Attribute& a : scanner.attributes())
                parse.events += std::string("  ") + a.name + "=" + a.value + "\n";
            if (scanner.selfClosing())
                parse.events += "end\n";
            break;
        case XmlScanner::Event::EndTag:
            parse.events += "end\n";
            break;
        case XmlScanner::Event::Text:
            parse.events +=
                (scanner.cdata() ? "cdata " : "text ") + std::string(scanner.text()) + "\n";
            break;
        case XmlScanner::Event::End:
            parse.ok = true;
            return parse;
        case XmlScanner::Event::Error:
            parse.error = scanner.error();
            parse.errorAt = scanner.errorAt();
            return parse;
        }
    }
}

std::vector<std::string> corpus() {
    std::vector<std::string> texts;
    for (const char* folder : {"/examples", "/fuzz/corpus", "/tests/data/urdf"})
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(TELMUR_SOURCE_DIR) + folder)) {
            const std::string name = entry.path().string();
            if (name.size() < 5 ||
                (name.substr(name.size() - 4) != ".xml" && name.substr(name.size() - 5) != ".urdf"))
                continue;
            std::ifstream in(name, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            texts.push_back(text.str());
        }
    return texts;
}

} // namespace

TEST(XmlScanner, ReadsTheCorporaAsPugixmlParsesThem) {
    const std::vector<std::string> texts = corpus();
    ASSERT_GT(texts.size(), 20u);
    for (const std::string& text : texts) {
        const Parse reference = withPugixml(text);
        const Parse scanned = withScanner(text);
        ASSERT_TRUE(reference.ok);
        ASSERT_TRUE(scanned.ok) << scanned.error << " at " << scanned.errorAt;
        EXPECT_EQ(scanned.events, reference.events);
    }
}

// Damage of every kind a byte can do: cut, inserted markup, deleted runs, flipped bytes. A NUL
// byte is left out, which pugixml took for the end of the file and the scanner refuses.
TEST(XmlScanner, RefusesWhatPugixmlRefusesAndReadsTheRestAlike) {
    const std::vector<std::string> texts = corpus();
    const char* const pieces[] = {"<",    ">",  "/",    "\"",   "'",
                                  "=",    " ",  "<!--", "-->",  "<![CDATA[",
                                  "]]>",  "<?", "?>",   "&",    "<!DOCTYPE x [",
                                  "</a>", "<a", "\n",   "\xff", "<b/>"};
    std::mt19937 random(23);
    int refused = 0;
    int placedAlike = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string text = texts[random() % texts.size()];
        const std::size_t at = random() % (text.size() + 1);
        switch (random() % 4) {
        case 0:
            text.resize(at);
            break;
        case 1:
            text.insert(at, pieces[random() % std::size(pieces)]);
            break;
        case 2:
            text.erase(at, 1 + random() % 20);
            break;
        default:
            if (at < text.size())
                text[at] = static_cast<char>(1 + random() % 255);
            break;
        }
        const Parse reference = withPugixml(text);
        const Parse scanned = withScanner(text);
        SCOPED_TRACE(::testing::Message() << "round " << round);
        ASSERT_EQ(scanned.ok, reference.ok) << (scanned.ok ? reference.error : scanned.error);
        if (reference.ok) {
            ASSERT_EQ(scanned.events, reference.events);
            continue;
        }
        ++refused;
        // The same fault in the same place, unless pugixml's fault comes from where the file
        // ends (it read the last byte apart): then a space after it moves or changes it.
        const Parse longer = withPugixml(text + " ");
        if (longer.error == reference.error && longer.errorAt == reference.errorAt) {
            EXPECT_EQ(scanned.error, reference.error);
            EXPECT_EQ(scanned.errorAt, reference.errorAt) << reference.error;
            placedAlike += scanned.error == reference.error && scanned.errorAt == reference.errorAt;
        }
    }
    EXPECT_GT(refused, 1000);
    EXPECT_GT(placedAlike, 500);
}

// The '<' that ends a text is overwritten by the scanner; an error found at it later (a document
// type declaration inside an element) is that error, not a NUL of the input.
TEST(XmlScanner, AnErrorAtTheLtThatEndsATextIsItsOwn) {
    for (const std::string text :
         {"<a>x<!DOCTYPE y></a>", "<a>x <!DOCTYPE y [ <!ENTITY z 'w'> ]>"}) {
        SCOPED_TRACE(text);
        const Parse reference = withPugixml(text);
        const Parse scanned = withScanner(text);
        ASSERT_FALSE(reference.ok);
        EXPECT_EQ(scanned.error, reference.error);
        EXPECT_EQ(scanned.errorAt, reference.errorAt);
    }
}
