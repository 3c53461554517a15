// The host's JSON documents: order, duplicate keys, stable nodes, numbers,
// text repair and escaping, layout and depth. Output is read back with
// RapidJSON's reader.
#include <Halvoran/HostAPI.h>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace Halvoran;

namespace {

// The reader's events as tokens: "{", "}", "[", "]", "key:K", "int:N",
// "real:BITS", "str:S", "null".
struct TokenRecorder : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TokenRecorder> {
    std::vector<std::string> tokens;
    // Containers open at the moment; the root object counts as one.
    std::size_t depth = 0;
    std::size_t maxDepth = 0;

    // Returns true because a handler that returns false makes the reader stop with an error.
    bool add(std::string token) {
        tokens.push_back(std::move(token));
        return true;
    }
    bool open(const char* token) {
        // The depth is raised before it is compared, so a lone root object gives a maxDepth of 1.
        maxDepth = std::max(maxDepth, ++depth);
        return add(token);
    }
    bool close(const char* token) {
        --depth;
        return add(token);
    }
    // RapidJSON picks the integer event by sign and size: -7 arrives as Int, 1 as Uint, the
    // smallest 64-bit value as Int64. All four write the same kind of token, so the expected lists
    // need only the number.
    bool Null() { return add("null"); }
    bool Int(int i) { return add("int:" + std::to_string(i)); }
    bool Uint(unsigned u) { return add("int:" + std::to_string(u)); }
    bool Int64(std::int64_t i) { return add("int:" + std::to_string(i)); }
    bool Uint64(std::uint64_t u) { return add("int:" + std::to_string(u)); }
    // The bit pattern tells -0.0 from 0.0 and shows a difference in the last digit that a decimal
    // print would round away.
    bool Double(double d) { return add("real:" + std::to_string(std::bit_cast<std::uint64_t>(d))); }
    bool String(const char* s, rapidjson::SizeType n, bool) {
        return add("str:" + std::string(s, n));
    }
    bool Key(const char* s, rapidjson::SizeType n, bool) { return add("key:" + std::string(s, n)); }
    bool StartObject() { return open("{"); }
    bool EndObject(rapidjson::SizeType) { return close("}"); }
    bool StartArray() { return open("["); }
    bool EndArray(rapidjson::SizeType) { return close("]"); }
    bool Default() { return add("?"); }
};

// Parses without recursion, at full precision, rejecting invalid UTF-8.
TokenRecorder parse(const std::string& json) {
    TokenRecorder recorder;
    rapidjson::Reader reader;
    rapidjson::StringStream in(json.c_str());
    // Iterative parsing is what lets the test with 100000 levels be read back without using up the
    // stack. Full precision is needed because the reader's faster default conversion can miss the
    // nearest double, which the bit patterns would show.
    constexpr unsigned flags = rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag |
                               rapidjson::kParseValidateEncodingFlag;
    const rapidjson::ParseResult ok = reader.Parse<flags>(in, recorder);
    // Not fatal: after a parse error the caller still gets the tokens read so far, and its own
    // comparison then fails as well.
    EXPECT_TRUE(ok) << rapidjson::GetParseError_En(ok.Code()) << " at " << ok.Offset();
    return recorder;
}

using Tokens = std::vector<std::string>;

// Builds the token that TokenRecorder::Double gives for the same value, so the two must keep the
// same format.
std::string real(double d) {
    return "real:" + std::to_string(std::bit_cast<std::uint64_t>(d));
}

// The key "z" is used three times, for a text, a real and an object. All three must come out, each
// in its written place, so keys are neither merged nor sorted.
TEST(JsonDocument, KeepsMembersInWrittenOrderWithDuplicateKeys) {
    JsonDocument doc;
    JsonObj& root = doc.root();
    writeString(root, "z", "first");
    writeInteger(root, "a", -7);
    writeReal(root, "z", 0.5);
    JsonArray* list = addArray(root, "list");
    writeString(*list, "x");
    writeReal(*list, 2.5);
    JsonObj* inner = addObject(*list);
    writeInteger(*inner, "k", 1);
    writeInteger(*inner, "k", 2);
    addArray(*list);
    JsonObj* dup = addObject(root, "z");
    writeString(*dup, "", nullptr); // empty key, null text: both written as ""
    // The smallest 64-bit integer has no positive counterpart, so code that printed a minus sign
    // and then the negated value would overflow.
    writeInteger(root, "big", std::numeric_limits<std::int64_t>::min());

    const Tokens expected = {"{",       "key:z",    "str:first",
                             "key:a",   "int:-7",   "key:z",
                             real(0.5), "key:list", "[",
                             "str:x",   real(2.5),  "{",
                             "key:k",   "int:1",    "key:k",
                             "int:2",   "}",        "[",
                             "]",       "]",        "key:z",
                             "{",       "key:",     "str:",
                             "}",       "key:big",  "int:-9223372036854775808",
                             "}"};
    EXPECT_EQ(parse(doc.toString(false)).tokens, expected);
    // Equal tokens from both layouts show that indentation changes nothing but white space between
    // tokens.
    EXPECT_EQ(parse(doc.toString(true)).tokens, expected);
}

TEST(JsonDocument, NodesStayValidWhileTheirParentsGrow) {
    JsonDocument doc;
    JsonObj& root = doc.root();
    JsonObj* first = addObject(root, "first");
    JsonArray* list = addArray(root, "list");
    // These pointers are kept while the root takes thousands of further members; they would dangle
    // if growing a parent moved its child nodes.
    std::vector<JsonObj*> objects;
    for (int i = 0; i < 5000; ++i) {
        objects.push_back(addObject(root, "o"));
        // The std::string is a temporary that dies at the end of this statement, so the document
        // must have copied the text by then.
        writeString(*objects.back(), "s", std::to_string(i).c_str());
    }
    // Written into long after their siblings were added.
    writeInteger(*first, "late", 1);
    writeReal(*list, 1.5);
    for (int i = 0; i < 5000; ++i)
        writeInteger(*objects[i], "i", i);

    // The late members appear inside "first" and "list", where their nodes stand, not at the end
    // of the root.
    Tokens expected = {"{", "key:first", "{", "key:late", "int:1",
                       "}", "key:list",  "[", real(1.5),  "]"};
    for (int i = 0; i < 5000; ++i)
        expected.insert(expected.end(), {"key:o", "{", "key:s", "str:" + std::to_string(i), "key:i",
                                         "int:" + std::to_string(i), "}"});
    expected.push_back("}");
    EXPECT_EQ(parse(doc.toString(false)).tokens, expected);
}

TEST(JsonDocument, RealsReadBackExactlyAndNonFiniteAreNull) {
    // Picks the hard cases: 5e-324 is the smallest double above zero, 1/3 has no finite binary or
    // decimal form, and -0.0 must keep its sign. 1.0 must be written with its fraction, because a
    // plain 1 would be read back as an integer event and not match its "real" token.
    const double values[] = {
        0.1,  1.0 / 3,       1e300,  5e-324, std::numeric_limits<double>::max(),
        -0.0, 123456789.125, 2.5e-3, 1.0,    -1e-7};
    JsonDocument doc;
    JsonArray* list = addArray(doc.root(), "r");
    for (double v : values)
        writeReal(*list, v);
    // JSON has no spelling for infinity or NaN, so the member stays and its value becomes null.
    writeReal(doc.root(), "inf", std::numeric_limits<double>::infinity());
    writeReal(doc.root(), "-inf", -std::numeric_limits<double>::infinity());
    writeReal(doc.root(), "nan", std::nan(""));

    Tokens expected = {"{", "key:r", "["};
    for (double v : values)
        expected.push_back(real(v));
    expected.insert(expected.end(),
                    {"]", "key:inf", "null", "key:-inf", "null", "key:nan", "null", "}"});
    const std::string compact = doc.toString(false);
    EXPECT_EQ(parse(compact).tokens, expected);
    // The short form, not 17 digits.
    EXPECT_NE(compact.find("[0.1,0.3333333333333333,1e300,5e-324,"), std::string::npos) << compact;
    // Also fixes when an exponent is used: 2.5e-3 comes out as 0.0025, while -1e-7 keeps its
    // exponent.
    EXPECT_NE(compact.find(",-0.0,123456789.125,0.0025,1.0,-1e-7]"), std::string::npos) << compact;
}

TEST(JsonDocument, ReplacesEachIllFormedUtf8SequenceWithOneReplacementCharacter) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Row {
        const char* input;
        std::string output;
    };
    // A lead byte and the bytes that may validly follow it are replaced as one. E2 82 is a proper
    // start of a three-byte character, so it gives one replacement; after E0 the byte 80 is not
    // allowed, so E0 80 80 gives three. Some literals are split in two because a hex escape would
    // otherwise swallow a following letter such as b or A.
    const Row rows[] = {
        {"plain \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
         "plain \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"a\xFF"
         "b",
         "a" + fffd + "b"},
        {"\x80", fffd},        // lone continuation byte
        {"x\xC3", "x" + fffd}, // cut short at the end
        {"\xE2\x82"
         "A",
         fffd + "A"},                         // cut short: one replacement for both bytes
        {"\xF0\x9F\x98", fffd},               // cut short four-byte sequence
        {"\xC0\xAF", fffd + fffd},            // overlong: C0 never starts a sequence
        {"\xE0\x80\x80", fffd + fffd + fffd}, // overlong three-byte form
        {"\xED\xA0\x80", fffd + fffd + fffd}, // surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd}, // above U+10FFFF
        {"\xF8\x88\x80\x80\x80", fffd + fffd + fffd + fffd + fffd},
        {"\xC3\xA9\xC3", "\xC3\xA9" + fffd},
    };
    for (const Row& row : rows) {
        JsonDocument doc;
        writeString(doc.root(), row.input, row.input); // keys are repaired too
        const std::string json = doc.toString(false);
        EXPECT_EQ(json, "{\"" + row.output + "\":\"" + row.output + "\"}");
        // The reader rejects invalid UTF-8, so a byte left unrepaired would fail the parse as well
        // as the comparison above.
        EXPECT_EQ(parse(json).tokens, (Tokens{"{", "key:" + row.output, "str:" + row.output, "}"}));
    }
}

TEST(JsonDocument, EscapesTextForJson) {
    JsonDocument doc;
    writeString(doc.root(), "quote\"key", "q\" b\\ s/ n\n t\t r\r c\x01\x1F d\x7F \xC3\xA9");
    const std::string json = doc.toString(false);
    EXPECT_EQ(
        json,
        "{\"quote\\\"key\":\"q\\\" b\\\\ s/ n\\n t\\t r\\r c\\u0001\\u001F d\x7F \xC3\xA9\"}");
    EXPECT_EQ(parse(json).tokens,
              (Tokens{"{", "key:quote\"key", "str:q\" b\\ s/ n\n t\t r\r c\x01\x1F d\x7F \xC3\xA9",
                      "}"}));
}

TEST(JsonDocument, WritesIndentedByTwoSpacesOrOnOneLine) {
    JsonDocument doc;
    writeInteger(doc.root(), "a", 1);
    JsonArray* b = addArray(doc.root(), "b");
    writeReal(*b, 1.5);
    writeString(*b, "x");
    addObject(*b);
    JsonObj* c = addObject(doc.root(), "c");
    addArray(*c, "d");

    EXPECT_EQ(doc.toString(false), R"({"a":1,"b":[1.5,"x",{}],"c":{"d":[]}})");
    // Empty containers stay closed up as {} and [] in the indented form, with no line break
    // inside.
    EXPECT_EQ(doc.toString(true), R"({
  "a": 1,
  "b": [
    1.5,
    "x",
    {}
  ],
  "c": {
    "d": []
  }
})");
    EXPECT_EQ(JsonDocument().toString(true), "{}");
}

// Members of the innermost object stand at level 41 and the number at level 42, so the text has
// lines both below and beyond the limit of 32.
TEST(JsonDocument, IndentationStopsGrowingAtThirtyTwoLevels) {
    // Objects nested 40 deep, then an array with one number.
    constexpr std::size_t kDepth = 40;
    JsonDocument doc;
    JsonObj* obj = &doc.root();
    for (std::size_t i = 0; i < kDepth; ++i)
        obj = addObject(*obj, "c");
    writeReal(*addArray(*obj, "a"), 0.5);

    // Two spaces a level up to 32 levels: level 3 gives 6 spaces, while levels 32 and 42 both give
    // 64.
    auto indent = [](std::size_t level) {
        return std::string(2 * std::min<std::size_t>(level, 32), ' ');
    };
    std::string expected = "{\n";
    for (std::size_t level = 1; level <= kDepth; ++level)
        expected += indent(level) + "\"c\": {\n";
    expected +=
        indent(kDepth + 1) + "\"a\": [\n" + indent(kDepth + 2) + "0.5\n" + indent(kDepth + 1) + "]";
    for (std::size_t level = kDepth; level >= 1; --level)
        expected += "\n" + indent(level) + "}";
    expected += "\n}";
    const std::string indented = doc.toString(true);
    EXPECT_EQ(indented, expected);
    EXPECT_EQ(parse(indented).tokens, parse(doc.toString(false)).tokens);

    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(doc.write(file, true));
    // The position after writing is the number of bytes written, so write() must produce as much
    // text as toString() does.
    EXPECT_EQ(static_cast<std::size_t>(std::ftell(file)), expected.size());
    std::fclose(file);
}

// Fills a document with members and elements of every kind, escapes, text to
// repair, non-finite reals, empty containers and nesting past the depth where
// indentation stops growing; stops early once the document refuses a node.
void fillMixed(JsonDocument& doc) {
    // The streaming tests use this too, so the order matters: once a later member has been added
    // to a parent, nothing may be written into that parent's earlier containers.
    JsonObj& root = doc.root();
    writeString(root, "name", "plain");
    writeInteger(root, "min", std::numeric_limits<std::int64_t>::min());
    writeInteger(root, "zero", 0);
    writeReal(root, "third", 1.0 / 3);
    writeReal(root, "nan", std::nan(""));
    // The repairs make the text longer than its input: FF becomes one three-byte replacement and
    // E2 82 another, so three bytes turn into six. A size counted from the input would be wrong
    // here.
    writeString(root, "esc\"\n", "tab\t ctl\x01 bad\xFF\xE2\x82 ok\xC3\xA9");
    addObject(root, "emptyObject");
    JsonArray* list = addArray(root, "list");
    // The list is used by reference below, so a refused one must end the function. Refused plain
    // members need no check, as those writes return nothing.
    if (!list)
        return;
    addArray(*list);
    writeReal(*list, -2.5e-300);
    writeString(*list, nullptr);
    JsonObj* obj = &root;
    // Goes 40 objects deep, past the 32 levels where indentation stops growing; a refused object
    // makes obj null and ends the loop.
    for (int i = 0; i < 40 && obj; ++i) {
        writeInteger(*obj, "i", i);
        JsonArray* inner = addArray(*obj, "a");
        if (inner)
            writeReal(*inner, i * 0.5);
        obj = addObject(*obj, "c");
    }
    // Writes to the root again after the deep nesting, which in a stream closes all the nested
    // containers first.
    for (int i = 0; i < 50; ++i)
        writeString(root, "tail", "a text");
}

std::string fileText(std::FILE* file) {
    // Besides going back to the start, this is the repositioning that C requires between writing
    // to a stream and reading from it; it also passes on text still in the stream's buffer.
    std::rewind(file);
    std::string read;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        read.append(chunk, n);
    return read;
}

// Texts are scanned for bytes to escape several at a time: one such byte is
// found at every place of texts of every length around those steps, in a
// document built whole and in one that streams (which scans on its own path).
TEST(JsonDocument, EscapesAByteWhereverItStands) {
    // Each byte with the text it must become: two short escapes for printable characters, one for
    // a control character, two long escapes, and a repair of a byte that is not UTF-8.
    const std::pair<char, std::string> specials[] = {{'"', "\\\""},       {'\\', "\\\\"},
                                                     {'\n', "\\n"},       {'\x01', "\\u0001"},
                                                     {'\x1F', "\\u001F"}, {'\xFF', "\xEF\xBF\xBD"}};
    for (std::size_t length = 1; length <= 40; ++length)
        for (std::size_t at = 0; at < length; ++at)
            for (const auto& [byte, escaped] : specials) {
                SCOPED_TRACE(std::to_string(length) + " bytes, byte " +
                             std::to_string(static_cast<unsigned char>(byte)) + " at " +
                             std::to_string(at));
                std::string text(length, 'a');
                text[at] = byte;
                // For length 3, place 1 and a quote, this is an a, the escaped quote and another
                // a, between the outer quotes.
                const std::string quoted = "\"" + std::string(at, 'a') + escaped +
                                           std::string(length - at - 1, 'a') + "\"";
                JsonDocument built;
                writeString(built.root(), "k", text.c_str());
                ASSERT_EQ(built.toString(false), "{\"k\":" + quoted + "}");
                std::FILE* file = std::tmpfile();
                ASSERT_NE(file, nullptr);
                JsonDocument streamed;
                ASSERT_TRUE(streamed.stream(file, false));
                // The text is both key and value, so the scan of keys is covered too.
                writeString(streamed.root(), text.c_str(), text.c_str());
                ASSERT_TRUE(streamed.finish());
                EXPECT_EQ(fileText(file), "{" + quoted + ":" + quoted + "}");
                std::fclose(file);
            }
}

TEST(JsonDocument, CountsTheExactSizeOfItsTextInBothForms) {
    JsonDocument doc;
    // A new document already holds its root, written as the two bytes {} in either form.
    EXPECT_EQ(doc.size(false), 2u);
    EXPECT_EQ(doc.size(true), 2u);
    fillMixed(doc);
    EXPECT_EQ(doc.size(false), doc.toString(false).size());
    EXPECT_EQ(doc.size(true), doc.toString(true).size());
    EXPECT_FALSE(doc.overLimit());
}

TEST(JsonDocument, RefusesContentPastItsLimitAndThenWritesNothing) {
    JsonDocument unlimited;
    fillMixed(unlimited);
    for (const bool indented : {false, true}) {
        const std::string full = unlimited.toString(indented);
        // Starts at 2, the size of the empty root, and tries each limit up to one byte more than
        // needed. The full size itself must be accepted, and one byte less must be refused.
        for (std::uint64_t limit = 2; limit <= full.size() + 1; ++limit) {
            JsonDocument doc;
            doc.setLimit(limit, indented);
            fillMixed(doc);
            SCOPED_TRACE(::testing::Message()
                         << "limit " << limit << (indented ? " indented" : ""));
            // Holds for refused documents too: content that does not fit is not counted.
            ASSERT_LE(doc.size(indented), limit);
            ASSERT_EQ(doc.overLimit(), limit < full.size());
            if (!doc.overLimit()) {
                ASSERT_EQ(doc.toString(indented), full);
                continue;
            }
            // Refusal is sticky: even a member that would fit is dropped.
            const std::uint64_t held = doc.size(indented);
            EXPECT_EQ(addObject(doc.root(), ""), nullptr);
            EXPECT_EQ(addArray(doc.root(), ""), nullptr);
            writeInteger(doc.root(), "", 1);
            EXPECT_EQ(doc.size(indented), held);
            EXPECT_EQ(doc.toString(false), "");
            EXPECT_EQ(doc.toString(true), "");
            if (limit % 97 == 0) {
                std::FILE* file = std::tmpfile();
                ASSERT_NE(file, nullptr);
                // The refusal is known before the first byte goes out, so the file stays empty
                // rather than holding the start of a text.
                EXPECT_FALSE(doc.write(file, indented));
                EXPECT_EQ(fileText(file), "");
                std::fclose(file);
            }
        }
    }
}

TEST(JsonDocument, WritesNothingInTheUncountedFormWhenItIsPastTheLimit) {
    JsonDocument unlimited;
    fillMixed(unlimited);
    const std::uint64_t compact = unlimited.size(false);
    const std::uint64_t indented = unlimited.size(true);
    ASSERT_LT(compact, indented);
    {
        // The compact text fits, the indented one does not.
        JsonDocument doc;
        // Without a second argument the limit applies to the compact form, so filling goes through
        // although the indented text would be too long.
        doc.setLimit(compact);
        fillMixed(doc);
        EXPECT_FALSE(doc.overLimit());
        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        // Asking for the form that was not counted makes the document measure it now. It is too
        // long, so nothing is written and the document becomes refused for good; that is why the
        // compact text, which would fit, is empty below.
        EXPECT_FALSE(doc.write(file, true));
        EXPECT_EQ(fileText(file), "");
        std::fclose(file);
        EXPECT_TRUE(doc.overLimit());
        EXPECT_EQ(doc.toString(false), "");
    }
    {
        JsonDocument doc;
        // The indented form is the longer one, so a document that stays within this limit can be
        // written in both.
        doc.setLimit(indented, true);
        fillMixed(doc);
        EXPECT_EQ(doc.toString(false), unlimited.toString(false));
        EXPECT_EQ(doc.toString(true), unlimited.toString(true));
    }
    {
        // A limit below what the document already holds, then lifted.
        JsonDocument doc;
        fillMixed(doc);
        doc.setLimit(compact - 1);
        EXPECT_TRUE(doc.overLimit());
        // Zero means no limit, but it does not undo a refusal that has already happened.
        doc.setLimit(0);
        EXPECT_TRUE(doc.overLimit());
        EXPECT_EQ(doc.toString(false), "");
    }
}

// A document streamed to a temporary file: what reached the file, and
// whether finish() said it is complete.
struct Streamed {
    std::string text;
    // True only if finish() accepted the document and the file could be flushed.
    bool finished = false;
};
template <class Fill> Streamed streamed(bool indented, std::uint64_t limit, Fill fill) {
    Streamed result;
    std::FILE* file = std::tmpfile();
    if (!file)
        return result;
    JsonDocument doc;
    // The limit is set on purpose for the other form. The cut-off points checked by the callers
    // therefore hold only if stream() goes by the form it was itself given.
    doc.setLimit(limit, !indented); // a stream is limited in the form it writes
    if (doc.stream(file, indented)) {
        fill(doc);
        result.finished = doc.finish() && std::fflush(file) == 0;
        // Read even when finish() failed, so a caller can look at the part that got out before the
        // refusal.
        result.text = fileText(file);
        EXPECT_FALSE(doc.stream(file, indented)); // once only
        EXPECT_EQ(doc.toString(indented), "");    // nothing is kept
    }
    std::fclose(file);
    return result;
}

TEST(JsonDocument, StreamsTheTextItWouldWriteAndRefusesPastItsLimitAlike) {
    JsonDocument unlimited;
    fillMixed(unlimited);
    for (const bool indented : {false, true}) {
        const std::string full = unlimited.toString(indented);
        const Streamed whole = streamed(indented, 0, fillMixed);
        EXPECT_TRUE(whole.finished);
        EXPECT_EQ(whole.text, full);
        for (std::uint64_t limit = 2; limit <= full.size() + 1; limit += 7) {
            SCOPED_TRACE(::testing::Message()
                         << "limit " << limit << (indented ? " indented" : ""));
            const Streamed cut = streamed(indented, limit, fillMixed);
            // The cut falls at the same byte as in a document built whole. Below it the file may
            // hold part of the text, so its content is compared only when finished is true.
            EXPECT_EQ(cut.finished, limit >= full.size());
            if (cut.finished) {
                EXPECT_EQ(cut.text, full);
            }
        }
    }
}

TEST(JsonDocument, HeldTextIsLimitedInTheFormItWillBeWrittenIn) {
    JsonDocument unlimited;
    fillMixed(unlimited);
    for (const bool indented : {false, true}) {
        const std::string full = unlimited.toString(indented);
        for (std::uint64_t limit = 2; limit <= full.size() + 1; limit += 7) {
            SCOPED_TRACE(::testing::Message()
                         << "limit " << limit << (indented ? " indented" : ""));
            JsonDocument doc;
            // Here the form is passed as it is, unlike in streamed(): the sink leaves the layout
            // open until the text is asked for, so the limit must name the form that will be
            // written.
            doc.setLimit(limit, indented);
            Halvoran::JsonTextSink held;
            ASSERT_TRUE(doc.stream(held));
            fillMixed(doc);
            const bool finished = doc.finish();
            EXPECT_EQ(finished, limit >= full.size());
            if (finished) {
                EXPECT_EQ(held.toString(indented), full);
            }
        }
    }
    // A large text spans chunks and is written out whole, in both forms: held in memory,
    // or moved to a temporary file that leaves no name behind once it passes what memory
    // holds (at once, or after a chunk of the memory's).
    const auto fillBig = [](JsonDocument& doc) {
        JsonArray* list = Halvoran::addArray(doc.root(), "list");
        const std::string value(1000, 'v');
        for (int i = 0; i < 3000; ++i)
            Halvoran::writeString(*Halvoran::addObject(*list), "v", value.c_str());
        // The quotes, brackets, comma and colon inside this text must not be taken for structure
        // when the held text is laid out with indentation.
        Halvoran::writeString(doc.root(), "tail", "\"quoted\" {[,:]}");
    };
    JsonDocument built;
    fillBig(built);
    const std::string folder = ::testing::TempDir() + "held-json";
    // Clears what an interrupted run may have left, since the checks below expect an empty folder.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    for (const std::uint64_t hold :
         {std::uint64_t{64} << 20, std::uint64_t{0}, std::uint64_t{1} << 20}) {
        SCOPED_TRACE(hold);
        JsonDocument big;
        Halvoran::JsonTextSink held(hold == (std::uint64_t{64} << 20) ? "" : folder, hold);
        ASSERT_TRUE(big.stream(held));
        fillBig(big);
        ASSERT_TRUE(big.finish());
        EXPECT_EQ(held.fileError(), 0);
        // 3000 elements of 1009 bytes each, comma included, make about 3.03 million bytes, well
        // over the 2097152 compared with here.
        EXPECT_GT(held.size(), 2u << 20); // three chunks
        // Checked while the sink is still in use: even when its text is in a file, no name may be
        // visible in the folder.
        EXPECT_TRUE(std::filesystem::is_empty(folder));
        for (const bool indented : {false, true}) {
            std::FILE* file = std::tmpfile();
            ASSERT_NE(file, nullptr);
            ASSERT_TRUE(held.writeTo(file, indented));
            EXPECT_EQ(fileText(file), built.toString(indented));
            std::fclose(file);
        }
        // Into a pipe, the compact text in the file is moved there without being read
        // back; given a descriptor that is no pipe, it is written as the rest is.
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        std::string piped;
        // A pipe holds far less than these three million bytes, so the writer would block for good
        // unless another thread empties it meanwhile.
        std::thread reader([&piped, from = ends[0]] {
            char buffer[1 << 16];
            for (ssize_t got; (got = ::read(from, buffer, sizeof buffer)) > 0;)
                piped.append(buffer, static_cast<std::size_t>(got));
        });
        std::FILE* pipe = ::fdopen(ends[1], "w");
        ASSERT_NE(pipe, nullptr);
        EXPECT_TRUE(held.writeTo(pipe, false, ends[1]));
        // Closes the write end, which fdopen handed over to the stream. The reader sees the end of
        // its input only then, so this must come before join().
        std::fclose(pipe);
        // After the join no other thread touches piped, so it can be compared.
        reader.join();
        ::close(ends[0]);
        EXPECT_EQ(piped, built.toString(false));
        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(held.writeTo(file, false, ::fileno(file)));
        EXPECT_EQ(fileText(file), built.toString(false));
        std::fclose(file);
    }
    // A temporary file that cannot be made refuses the text, and says why.
    JsonDocument big;
    // With nothing to be held in memory, the sink needs its file at once, and the folder named
    // here does not exist.
    Halvoran::JsonTextSink held(folder + "/missing", 0);
    ASSERT_TRUE(big.stream(held));
    fillBig(big);
    EXPECT_FALSE(big.finish());
    EXPECT_EQ(held.fileError(), ENOENT);
    // A file error must be told apart from running out of memory, although both make finish()
    // fail.
    EXPECT_FALSE(big.outOfMemory());
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    std::filesystem::remove_all(folder);
}

// A stream has already sent out what it was given, so a container can take content only until
// something is added after it in one of its parents.
TEST(JsonDocument, AStreamRefusesWritesIntoClosedNodes) {
    JsonObj* closed = nullptr;
    JsonDocument* seen = nullptr;
    const Streamed result = streamed(false, 0, [&](JsonDocument& doc) {
        seen = &doc;
        JsonObj* a = addObject(doc.root(), "a");
        writeInteger(*a, "x", 1);
        JsonArray* list = addArray(*a, "list");
        writeReal(*list, 0.5);
        writeInteger(*a, "y", 2); // closes the list: fine, a is open
        closed = addObject(doc.root(), "b");
        // Adding to the root ends "b", whose closing brace goes out before this key.
        writeString(doc.root(), "c", "closes b");
        EXPECT_FALSE(doc.outOfOrder());
        // The member is dropped, and from here on the whole document refuses content, even for the
        // root, which is still open.
        writeString(*closed, "late", "refused");
        EXPECT_TRUE(doc.outOfOrder());
        EXPECT_EQ(addObject(doc.root(), "after"), nullptr);
        EXPECT_FALSE(doc.overLimit()); // not a matter of size
    });
    EXPECT_FALSE(result.finished);
    EXPECT_EQ(result.text.find("late"), std::string::npos);

    // More nodes than one block of handles holds, nested and side by side.
    JsonArray* early = nullptr;
    const Streamed many = streamed(false, 0, [&](JsonDocument& doc) {
        JsonArray* list = addArray(doc.root(), "many");
        // Closed as soon as the next element joins the list, long before the root is written to
        // again.
        early = addArray(*list);
        // Each round adds two objects, 600000 in all, so the handle of early must still be
        // recognised as closed after many blocks of newer ones.
        for (int i = 0; i < 300000; ++i)
            writeInteger(*addObject(*addObject(*list), "x"), "i", 0);
        writeString(doc.root(), "late", "closes the list");
        writeReal(*early, 1.0);
        EXPECT_TRUE(doc.outOfOrder());
    });
    EXPECT_FALSE(many.finished);
    const std::string one = "{\"x\":{\"i\":0}}";
    const std::string start = "{\"many\":[[]," + one + "," + one + ",";
    // Only the start is compared, because a document that was refused gives no promise about its
    // end.
    EXPECT_EQ(many.text.substr(0, start.size()), start);

    // Streaming starts on a new document only.
    JsonDocument used;
    writeInteger(used.root(), "x", 1);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // The refusal must leave the document as it was; its member can still be written afterwards.
    EXPECT_FALSE(used.stream(file, false));
    EXPECT_EQ(used.toString(false), "{\"x\":1}");
    std::fclose(file);
}

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with a predefined macro, Clang through __has_feature; both lead to
// the one name tested below.
#define TELMUR_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TELMUR_UNDER_ASAN 1
#endif
#endif

TEST(JsonDocumentDeathTest, MemoryThatRunsOutIsRefusedLikeContentPastTheLimit) {
#ifdef TELMUR_UNDER_ASAN
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#else
    // Runs in the child process that EXPECT_EXIT starts, so the lowered memory limit and the exit
    // do not touch the other tests.
    auto run = [] {
        // Room for 64 MB more than the process holds now.
        std::size_t pages = 0;
        // The first number in statm is the size of the process's address space in pages, the same
        // quantity that RLIMIT_AS limits.
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t bytes = pages * 4096 + (64u << 20);
        const rlimit limit{bytes, bytes};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            std::exit(2);
        JsonDocument doc;
        const std::string text(1 << 20, 'x');
        int written = 0;
        // Each round needs over 1 MB and there is room for 64 MB more, so the loop must be refused
        // long before 1000 rounds.
        for (; written < 1000; ++written) {
            JsonArray* list = addArray(doc.root(), "a");
            if (!list)
                break;
            // This write reports nothing; if memory runs out here, the null from the next addArray
            // shows it.
            writeString(*list, text.c_str());
        }
        // Even a tiny object is turned down afterwards, so running out of memory is as final as
        // passing the limit. It must not be reported as overLimit(), though, and no partial text
        // may come out.
        const bool refused = written < 1000 && addObject(doc.root(), "late") == nullptr;
        std::exit(refused && !doc.overLimit() && doc.toString(false).empty() ? 0 : 1);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
#endif
}

TEST(JsonDocument, WritesToAFileAndReportsAFailingStream) {
    JsonDocument doc;
    // One indented member takes 41 bytes with its line break and comma, which gives about 2.05
    // million bytes in all.
    for (int i = 0; i < 50000; ++i) // more than one buffer (2 MB)
        writeString(doc.root(), "key", "some text to fill the buffer");
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(doc.write(file, true));
    EXPECT_EQ(fileText(file), doc.toString(true));
    std::fclose(file);

    EXPECT_FALSE(doc.write(nullptr, false));
    // On Linux this device opens normally and fails each write for lack of space, so the error has
    // to be noticed while writing. Where it cannot be opened, the check is left out.
    if (std::FILE* full = std::fopen("/dev/full", "w")) {
        EXPECT_FALSE(doc.write(full, false));
        std::fclose(full);
    }
}

TEST(JsonDocument, WritesAndDestroysDeepTreesWithoutRecursion) {
    // Deep enough that a function calling itself once a level could exhaust the stack, in writing,
    // in parsing or in the destructor.
    constexpr int kDepth = 100000;
    std::string json;
    {
        JsonDocument doc;
        JsonObj* obj = &doc.root();
        for (int i = 0; i < kDepth; ++i)
            obj = addObject(*obj, "c");
        writeInteger(*obj, "depth", kDepth);
        JsonArray* array = addArray(doc.root(), "a");
        for (int i = 0; i < kDepth; ++i)
            array = addArray(*array);
        writeReal(*array, 0.25);
        json = doc.toString(false);
    } // destroyed here, as deep as it is
    const TokenRecorder read = parse(json);
    // The arrays go deepest: the root, the array under "a" and the kDepth arrays inside it make
    // kDepth + 2, one more than the chain of objects.
    EXPECT_EQ(read.maxDepth, kDepth + 2u); // the root, kDepth objects and the deepest array
    // Each nested object gives a key and two braces, each nested array two brackets: 5 tokens a
    // level. The other 8 are the root's braces, "depth" with its number, "a" with its brackets,
    // and the real.
    ASSERT_EQ(read.tokens.size(), 5u * kDepth + 8);
    // Token 0 opens the root and each level adds a key and a brace, so the innermost member starts
    // at 2 * kDepth + 1.
    EXPECT_EQ(read.tokens[2 * kDepth + 1], "key:depth");
    EXPECT_EQ(read.tokens[2 * kDepth + 2], "int:100000");
}

} // namespace
