// What the SDK checks beyond pugixml (repeated attributes, '<' in attribute
// values, references to characters XML forbids), and its conversion of the
// values and text pugixml leaves raw, compared byte for byte with pugixml's own.
#include "SdkFixture.h"

#include "platform/sdk/src/XmlText.h"

#include <pugixml.hpp>

#include <random>
#include <regex>

using namespace sdk_test;
using telmur_test::document;
using telmur_test::str;

namespace {

// One refused document and the error it must give. StrictXml runs each row through a full load, so
// xml is a whole document and message is the whole text, position included. Lines and columns
// count from 1. In the first row the second line of the body holds two spaces, name="a" in columns
// 3 to 10 and type="x" in 12 to 19, so the repeated name starts at column 21.
struct StrictCase {
    const char* what;
    std::string xml;
    // Compared in full, so the column matters: it is that of the second attribute's name for a
    // repeat, of the '<' itself, or of the '&' that opens a bad reference. The row whose number is
    // too large uses 4294967393, which is 2^32 + 97; cut to 32 bits it would be 97, an allowed
    // 'a', and pass unnoticed.
    std::string message;
};

// The body of document() starts on line 3.
const StrictCase kStrict[] = {
    {"repeated attribute", document("<Marker id=\"m\"\n  name=\"a\" type=\"x\" name=\"b\"/>"),
     "XML error at line 4, column 21: Duplicate attribute 'name'"},
    {"repeated id", document("<Marker id=\"a\" id=\"b\"/>"),
     "XML error at line 3, column 16: Duplicate attribute 'id'"},
    {"'<' in a value", document("<Mechanism id=\"m\" name=\"a<b\"/>"),
     "XML error at line 3, column 26: '<' in an attribute value"},
    {"NUL by reference", document("<Mechanism id=\"m\" name=\"x&#0;\"/>"),
     "XML error at line 3, column 26: Character reference '&#0;' is to a character XML "
     "does not allow"},
    {"control character by reference, in text", document("<Transform>1 &#1; 2</Transform>"),
     "XML error at line 3, column 14: Character reference '&#1;' is to a character XML "
     "does not allow"},
    {"surrogate by hex reference", document("<Mechanism name=\"&#xD800;\"/>"),
     "XML error at line 3, column 18: Character reference '&#xD800;' is to a character XML "
     "does not allow"},
    {"non-character", document("<Mechanism name=\"&#65535;\"/>"),
     "XML error at line 3, column 18: Character reference '&#65535;' is to a character XML "
     "does not allow"},
    {"beyond Unicode", document("<Mechanism name=\"&#x110000;\"/>"),
     "XML error at line 3, column 18: Character reference '&#x110000;' is to a character XML "
     "does not allow"},
    {"so large that 32 bits wrap to 'a'", document("<Mechanism name=\"&#4294967393;\"/>"),
     "XML error at line 3, column 18: Character reference '&#4294967393;' is to a character "
     "XML does not allow"},
    {"inside an ignored element",
     document("<Gizmo>\n<Other a=\"1\" a=\"2\"/></Gizmo>\n<Marker a=\"1\" a=\"2\"/>"),
     "XML error at line 4, column 14: Duplicate attribute 'a'"},
    {"the first of several, by position",
     document("<Transform>&#2;</Transform><Mechanism name=\"<\"/>"),
     "XML error at line 3, column 12: Character reference '&#2;' is to a character XML does "
     "not allow"},
};

// GoogleTest finds this overload through the namespace of StrictCase and shows the label for a
// parameter; without it a failing case would be listed as the raw bytes of the struct.
void PrintTo(const StrictCase& c, std::ostream* os) {
    *os << c.what;
}

// Empty because each case builds its own LoadedText; the class exists to tie the parameter type to
// the test below.
class StrictXml : public ::testing::TestWithParam<StrictCase> {};

} // namespace

TEST_P(StrictXml, WhatPugixmlLetsThroughIsCode3WithItsLine) {
    const StrictCase& c = GetParam();
    LoadedText loaded(c.xml);
    EXPECT_EQ(loaded.result.GetCode(), 3) << c.what;
    // An assertion rather than an expectation, since GetError(0) below needs an entry to exist.
    ASSERT_EQ(loaded.result.NumberOfErrors(), 1) << c.what; // no warnings from building
    EXPECT_EQ(loaded.result.GetError(0)->GetSeverity(), telmur_api::eSevere);
    EXPECT_EQ(loaded.message(3), c.message) << c.what;
    // A refused document must leave no root behind, not even the part that stood before the error.
    EXPECT_EQ(loaded.roots.Size(), 0);
}

// Makes one test per row of kStrict, so a new case needs a new row and no other change.
INSTANTIATE_TEST_SUITE_P(Sdk, StrictXml, ::testing::ValuesIn(kStrict));

TEST(SdkStrictXml, AllowedReferencesAndLookalikesLoad) {
    // Forbidden references, a repeated attribute and a '<' sit in a comment, a CDATA section and a
    // processing instruction, where they are plain characters. The name mixes allowed references
    // at the edges of the permitted ranges, such as U+D7FF and U+E000 on either side of the
    // surrogates, with malformed ones.
    LoadedText loaded(
        document("<!-- &#0; <a b=\"1\" b=\"2\"> -->\n"
                 "<Mechanism id=\"m\" name=\"&#9;&#xA;&#13;&#x20;&#xD7FF;&#xE000;&#xFFFD;&#x10FFFF;"
                 "&#65;&#;&#x;&#12x;&#X41;&amp;&lt;AT&T&bogus;\"/>\n"
                 "<Transform id=\"t\"><![CDATA[&#0;]]>&#49;&#x32;</Transform>\n"
                 "<?pi &#0; a=\"<\"?>"));
    // Stops here on failure, because document() returns null when nothing was loaded and is
    // dereferenced below.
    ASSERT_TRUE(loaded.result.Ok()) << str(loaded.result.GetMessage());
    EXPECT_EQ(loaded.result.NumberOfErrors(), 0);
    telmur_api::Array<telmur60::Structure*> structures;
    loaded.document()->GetStructures(structures);
    ASSERT_EQ(structures.Size(), 1);
    // Well-formed references become UTF-8, U+10FFFF giving the four bytes F4 8F BF BF. Those
    // without digits, with a stray letter or with a capital X stay as written, as do the lone '&'
    // and the unknown entity.
    EXPECT_EQ(str(structures[0]->GetName()),
              "\t\n\r \xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD\xF4\x8F\xBF\xBF"
              "A&#;&#x;&#12x;&#X41;&<AT&T&bogus;");
}

TEST(SdkStrictXml, ManyAttributesAreCheckedBySortingTheirNames) {
    std::string attributes;
    for (int i = 0; i < 40; ++i)
        attributes += " a" + std::to_string(i) + "=\"\"";
    LoadedText distinct(document("<Mechanism" + attributes + "/>"));
    // Forty different names, a0 to a39, must not be taken for repeats: a1 and a10 share a
    // beginning but are distinct.
    EXPECT_TRUE(distinct.result.Ok());
    // a5 comes back as the 41st attribute, a1 as the 42nd: the first repeat is a5's.
    LoadedText repeated(document("<Mechanism" + attributes + " a5=\"\" a1=\"\" a1=\"\"/>"));
    // rfind with position 0 tests for a prefix, so the line is fixed while the column is left
    // open. The name matters more: a1 sorts before a5, so reporting the first repeat in name order
    // would give the wrong attribute.
    EXPECT_EQ(repeated.message(3).rfind("XML error at line 3, column ", 0), 0u);
    EXPECT_NE(repeated.message(3).find(": Duplicate attribute 'a5'"), std::string::npos);
}

namespace {

// Random text from pieces that exercise every conversion, with a rare
// forbidden reference.
std::string randomText(std::mt19937& random, bool attribute) {
    // Many pieces are fragments that only mean something once joined: "&#x", "F" and ";" make a
    // reference to U+000F, which is forbidden, while "&#12" followed by "x" makes none. No piece
    // holds a double quote, so a value can be wrapped in double quotes as it is.
    static const char* const kPieces[] = {
        "a",         "x",  "F",     "0",         "7",      "9",       ";",        "#",
        "&",         "&#", "&#x",   "&amp",      "&amp;",  "&apos;",  "&gt;",     "&lt;",
        "&quot;",    "&q", "&#65;", "&#x41;",    "&#x4a;", "&#0065;", "&#xe9;",   "&#x20AC;",
        "&#128512;", " ",  "\t",    "\n",        "\r",     "\r\n",    "\xC3\xA9", "]",
        ">",         "'",  "&#12",  "&#x1F600;",
    };
    // Both bounds of this distribution are included, hence the size less one.
    std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
    std::uniform_int_distribution<int> length(0, 12);
    std::uniform_int_distribution<int> rare(0, 60);
    std::string text;
    for (int n = length(random); n > 0; --n) {
        text += kPieces[piece(random)];
        // One chance in 61 after each piece. An attribute then gets '<' for 30 of 61 further draws
        // and "&#1;" otherwise; element text gets "&#1;" each time, because a '<' there would
        // start markup.
        if (rare(random) == 0)
            text += attribute && rare(random) < 30 ? "<" : "&#1;";
    }
    return text;
}

// Whether text holds a numeric reference to a character XML does not allow.
bool holdsForbiddenReference(const std::string& text) {
    // Needs a lowercase x, at least one digit and the closing semicolon, so malformed references
    // are passed over. Being static, the expression is compiled once for the many calls.
    static const std::regex reference("&#(x[0-9a-fA-F]+|[0-9]+);");
    for (auto m = std::sregex_iterator(text.begin(), text.end(), reference);
         m != std::sregex_iterator(); ++m) {
        std::string digits = (*m)[1];
        bool hex = digits[0] == 'x';
        // std::stoull throws when a number does not fit, so anything over 12 characters, the hex
        // 'x' included, is given the largest value and counts as forbidden. Up to that length the
        // number fits in 64 bits.
        unsigned long long c = digits.size() > 12 ? ~0ull
                                                  : std::stoull(hex ? digits.substr(1) : digits,
                                                                nullptr, hex ? 16 : 10);
        // The characters XML 1.0 permits: tab, line feed, carriage return, then everything from
        // the space up except the surrogates, U+FFFE, U+FFFF and what lies beyond U+10FFFF.
        bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                       (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
        if (!allowed)
            return true;
    }
    return false;
}

// Converts a copy in place, with kTextPadding zero bytes added after the value. Returning through
// c_str() cuts the string at the first zero byte, which drops the padding and whatever a shortened
// value leaves behind it. The result means something only when ok is true.
std::string convertedAttribute(const std::string& raw, bool& ok) {
    std::string buffer = raw + std::string(telmur_api::detail::kTextPadding, '\0');
    telmur_api::detail::TextProblem problem;
    ok = telmur_api::detail::convertAttributeValue(buffer.data(), problem);
    return buffer.c_str();
}

// As for attributes, but without padding; cdata selects the conversion for CDATA sections, in
// which references are not expanded.
std::string convertedText(const std::string& raw, bool cdata, bool& ok) {
    std::string buffer = raw;
    telmur_api::detail::TextProblem problem;
    ok = telmur_api::detail::convertCharacterData(buffer.data(), cdata, problem);
    return buffer.c_str();
}

} // namespace

TEST(SdkXmlText, ConversionsMatchPugixmlByteForByte) {
    // A fixed seed repeats the same texts from run to run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937 random(20240607);
    int refused = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string raw = randomText(random, true);
        bool ok = false;
        std::string ours = convertedAttribute(raw, ok);
        // The expected verdict is worked out separately from the converter, so the two can
        // disagree.
        bool forbidden = raw.find('<') != std::string::npos || holdsForbiddenReference(raw);
        ASSERT_EQ(ok, !forbidden) << raw;
        refused += !ok;
        // A refused value has no converted form to compare. This also skips the text and CDATA
        // checks for the round.
        if (!ok)
            continue;
        pugi::xml_document xml;
        ASSERT_TRUE(xml.load_string(("<a v=\"" + raw + "\"/>").c_str()));
        // With pugixml's default options a literal tab or line end in a value becomes a space, and
        // "\r\n" a single one, whereas a tab written as &#9; stays a tab.
        ASSERT_EQ(ours, xml.child("a").attribute("v").value()) << raw;

        std::string text = randomText(random, false);
        ours = convertedText(text, false, ok);
        ASSERT_EQ(ok, !holdsForbiddenReference(text)) << text;
        // By default pugixml drops text made up of white space alone, so there would be nothing to
        // compare with.
        if (ok && text.find_first_not_of(" \t\r\n") != std::string::npos) {
            ASSERT_TRUE(xml.load_string(("<a>" + text + "</a>").c_str()));
            ASSERT_EQ(ours, xml.child("a").child_value()) << text;
        }
        // The pieces "]", "]" and ">" can meet by chance and would close the section early.
        if (text.find("]]>") == std::string::npos) {
            std::string cdata = convertedText(text, true, ok);
            // Must succeed even for text holding "&#1;", which is five ordinary characters less
            // one here: an '&', a '#', a '1' and a ';'.
            ASSERT_TRUE(ok);
            ASSERT_TRUE(xml.load_string(("<a><![CDATA[" + text + "]]></a>").c_str()));
            ASSERT_EQ(cdata, xml.child("a").first_child().value()) << text;
        }
    }
    // Six pieces on average, each with one chance in 61, spoil nearly a tenth of the 20000 values,
    // so 500 leaves a wide margin.
    EXPECT_GT(refused, 500); // the refusals were exercised too
}
