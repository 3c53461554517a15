// Load: every code the SDK reports with its message and line, and bad input
// that must give a clear result without crashing, leaking or hanging.
#include "SdkFixture.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/stat.h>

using namespace sdk_test;
using telmur_api::Array;
using telmur_api::Handle;
using telmur_test::document;
using telmur_test::str;
using telmur_test::TempFile;

namespace {

// One row of the warning table: the contents of a file and the warning it must draw. The test
// looks the warning up by code and then compares message, line and element id exactly, so any
// change to the SDK's wording has to be repeated in the table.
struct WarningCase {
    const char* what;
    std::string xml;
    int code;
    std::string message;
    int line;            // of the element concerned
    const char* element; // its id, or null
};

// The body of document() starts on line 3.
const WarningCase kWarnings[] = {
    {"unknown element", document("<Gizmo id=\"g\">\n<Marker id=\"inner\"/>\n</Gizmo>"), 4,
     "Element <Gizmo> at line 3 ignored: unknown element", 3, "g"},
    {"element not allowed in its parent",
     document("<Marker id=\"m\">\n<Occurrence id=\"o\"/></Marker>"), 4,
     "Element <Occurrence> at line 4 ignored: not allowed in <Marker>", 4, "o"},
    {"document inside the document", document("<Document/>"), 4,
     "Element <Document> at line 3 ignored: not allowed in <Document>", 3, nullptr},
    {"unknown element, its id converted", document("<Gizmo id=\"g&#x41;\"/>"), 4,
     "Element <Gizmo> at line 3 ignored: unknown element", 3, "gA"},
    {"bad literal before an id with a reference",
     document("<Marker type=\"x&lt;\" id=\"a&amp;b\"/>"), 5,
     "Attribute 'type' of <Marker> at line 3: 'x<' is not a marker type", 3, "a&b"},
    {"number that is not one", document("<RangeWithUnit id=\"r\" lowerLimit=\"1,5\"/>"), 5,
     "Attribute 'lowerLimit' of <RangeWithUnit> at line 3: '1,5' is not a number", 3, "r"},
    {"literal in the wrong case", document("<Marker id=\"m\" type=\"Locator\"/>"), 5,
     "Attribute 'type' of <Marker> at line 3: 'Locator' is not a marker type", 3, "m"},
    {"misspelt attribute", document("<RangeWithUnit id=\"r\" lowerLimt=\"-1\"/>"), 4,
     "Attribute 'lowerLimt' of <RangeWithUnit> at line 3 ignored: unknown attribute", 3, "r"},
    {"attribute of another class", document("<Marker partRef=\"#x\" id=\"m\"/>"), 4,
     "Attribute 'partRef' of <Marker> at line 3 ignored: unknown attribute", 3, "m"},
    {"duplicate id", document("<Marker id=\"a\"/>\n\n<Mechanism id=\"a\"/>"), 6,
     "Duplicate id 'a' at line 5; references resolve to the first, at line 3", 5, "a"},
    {"other namespace", "<Document xmlns=\"urn:other\">\n<Mechanism id=\"m\"/></Document>", 7,
     "Document namespace 'urn:other' is not urn:telmur:schema:6.0", 1, nullptr},
    {"second single child", document("<Marker id=\"m\">\n<Transform/>\n<Transform/>\n</Marker>"), 8,
     "Second <Transform> in <Marker> at line 5 ignored", 5, nullptr},
    {"entity reference and locator reference share one place",
     document(
         "<GDEReference id=\"g\"><EntityRef id=\"e\"/>\n<LocatorRef id=\"l\"/></GDEReference>"),
     8, "Second <LocatorRef> in <GDEReference> at line 4 ignored", 4, "l"},
    {"JT by location", document("<ExternalReference id=\"e\" location=\"parts/Base.JT\"/>"), 517,
     "Missing Adapter (JT): no reader for 'parts/Base.JT'", 3, "e"},
    {"JT by format", document("<ExternalReference id=\"e\" location=\"x.bin\" format=\"jt\"/>"),
     517, "Missing Adapter (JT): no reader for 'x.bin'", 3, "e"},
    {"JT location quoted to its first 80 bytes",
     document("<ExternalReference id=\"e\" location=\"" + std::string(87, 'p') + ".jt\"/>"), 517,
     "Missing Adapter (JT): no reader for '" + std::string(80, 'p') + "...'", 3, "e"},
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of WarningCase. Without it a failing parameter would be printed as a dump of its bytes.
void PrintTo(const WarningCase& c, std::ostream* os) {
    *os << c.what;
}

class LoadWarnings : public ::testing::TestWithParam<WarningCase> {};

} // namespace

// Each row becomes a test of its own. A warning must not spoil the load: Ok() stays true and there
// is still a root, even though the result holds an error with the row's code.
TEST_P(LoadWarnings, AreReportedWithTheirLineAndTheFileStillLoads) {
    const WarningCase& c = GetParam();
    LoadedText loaded(c.xml);
    EXPECT_TRUE(loaded.result.Ok()) << c.what;
    ASSERT_NE(loaded.root(), nullptr) << c.what;
    const telmur_api::Error* error = loaded.error(c.code);
    // Has to be an ASSERT, since the checks below go through the pointer and a row whose warning
    // never came would otherwise crash the run.
    ASSERT_NE(error, nullptr) << c.what;
    EXPECT_EQ(error->GetSeverity(), telmur_api::eWarning);
    EXPECT_EQ(loaded.message(c.code), c.message) << c.what;
    EXPECT_EQ(error->GetLine(), c.line) << c.what;
    EXPECT_EQ(str(error->GetElement()), c.element ? c.element : "<none>") << c.what;
}

// The tests are numbered by their place in the table, as Sdk/LoadWarnings.<name>/0 for the first
// row, so a row put in the middle shifts the numbers of those after it.
INSTANTIATE_TEST_SUITE_P(Sdk, LoadWarnings, ::testing::ValuesIn(kWarnings));

// An ignored element takes its whole subtree with it. Of the two unknown elements and two bogus
// attributes in the first two lines of the body, just the outer Gizmo is reported.
TEST(SdkLoad, IgnoredElementsDrawOneWarningAndLeaveNothingBehind) {
    LoadedText loaded(
        document("<Gizmo bogus=\"1\">\n<Marker id=\"inner\" bogus=\"1\"/><Gizmo/></Gizmo>\n"
                 "<Marker id=\"m\" type=\"toolFrame\"/>\n"
                 "<MechanismRevision id=\"r\" masterRef=\"#inner\"/>"));
    EXPECT_EQ(loaded.result.NumberOfErrors(), 1); // nothing about what the ignored one holds
    telmur_api::Array<telmur60::AttribOwner*> owners;
    loaded.document()->GetAttribOwners(owners);
    // The inner Marker would make this 2 if the walk still built objects below an ignored element.
    ASSERT_EQ(owners.Size(), 1);
    EXPECT_EQ(str(owners[0]->GetId()), "m");
    telmur_api::Array<telmur60::StructureRevision*> revisions;
    loaded.document()->GetStructureRevisions(revisions);
    ASSERT_EQ(revisions.Size(), 1);
    Handle target;
    // The id "inner" was in the ignored part, so it must not have entered the id index either: the
    // reference to it fails with code 10 instead of reaching an object that belongs to no list.
    EXPECT_EQ(revisions[0]->ResolveMasterURI(target, nullptr).GetCode(), 10);
}

// Attributes with a prefix, and xmlns itself, pass without a word, on the root as on a Marker. The
// valid upperLimit stands between two misspelt names to show that a known attribute neither warns
// nor stops the search for unknown ones.
TEST(SdkLoad, UnknownAttributesWarnInOrderExceptOtherNamespaces) {
    LoadedText loaded(
        "<Document xmlns=\"urn:telmur:schema:6.0\" xmlns:x=\"urn:x\" xml:lang=\"en\">\n"
        "<Marker x:note=\"a\" id=\"m\" tpye=\"locator\" type=\"bad\" "
        "xmlns=\"urn:telmur:schema:6.0\"/>\n"
        "<RangeWithUnit lowerLimt=\"1\" upperLimit=\"2\" upperLimt=\"3\"/>\n"
        "</Document>");
    ASSERT_TRUE(loaded.result.Ok());
    std::vector<std::string> messages;
    // Collects all the messages, so that the comparison below fixes their number as well as their
    // order; one warning too many fails it too.
    for (int i = 0; i < loaded.result.NumberOfErrors(); ++i)
        messages.push_back(str(loaded.result.GetError(i)->GetMessage()));
    // In the order of the attributes, with the invalid value among them.
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "Attribute 'tpye' of <Marker> at line 2 ignored: unknown attribute",
                            "Attribute 'type' of <Marker> at line 2: 'bad' is not a marker type",
                            "Attribute 'lowerLimt' of <RangeWithUnit> at line 3 ignored: "
                            "unknown attribute",
                            "Attribute 'upperLimt' of <RangeWithUnit> at line 3 ignored: "
                            "unknown attribute",
                        }));
}

TEST(SdkLoad, WarningsComeInDocumentOrderWithDuplicateIdsLast) {
    LoadedText loaded(document("<Marker id=\"a\" type=\"x\"/>\n<Marker id=\"a\"/>\n<Gizmo/>\n"
                               "<Marker id=\"b\"/><Marker id=\"a\"/><Marker id=\"b\"/>"));
    ASSERT_EQ(loaded.result.NumberOfErrors(), 5);
    std::vector<std::string> messages;
    for (int i = 0; i < 5; ++i)
        messages.push_back(str(loaded.result.GetError(i)->GetMessage()));
    EXPECT_EQ(loaded.result.GetError(0)->GetCode(), 5);
    EXPECT_EQ(loaded.result.GetError(1)->GetCode(), 4);
    EXPECT_EQ(messages[2],
              "Duplicate id 'a' at line 4; references resolve to the first, at line 3");
    EXPECT_EQ(messages[3],
              "Duplicate id 'a' at line 6; references resolve to the first, at line 3");
    EXPECT_EQ(messages[4],
              "Duplicate id 'b' at line 6; references resolve to the first, at line 6");
}

TEST(SdkLoad, DuplicateIdsAreReportedInTheOrderOfTheFile) {
    // Enough distinct ids that their hashes scatter them over the index.
    std::string body;
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 40; ++i)
            body += "<Marker id=\"m" + std::to_string(i) + "\"/>\n";
    LoadedText loaded(document(body));
    ASSERT_EQ(loaded.result.NumberOfErrors(), 80);
    for (int k = 0; k < 80; ++k) {
        const telmur_api::Error* e = loaded.result.GetError(k);
        int line = 3 + 40 + k;
        EXPECT_EQ(e->GetLine(), line);
        EXPECT_EQ(str(e->GetMessage()),
                  "Duplicate id 'm" + std::to_string(k % 40) + "' at line " + std::to_string(line) +
                      "; references resolve to the first, at line " + std::to_string(3 + k % 40));
    }
}

TEST(SdkLoad, ReferencesToADuplicateIdGoToTheFirstElement) {
    LoadedText loaded(document("<DocumentHeader id=\"h\" traverseRootRefs=\"#a\"/>\n"
                               "<Marker id=\"a\"/>\n<Mechanism id=\"a\"/>"));
    Array<telmur60::DocumentHeader*> headers;
    loaded.document()->GetHeaders(headers);
    ASSERT_EQ(headers.Size(), 1);
    Handle target;
    ASSERT_TRUE(headers[0]->ResolveTraverseRootURI(0, target, nullptr).Ok());
    // The handle is dereferenced next, so an empty one must end the test here.
    ASSERT_NE(target.GetObject(), nullptr);
    EXPECT_TRUE(target->Is(telmur60::telmurClassMarker));
    EXPECT_EQ(target->GetLine(), 4);
}

namespace {

// One row of contents that are not well-formed XML. The expected message is compared as a prefix,
// which lets a row fix the position and leave the rest open, as "end tag mismatch" does with its
// column.
struct FailureCase {
    const char* what;
    std::string contents;
    std::string message; // the start of the message
};

// A fault noticed at the end of the input is placed at the last byte: the "comment cut off" text
// is 28 bytes long and reports column 28. The rows with a NUL pass a length to std::string,
// because its constructor from a plain pointer would stop at the NUL.
const FailureCase kFailures[] = {
    {"empty file", "", "XML error at line 1, column 1: No document element found"},
    {"only a declaration and a comment", "<?xml version=\"1.0\"?>\n<!-- nothing -->\n",
     "XML error at line"},
    {"not XML", "this is not a document\n",
     "XML error at line 1, column 23: No document element found"},
    {"cut off", "<Document>\n<Marker id=\"m\">\n<Transform>1 2",
     "XML error at line 3, column 14: Start-end tags mismatch"},
    {"end tag mismatch", "<Document>\n<Marker></Mark>\n</Document>",
     "XML error at line 2, column "},
    {"bad attribute", "<Document>\n\n<Marker id=m/></Document>", "XML error at line 3, column 12"},
    {"attributes without white space", "<Document><Marker id=\"a\"type=\"x\"/></Document>",
     "XML error at line 1, column 25: Error parsing element attribute"},
    {"NUL in a value", std::string("<Document>\n<Mechanism id=\"m\0\"/></Document>", 38),
     "XML error at line 2, column 17: NUL character, which XML does not allow"},
    {"NUL in text", std::string("<Document>\n<Transform>1\0</Transform></Document>", 46),
     "XML error at line 2, column 13: NUL character, which XML does not allow"},
    {"DOCTYPE inside an element", "<Document><!DOCTYPE x></Document>",
     "XML error at line 1, column 11: Error parsing document type declaration"},
    {"comment cut off", "<Document><!-- x </Document>",
     "XML error at line 1, column 28: Error parsing comment"},
    {"CDATA cut off", "<Document><![CDATA[x</Document>",
     "XML error at line 1, column 31: Error parsing CDATA section"},
    {"no name after '<'", "<Document>< Marker/></Document>",
     "XML error at line 1, column 12: Could not determine tag type"},
    // In document order, the first fault wins, of whatever kind: a tree built
    // before the checks would have said the mismatch of line 3.
    {"first fault in document order",
     "<Document>\n<Marker id=\"a\" id=\"b\"/>\n<Marker></Mark>\n</Document>",
     "XML error at line 2, column 16: Duplicate attribute 'id'"},
};

// Kept beside FailureCase for the same lookup as the overload for WarningCase; it names the row in
// a failure report.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.what;
}

class LoadFailures : public ::testing::TestWithParam<FailureCase> {};

} // namespace

// Unlike a warning, a syntax error is severe: Ok() turns false and the caller gets no roots, not
// even for the elements read before the fault.
TEST_P(LoadFailures, XmlThatIsNotWellFormedGivesCode3AndNoHandle) {
    const FailureCase& c = GetParam();
    LoadedText loaded(c.contents);
    EXPECT_FALSE(loaded.result.Ok()) << c.what;
    EXPECT_EQ(loaded.result.GetCode(), 3) << c.what;
    EXPECT_EQ(loaded.result.GetError(0)->GetSeverity(), telmur_api::eSevere);
    // rfind with position 0 can match at the very start alone, which makes it a test for a prefix.
    EXPECT_EQ(loaded.message(3).rfind(c.message, 0), 0u) << c.what << ": " << loaded.message(3);
    // The error's line is the one its message names.
    const std::string named = "line " + std::to_string(loaded.result.GetError(0)->GetLine()) + ",";
    EXPECT_NE(loaded.message(3).find(named), std::string::npos) << c.what;
    // In the row with the duplicate attribute, <Document> was already open when the fault was met;
    // the part read so far must not be handed out.
    EXPECT_EQ(loaded.roots.Size(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sdk, LoadFailures, ::testing::ValuesIn(kFailures));

// Each of the four encodings is tried with its byte-order mark and without one, where the zero
// bytes around the first '<' have to give it away.
TEST(SdkLoad, UnicodeEncodingsOtherThanUtf8AreRefusedByName) {
    using namespace std::string_literals;
    // The s suffix keeps the zero bytes, as it takes the literal's length. The little-endian mark
    // of UTF-32, FF FE 00 00, begins with that of UTF-16, FF FE, so a check for the shorter one
    // first would name the wrong encoding.
    const struct {
        std::string bytes;
        const char* encoding;
    } cases[] = {
        {"\xFF\xFE<\0D\0/\0>\0"s, "UTF-16 (little-endian)"},
        {"\xFE\xFF\0<\0D\0/\0>"s, "UTF-16 (big-endian)"},
        {"<\0?\0x\0m\0l\0"s, "UTF-16 (little-endian)"},
        {"\0<\0?\0x\0m\0l"s, "UTF-16 (big-endian)"},
        {"\xFF\xFE\0\0<\0\0\0"s, "UTF-32 (little-endian)"},
        {"\0\0\xFE\xFF\0\0\0<"s, "UTF-32 (big-endian)"},
        {"<\0\0\0?\0\0\0"s, "UTF-32 (little-endian)"},
        {"\0\0\0<\0\0\0?"s, "UTF-32 (big-endian)"},
    };
    for (const auto& c : cases) {
        LoadedText loaded(c.bytes);
        EXPECT_EQ(loaded.result.GetCode(), 3) << c.encoding;
        EXPECT_EQ(loaded.result.GetError(0)->GetSeverity(), telmur_api::eSevere);
        EXPECT_EQ(loaded.message(3), std::string("XML error at line 1, column 1: the file is in ") +
                                         c.encoding + "; documents must be in UTF-8");
        EXPECT_EQ(loaded.roots.Size(), 0);
    }
    // A UTF-8 byte-order mark is fine.
    LoadedText utf8("\xEF\xBB\xBF<Document><Mechanism id=\"m\"/></Document>");
    EXPECT_TRUE(utf8.result.Ok());
    EXPECT_EQ(utf8.result.NumberOfErrors(), 0);
    ASSERT_NE(utf8.document(), nullptr);
}

// A declared encoding is converted before values reach the caller, and its name is matched without
// regard to case. Converted text can be longer than the file's: byte 0x80 of windows-1252 becomes
// the three bytes E2 82 AC.
TEST(SdkLoad, DeclaredEightBitEncodingsAreReadAsUtf8) {
    // The ISO-8859-1 literals are split before the 'e' because a hex escape takes as many hex
    // digits as follow, so "\xDFe" would be read as one escape.
    const struct {
        const char* encoding;
        std::string bytes; // of the name in the file
        std::string utf8;
    } cases[] = {
        {"ISO-8859-1",
         "Gr\xFC\xDF"
         "e \xA9",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xC2\xA9"},
        {"iso-8859-1", "\xE9", "\xC3\xA9"},
        {"latin1", "\xFF", "\xC3\xBF"},
        {"windows-1252", "\x80 \x9C", "\xE2\x82\xAC \xC5\x93"},
        {"ISO-8859-15", "\xA4", "\xE2\x82\xAC"},
        {"Shift_JIS", "\x93\xFA", "\xE6\x97\xA5"},
        {"US-ASCII", "\xC3\xA9", "\xC3\xA9"}, // read as UTF-8, byte for byte
        {"utf-8", "\xC3\xA9", "\xC3\xA9"},
    };
    for (const auto& c : cases) {
        LoadedText loaded(std::string("<?xml version=\"1.0\" encoding='") + c.encoding +
                          "'?>\n<Document>\n<Mechanism id=\"m\" name=\"" + c.bytes +
                          "\"/>\n<Mechanism id=\"n\" name=\"&amp;\" lowerLimt=\"\"/></Document>");
        ASSERT_TRUE(loaded.result.Ok()) << c.encoding << ": " << str(loaded.result.GetMessage());
        telmur_api::Array<telmur60::Structure*> structures;
        loaded.document()->GetStructures(structures);
        ASSERT_EQ(structures.Size(), 2) << c.encoding;
        EXPECT_EQ(str(structures[0]->GetName()), c.utf8) << c.encoding;
        EXPECT_EQ(str(structures[1]->GetName()), "&") << c.encoding;
        EXPECT_EQ(loaded.error(4)->GetLine(), 4) << c.encoding; // lines are the file's
    }
}

// Three ways to fail: an encoding that is not accepted, a declaration that contradicts the
// byte-order mark, and bytes that are not valid in the declared encoding. The first two are placed
// at the encoding's name, the last at the offending byte.
TEST(SdkLoad, EncodingsThatCannotBeReadAreRefusedByName) {
    auto declared = [](const std::string& encoding, const std::string& body = "<Document/>") {
        return "<?xml version=\"1.0\"\n      encoding=\"" + encoding + "\"?>\n" + body;
    };
    const struct {
        std::string bytes;
        std::string message;
    } cases[] = {
        {declared("x-unknown"),
         "XML error at line 2, column 17: the encoding 'x-unknown' cannot be read here; "
         "documents must be in UTF-8"},
        {declared("UTF-16"), "XML error at line 2, column 17: the encoding 'UTF-16' cannot be "
                             "read here; documents must be in UTF-8"},
        {declared("ISO-8859-1//IGNORE"),
         "XML error at line 2, column 17: the encoding 'ISO-8859-1//IGNORE' cannot be read "
         "here; documents must be in UTF-8"},
        {"\xEF\xBB\xBF" + declared("ISO-8859-1"),
         "XML error at line 2, column 17: the file starts with UTF-8's byte-order mark but "
         "declares the encoding 'ISO-8859-1'"},
        {declared("ISO-8859-6", "<Document>\n<Mechanism name=\"a\xA1\"/></Document>"),
         "XML error at line 4, column 19: byte 0xA1 is not valid ISO-8859-6"},
        {declared("Shift_JIS", "<Document/>\x81"),
         "XML error at line 3, column 12: the file ends inside a character of Shift_JIS"},
    };
    for (const auto& c : cases) {
        LoadedText loaded(c.bytes);
        EXPECT_EQ(loaded.result.GetCode(), 3) << c.message;
        EXPECT_EQ(loaded.message(3), c.message);
        EXPECT_EQ(loaded.roots.Size(), 0);
    }
}

// Names that lead to nothing readable must fail at once with code 1. The temporary file is there
// to supply an existing directory and a name for the FIFO that nothing else uses.
TEST(SdkLoad, AFileThatCannotBeReadGivesCode1NamingIt) {
    TempFile dirMarker("");
    std::string dir = std::filesystem::path(dirMarker.path()).parent_path().string();
    // A FIFO without a writer: opening it to read would wait for ever.
    std::string fifo = dirMarker.path() + ".fifo";
    // If the FIFO could not be made, its row would see a missing file and fail for the wrong
    // reason, so the test stops here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Removes the FIFO when the test ends, by whatever way it leaves. It is created after mkfifo
    // succeeded, so there is something to remove.
    struct Remover {
        std::string path;
        ~Remover() { std::filesystem::remove(path); }
    } removeFifo{fifo};
    // The first two and the last reason are the system's own error texts. The device and the FIFO
    // do exist and are refused for their kind, which has to happen before anything waits for their
    // data.
    struct {
        std::string name;
        std::string reason;
    } cases[] = {
        {dir + "/no-such-file.xml", "No such file or directory"},
        {dir, "Is a directory"},
        {"/dev/zero", "not a regular file"}, // would never end
        {fifo, "not a regular file"},
        {"", "No such file or directory"},
    };
    for (const auto& c : cases) {
        Loaded loaded(c.name);
        EXPECT_EQ(loaded.result.GetCode(), 1) << c.name;
        EXPECT_EQ(loaded.result.GetError(0)->GetSeverity(), telmur_api::eSevere);
        EXPECT_EQ(loaded.message(1), "Cannot open '" + c.name + "': " + c.reason);
        EXPECT_EQ(loaded.roots.Size(), 0);
    }
    telmur_api::Array<Handle> roots;
    // Calls Load directly with a default-constructed String in place of a name; the outcome is the
    // same code 1 as for a file that does not exist.
    telmur_api::Result none = telmur_api::Load(telmur_api::String(), {}, roots);
    EXPECT_EQ(none.GetCode(), 1);
}

// The DOCTYPE has a '<' inside an entity's value and both ']' and '>' inside a comment, so its end
// cannot be found by looking for the first such character. The <?xml x?> within the document is
// passed over like any other processing instruction.
TEST(SdkLoad, TextAndMarkupOutsideEveryElementAreSkipped) {
    LoadedText loaded(
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\nstray text <!-- c --><![CDATA[x]]>\n"
        "<!DOCTYPE Document [<!ENTITY e \"<\"> <!-- ] > -->]>\n"
        "<Document><Transform id=\"t\"> 1 <!-- 2 -->\n 3 <?pi?> </Transform><?xml x?></Document>"
        " trailing <?pi x?>");
    ASSERT_TRUE(loaded.result.Ok()) << str(loaded.result.GetMessage());
    EXPECT_EQ(loaded.result.NumberOfErrors(), 0);
    ASSERT_EQ(loaded.roots.Size(), 1);
    telmur_api::Array<telmur60::AttribOwner*> owners;
    loaded.document()->GetAttribOwners(owners);
    EXPECT_EQ(owners.Size(), 0); // a Transform is listed nowhere
    // The pieces of the text, joined; a piece of white space alone is none.
    LoadedText text("<Transform> 1 <!-- c -->\n 2 <!-- c -->  </Transform>");
    telmur_api::Array<double> numbers;
    // The cast is unchecked and holds because the one top-level element of this text is a
    // Transform.
    ASSERT_TRUE(static_cast<telmur60::Transform*>(text.root())->GetContent(numbers).Ok());
    EXPECT_EQ(numbers.Size(), 2);
}

// A file without an enclosing <Document> is accepted. The unknown Gizmo yields a warning and no
// root, so the roots close up and the Document, fourth in the file, is root 2.
TEST(SdkLoad, FragmentsGiveOneRootPerTopLevelElement) {
    LoadedText loaded("<Mechanism id=\"m\"/>\n<MechanismRevision id=\"r\" masterRef=\"#m\"/>\n"
                      "<Gizmo/>\n<Document/>");
    EXPECT_TRUE(loaded.result.Ok());
    ASSERT_EQ(loaded.roots.Size(), 3);
    EXPECT_TRUE(loaded.root(0)->Is(telmur60::telmurClassMechanism));
    EXPECT_TRUE(loaded.root(1)->Is(telmur60::telmurClassMechanismRevision));
    EXPECT_TRUE(loaded.root(2)->Is(telmur60::telmurClassDocument));
    EXPECT_EQ(loaded.result.GetCode(), 4); // the unknown one
    // References reach across the roots of one file.
    Handle master;
    auto* revision = static_cast<telmur60::MechanismRevision*>(loaded.root(1));
    EXPECT_TRUE(revision->ResolveMasterURI(master, nullptr).Ok());
    // The reference leads to the very object that is root 0, not to a copy of it.
    EXPECT_EQ(master.GetObject(), loaded.root(0));

    // Roots are freed one by one; the tree goes with the last (ASan checks).
    Handle copy = loaded.roots[1];
    // The copy is taken before this call, so the second Destroy comes through a handle of its own
    // that must notice the root is already gone.
    loaded.roots[1].Destroy();
    copy.Destroy(); // a second Destroy of the same root does nothing
    EXPECT_EQ(loaded.roots[1].GetObject(), nullptr);
    // Root 2 must stay usable after its neighbour was freed, since the roots share one tree.
    EXPECT_STREQ(loaded.root(2)->GetClassName(), "Document");
}

// An object finds its file from where it lies, so every object of a file larger than many
// blocks of the SDK's memory still answers for its own file, line, id and number; one that was
// not loaded answers for none.
TEST(SdkLoad, EveryObjectOfALargeFileKnowsItsFileAndLine) {
    constexpr int kCount = 30000;
    std::string body;
    for (int i = 0; i < kCount; ++i)
        body += "<Marker id=\"m" + std::to_string(i) + "\" name=\"n\"/>\n";
    LoadedText loaded(document(body));
    // Stays loaded beside the large file and has an id "m0" too, so an object assigned to the
    // wrong file would show.
    LoadedText other(document("<Marker id=\"m0\"/>"));
    ASSERT_TRUE(loaded.result.Ok());
    Array<telmur60::AttribOwner*> owners;
    loaded.document()->GetAttribOwners(owners);
    ASSERT_EQ(owners.Size(), kCount);
    const void* file = loaded.root()->GetFile();
    ASSERT_NE(file, nullptr);
    EXPECT_NE(other.root()->GetFile(), file);
    // The Markers and the Document around them: 30001 objects.
    EXPECT_EQ(loaded.root()->GetFileObjectCount(), static_cast<std::uint32_t>(kCount + 1));
    // Counts the faulty objects, so that a general fault gives one failure and not 30000.
    int wrong = 0;
    for (int i = 0; i < kCount; ++i) {
        const telmur60::AttribOwner& marker = *owners[i];
        wrong += marker.GetFile() != file || marker.GetLine() != i + 3 ||
                 str(marker.GetId()) != "m" + std::to_string(i) ||
                 marker.GetNumber() != static_cast<std::uint32_t>(i + 1) ||
                 str(marker.GetName()) != "n";
    }
    EXPECT_EQ(wrong, 0);

    struct NotLoaded : telmur60::Marker {};
    const NotLoaded alone;
    EXPECT_EQ(alone.GetFile(), nullptr);
    EXPECT_EQ(alone.GetLine(), 0);
    EXPECT_EQ(alone.GetFileObjectCount(), 0u);
    EXPECT_FALSE(alone.GetId().HasText());
}

// The root need not be a Document. A caller has to check the class before casting it.
TEST(SdkLoad, ASingleRootOfAnotherClassIsOneRoot) {
    LoadedText loaded("<MechanismOccurrence id=\"o\"><Marker id=\"m\"/></MechanismOccurrence>");
    ASSERT_EQ(loaded.roots.Size(), 1);
    EXPECT_TRUE(loaded.root()->Is(telmur60::telmurClassMechanismOccurrence));
    EXPECT_FALSE(loaded.root()->Is(telmur60::telmurClassDocument));

    LoadedText unknown("<Gizmo><Document/></Gizmo>");
    EXPECT_TRUE(unknown.result.Ok());
    // Ok() can be true with no roots at all: the Document inside the unknown element is ignored
    // with it. Code that takes the first root must look at the size first.
    EXPECT_EQ(unknown.roots.Size(), 0);
    EXPECT_EQ(unknown.result.GetCode(), 4);
}

// With one stack frame per level, 200000 levels could exhaust the stack, in building the tree,
// walking it or freeing it.
TEST(SdkLoad, DeepNestingIsWalkedWithoutRecursion) {
    const int depth = 200000;
    std::string xml = "<Document>";
    xml.reserve(depth * 9 + 64);
    for (int i = 0; i < depth; ++i)
        xml += "<a>";
    for (int i = 0; i < depth; ++i)
        xml += "</a>";
    xml += "<Mechanism id=\"after\"/></Document>";
    LoadedText loaded(xml);
    EXPECT_TRUE(loaded.result.Ok());
    EXPECT_EQ(loaded.result.NumberOfErrors(), 1);
    EXPECT_EQ(loaded.message(4), "Element <a> at line 1 ignored: unknown element");
    telmur_api::Array<telmur60::Structure*> structures;
    loaded.document()->GetStructures(structures);
    // The Mechanism after the nest is found, so the walk left the ignored subtree at the right
    // level and went on with its siblings.
    ASSERT_EQ(structures.Size(), 1);
}

// There is no limit on a value's length: the 10 MiB name arrives complete. A message, on the other
// hand, quotes just the start of a value, so that a bad one of this size does not fill the log.
TEST(SdkLoad, HugeValuesArePassedWholeAndQuotedShortInMessages) {
    std::string big(10 * 1024 * 1024, 'x');
    LoadedText loaded(document("<Mechanism id=\"m\" name=\"" + big +
                               "\"/>\n<RangeWithUnit id=\"r\" "
                               "upperLimit=\"" +
                               big + "\"/>"));
    EXPECT_TRUE(loaded.result.Ok());
    telmur_api::Array<telmur60::Structure*> structures;
    loaded.document()->GetStructures(structures);
    ASSERT_EQ(structures.Size(), 1);
    EXPECT_EQ(structures[0]->GetName().Length(), big.size());
    std::string warning = loaded.message(5);
    EXPECT_LT(warning.size(), 300u);
    EXPECT_EQ(warning.rfind("Attribute 'upperLimit' of <RangeWithUnit> at line 4: 'xxx", 0), 0u);
}

// Holds bytes that never occur in UTF-8 (FF, FE), a lead byte without its continuation (C3 before
// the bracket) and a stray continuation byte (80). They draw no error and reach the caller
// unchanged, so callers cannot rely on getting valid UTF-8.
TEST(SdkLoad, InvalidUtf8PassesByteForByte) {
    const std::string bytes = "A\xff\xfe\xc3(\x80z";
    LoadedText loaded(document("<Mechanism id=\"m\xe9\" name=\"" + bytes + "\"/>"));
    EXPECT_TRUE(loaded.result.Ok());
    telmur_api::Array<telmur60::Structure*> structures;
    loaded.document()->GetStructures(structures);
    ASSERT_EQ(structures.Size(), 1);
    EXPECT_EQ(str(structures[0]->GetName()), bytes);
    EXPECT_EQ(str(structures[0]->GetId()), "m\xe9");
}

TEST(SdkLoad, DoctypeAndEntitiesAreNeverExpandedOrFollowed) {
    // The target of the external entity. If it were read, its Mechanism would turn up as a second
    // structure below.
    TempFile secret("<Mechanism id=\"leak\" name=\"secret\"/>");
    std::string xml = "<?xml version=\"1.0\"?>\n"
                      "<!DOCTYPE Document [\n"
                      "  <!ENTITY a \"aaaaaaaaaa\">\n"
                      "  <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
                      "  <!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
                      "  <!ENTITY ext SYSTEM \"file://" +
                      secret.path() +
                      "\">\n"
                      "]>\n"
                      "<Document><Mechanism id=\"m\" name=\"&c;&ext;\"/>&ext;</Document>";
    LoadedText loaded(xml);
    EXPECT_TRUE(loaded.result.Ok()) << loaded.result.GetMessage().c_str();
    telmur_api::Array<telmur60::Structure*> structures;
    loaded.document()->GetStructures(structures);
    ASSERT_EQ(structures.Size(), 1);
    // References to entities declared in the DOCTYPE stay in the value as written. Expanded, &c;
    // alone would be 10 x 10 x 10 = 1000 letters, and each further level of such entities would
    // multiply that by ten.
    EXPECT_EQ(str(structures[0]->GetName()), "&c;&ext;");
}
