// What a format cannot say is never lost silently: telmur-import writes it as an XML comment
// where it belongs (in the URDF's joint, before the SDF's link, in the MJCF's body; what took
// part in no hierarchy at the top of the file) and as a warning on standard error naming the
// output. One row per thing a format cannot say, each a small document: Base, held in the world
// by f, carries Arm on the joint j; the row adds to it.
#include "Robotics.h"

#include "host/HostRun.h"

#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using telmur_test::Ran;
using telmur_test::readFile;
using telmur_test::runTool;
using telmur_test::TempDir;

// The values are separate bits, so a note can name several formats in one number: Urdf | Mjcf
// would be 5, and Every is 1 + 2 + 4 = 7. A further format needs the next free bit, 8, and Every
// has to grow with it.
enum Format { Urdf = 1, Sdf = 2, Mjcf = 4, Every = 7 };

// Where a sentence belongs: with Arm's link and joint j, with the root link Base, or with the
// mechanism (what took part in no hierarchy).
enum class Place { Arm, Base, Mechanism };

struct Note {
    // A union of Format bits, held as an int because a combination need not be an enumerator. A
    // format left out is a claim too: the warnings of each output are compared as a whole, so a
    // sentence that turns up in a format without its bit fails the row.
    int formats;
    Place place;
    // For Arm and Base the subject is put in front by sentence(). For Mechanism this is the entire
    // sentence, subject included.
    const char* text; // the sentence after its subject
};

// The defaults make a complete document without losses of its own, so a row states just what it
// changes. Rows use designated initializers, which must follow the order of declaration here;
// moving a field means reordering the rows. The pointers own nothing, so their text must outlive
// the row.
struct LossCase {
    const char* name;
    const char* jointType = "rev";                 // j's constraint: rev or lin
    const char* instance = "";                     // j's children before its target references
    // A replacement has to keep the id a0, because j's second target reference in documentOf is
    // fixed to it.
    const char* armMarker = "<Marker id=\"a0\"/>"; // j's second target, Arm's binding marker
    // Split at the first '>': what comes before goes into Arm's start tag, what comes after
    // follows its binding marker. A row that adds markers alone therefore begins with '>', or its
    // first marker tag would be cut and taken for attributes.
    const char* arm = "";                          // more of Arm: attributes, then markers
    // A replacement has to keep the id w, which f's target reference names.
    const char* rootMarker = "<Marker id=\"w\"/>"; // f's target
    // Split at the first '|'. Without a bar the whole text goes inside the view.
    const char* more = ""; // more of the view (occurrences) and then of the document
    std::vector<Note> notes = {};
};

// The document of a row: the view's occurrences, then "|", then more of the document.
std::string documentOf(const LossCase& c) {
    const std::string more = c.more;
    // For "A|B" the view gets A and the end of the document gets B. With no bar the rest is empty,
    // so the loop over further joints below finds nothing.
    const std::size_t bar = more.find('|');
    const std::string occurrences = bar == std::string::npos ? more : more.substr(0, bar);
    const std::string rest = bar == std::string::npos ? "" : more.substr(bar + 1);
    const std::string arm = c.arm;
    // Two shapes occur in the rows: " instanceRefs=..." ending in '>' gives attributes and no
    // markers, and a leading '>' gives empty attributes and markers. The default empty text has no
    // '>' and yields two empty strings.
    const std::size_t close = arm.find('>');
    const std::string armAttributes = close == std::string::npos ? "" : arm.substr(0, close);
    const std::string armMarkers = close == std::string::npos ? arm : arm.substr(close + 1);
    // The view lists its joints by reference, so a joint that a row adds has to be listed here as
    // well as written. The ids are read back from the row's text to spare each row a second list:
    // the row with the joint ball ends up with "#f #j #ball".
    std::string refs = "#f #j";
    // The search text ends inside the id attribute, so id must be the first attribute of an added
    // ConstraintInstance, one blank after the element's name. Other elements, such as a
    // MechanismInstance, are not picked up.
    const std::string instance = "<ConstraintInstance id=\"";
    for (std::size_t at = rest.find(instance); at != std::string::npos;
         at = rest.find(instance, at + 1)) {
        const std::size_t id = at + instance.size();
        // The id runs from just after the opening quote to the next quote, hence the length as a
        // difference of two positions.
        refs += " #" + rest.substr(id, rest.find('"', id) - id);
    }
    // Base also carries a marker b2 that neither f nor j uses, free for a row that hangs a second
    // component on Base. The added occurrences must land inside the view and the rest after it,
    // which is why the two halves are pasted at different points.
    return telmur_test::document(
        std::string(R"(<DocumentHeader id="h" traverseRootRefs="#v"/>
<Constraint id="rev" type="joint"><JointData type="revolute"/></Constraint>
<Constraint id="lin" type="joint"><JointData type="translational"/></Constraint>
<Constraint id="fix" type="joint"><JointData type="fixed"/></Constraint>
<Constraint id="sph" type="joint"><JointData type="spherical"/></Constraint>
<MechanismRevisionView id="v" name="Bench" gdeInstanceRefs=")") +
        refs + R"(">
  <MechanismOccurrence id="base" name="Base">)" +
        c.rootMarker + R"(<Marker id="b1"/><Marker id="b2"/></MechanismOccurrence>
  <MechanismOccurrence id="arm" name="Arm")" +
        armAttributes + ">" + c.armMarker + armMarkers + "</MechanismOccurrence>\n" + occurrences +
        R"(
</MechanismRevisionView>
<ConstraintInstance id="f" instancedRef="#fix"><ConstraintTargetRef targetRef="#w"/></ConstraintInstance>
<ConstraintInstance id="j" instancedRef="#)" +
        c.jointType + "\">" + c.instance +
        R"(<ConstraintTargetRef targetRef="#b1"/><ConstraintTargetRef targetRef="#a0"/></ConstraintInstance>
)" + rest);
}

// No joint of the basic document refers to x0, so the component hangs on nothing and falls outside
// the tree rooted at Base.
const char* const kLooseComponent =
    R"(<MechanismOccurrence id="x" name="Loose"><Marker id="x0"/></MechanismOccurrence>)";
// Compared as a whole string with the comments and warnings, by the table and by the test of
// several URDF files, so it has to match the tool's wording to the letter.
const char* const kNoHierarchy = "the component \"Loose\" (occurrence \"x\") is in no hierarchy "
                                 "and is left out";

// Some numbers are chosen to reach one exact case. MirroredMarker's rotation has the diagonal -1,
// 1, 1 and so determinant -1, a reflection. FrameMarkerNotFinite divides 1e300 by the last matrix
// element 1e-11, which is 1e311 and beyond the largest double, about 1.8e308, though each number
// written is finite by itself. LowerBoundOnly has notes for URDF and MJCF and none for SDF, which
// thereby must stay silent. A row's name becomes part of a test name, so it must be unique and
// made of letters, digits or underscores.
const LossCase kCases[] = {
    {.name = "DriverAcceleration",
     .instance =
         R"(<DriverData><DriverComponent id="d" type="constant" degreeOfFreedom="rz" acceleration="4"/></DriverData>)",
     .notes = {{Every, Place::Arm, "the driver's acceleration 4 is left out"},
               {Every, Place::Arm, "the driver type constant is left out"}}},
    {.name = "DriverOfAnotherType",
     .instance =
         R"(<DriverData><DriverComponent id="d" type="motor" degreeOfFreedom="rz"/></DriverData>)",
     .notes = {{Every, Place::Arm, "the driver \"d\" of type motor (rz) is left out"}}},
    {.name = "SecondConstantDriver", // neither is the joint's one constant driver
     .instance =
         R"(<DriverData><DriverComponent id="d1" type="constant" degreeOfFreedom="rz"/><DriverComponent id="d2" type="constant" degreeOfFreedom="rz"/></DriverData>)",
     .notes = {{Every, Place::Arm, "the driver \"d1\" of type constant (rz) is left out"},
               {Every, Place::Arm, "the driver \"d2\" of type constant (rz) is left out"}}},
    {.name = "SecondDegreeOfFreedom",
     .instance =
         R"(<PropertyGroup><JointLimits degreeOfFreedom="rz"><RangeWithUnit lowerLimit="-1" upperLimit="1"/></JointLimits></PropertyGroup><DriverData><DriverComponent type="constant" degreeOfFreedom="rx"/></DriverData>)",
     .notes = {{Every, Place::Arm,
                "the driver moves rx but the limits name rz: the joint moves rz, the driver's "
                "second degree of freedom is lost"},
               {Every, Place::Arm, "the driver type constant is left out"}}},
    {.name = "DriverOfATranslation",
     .instance =
         R"(<DriverData><DriverComponent type="constant" degreeOfFreedom="x"/></DriverData>)",
     .notes = {{Every, Place::Arm,
                "the driver's degree of freedom x does not fit a revolute joint: left out"},
               {Every, Place::Arm, "the driver type constant is left out"}}},
    {.name = "LowerBoundOnly",
     .instance =
         R"(<PropertyGroup><JointLimits degreeOfFreedom="rz"><RangeWithUnit lowerLimit="-1"/></JointLimits></PropertyGroup>)",
     .notes = {{Urdf, Place::Arm,
                "the document gives one bound only: URDF reads a missing bound as 0"},
               {Mjcf, Place::Arm,
                "the lower limit -1 is left out: an MJCF range needs both bounds"}}},
    {.name = "UpperBoundOnly",
     .instance =
         R"(<PropertyGroup><JointLimits degreeOfFreedom="rz"><RangeWithUnit upperLimit="2"/></JointLimits></PropertyGroup>)",
     .notes = {{Urdf, Place::Arm,
                "the document gives one bound only: URDF reads a missing bound as 0"},
               {Mjcf, Place::Arm,
                "the upper limit 2 is left out: an MJCF range needs both bounds"}}},
    {.name = "LimitsWithoutBounds",
     .instance = R"(<PropertyGroup><JointLimits degreeOfFreedom="rz"/></PropertyGroup>)",
     .notes = {{Urdf, Place::Arm,
                "the document gives limits without bounds: URDF reads a missing bound as 0"}}},
    {.name = "LimitsOfAnotherDegreeOfFreedom",
     .instance =
         R"(<PropertyGroup><JointLimits degreeOfFreedom="x"><RangeWithUnit lowerLimit="0" upperLimit="1"/></JointLimits></PropertyGroup>)",
     .notes = {{Every, Place::Arm,
                "the limits of degree of freedom x do not fit a revolute joint: left out"}}},
    {.name = "LowerAboveUpper",
     .instance =
         R"(<PropertyGroup><JointLimits degreeOfFreedom="rz"><RangeWithUnit lowerLimit="2" upperLimit="1"/></JointLimits></PropertyGroup>)",
     .notes = {{Every, Place::Arm,
                "the lower limit 2 lies above the upper limit 1: the limits are left out"}}},
    {.name = "UnknownLimitUnit",
     .instance =
         R"(<PropertyGroup><JointLimits degreeOfFreedom="rz"><RangeWithUnit lowerLimit="-1" upperLimit="1" unit="grad"/></JointLimits></PropertyGroup>)",
     .notes = {{Every, Place::Arm,
                "the limit unit \"grad\" is unknown for a revolute joint: the numbers are kept "
                "as they are"}}},
    {.name = "VelocityLimitInMjcf",
     .instance = R"(<UserData><UserValue title="velocity" value="2 rad/s"/></UserData>)",
     .notes = {{Mjcf, Place::Arm, "the velocity limit 2 is left out: MJCF joints have none"}}},
    {.name = "UnlimitedPrismaticInUrdf",
     .jointType = "lin",
     .notes = {{Urdf, Place::Arm,
                "the joint has no limits; URDF requires them and reads the missing ones as 0"}}},
    {.name = "ScaledBindingMarker",
     .armMarker = R"(<Marker id="a0"><Transform type="scale">2</Transform></Marker>)",
     .notes = {{Every, Place::Arm,
                "the binding marker \"a0\" scales or shears: only its nearest rotation is kept"}}},
    {.name = "ScaledRootMarker",
     .rootMarker = R"(<Marker id="w"><Transform type="scale">2</Transform></Marker>)",
     .notes = {{Every, Place::Base,
                "the binding marker \"w\" scales or shears: only its nearest rotation is kept"}}},
    {.name = "ScaledFrameMarker",
     .arm = R"(><Marker id="tip"><Transform type="scale">2</Transform></Marker>)",
     .notes = {{Every, Place::Arm,
                "the frame marker \"tip\" scales or shears: only its nearest rotation is kept"}}},
    {.name = "MirroredMarker",
     .armMarker =
         R"(<Marker id="a0"><Transform type="rotate">-1 0 0 0 1 0 0 0 1</Transform></Marker>)",
     .notes = {{Every, Place::Arm, "the binding marker \"a0\" mirrors: its rotation is left out"}}},
    {.name = "PerspectiveMarker",
     .armMarker =
         R"(<Marker id="a0"><Transform type="general4">1 0 0 0.5 0 1 0 0 0 0 1 0 0 0 0 1</Transform></Marker>)",
     .notes = {{Every, Place::Arm,
                "the binding marker \"a0\" has a perspective part: it is left out"}}},
    {.name = "FrameMarkerNotFinite",
     .arm =
         R"(><Marker id="tip"><Transform type="general4">1e300 0 0 0 0 1e300 0 0 0 0 1e300 0 0 0 0 1e-11</Transform></Marker>)",
     .notes = {{Every, Place::Arm,
                "the frame marker \"tip\" has numbers that are not finite: the frame is left "
                "out"}}},
    {.name = "ComponentInNoHierarchy",
     .more = kLooseComponent,
     .notes = {{Every, Place::Mechanism, kNoHierarchy}}},
    {.name = "JointInNoHierarchy",
     .arm = R"(><Marker id="a9"/>)",
     .more =
         R"(<MechanismOccurrence id="x" name="Loose"><Marker id="x0"/></MechanismOccurrence>|<ConstraintInstance id="ball" instancedRef="#sph"><ConstraintTargetRef targetRef="#a9"/><ConstraintTargetRef targetRef="#x0"/></ConstraintInstance>)",
     .notes = {{Every, Place::Mechanism, kNoHierarchy},
               {Every, Place::Mechanism,
                "the joint \"ball\" (a joint of type spherical with 2 markers, which no tree "
                "follows) is left out"}}},
    // Post's hierarchy fails at Mid, whose joint l leads to a marker of no component (the view's
    // own): no loop, which a loop view would close.
    {.name = "HierarchyNotBuilt",
     .more =
         R"(<Marker id="vz"/><MechanismOccurrence id="p" name="Post"><Marker id="p0"/><Marker id="p1"/></MechanismOccurrence><MechanismOccurrence id="m" name="Mid"><Marker id="m0"/><Marker id="m1"/></MechanismOccurrence>|<ConstraintInstance id="f2" instancedRef="#fix"><ConstraintTargetRef targetRef="#p0"/></ConstraintInstance><ConstraintInstance id="k" instancedRef="#rev"><ConstraintTargetRef targetRef="#p1"/><ConstraintTargetRef targetRef="#m0"/></ConstraintInstance><ConstraintInstance id="l" instancedRef="#rev"><ConstraintTargetRef targetRef="#m1"/><ConstraintTargetRef targetRef="#vz"/></ConstraintInstance>)",
     .notes = {{Every, Place::Mechanism,
                "the hierarchy rooted at \"Post\" could not be built (a loop, or a joint to a "
                "component of another hierarchy) and is left out"},
               {Every, Place::Mechanism,
                "the component \"Mid\" (occurrence \"m\") is in no hierarchy and is left out"},
               {Every, Place::Mechanism,
                "the joint \"f2\" (a fixed joint that holds no tree's root) is left out"},
               {Every, Place::Mechanism,
                "the joint \"k\" (a joint that no tree follows: it closes a loop or joins a tree "
                "left out) is left out"},
               {Every, Place::Mechanism,
                "the joint \"l\" (a joint that no tree follows: it closes a loop or joins a tree "
                "left out) is left out"}}},
    // Arm and Hand both place the part Finger, whose marker tip is written once, with the first
    // in the tree's order: Hand (it takes the slot of Base's fixed marker).
    {.name = "PartMarkersOfSeveralComponents",
     .arm = R"( instanceRefs="#finger">)",
     .more =
         R"(<MechanismOccurrence id="hand" name="Hand" instanceRefs="#finger"><Marker id="h0"/></MechanismOccurrence>|<MechanismInstance id="finger" name="Finger"><Marker id="tip"/></MechanismInstance><ConstraintInstance id="j2" instancedRef="#rev"><ConstraintTargetRef targetRef="#b2"/><ConstraintTargetRef targetRef="#h0"/></ConstraintInstance>)",
     .notes = {{Every, Place::Mechanism,
                "1 frame markers of a part that 2 components place are written once, with "
                "\"Hand\""}}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LossCase. Without it a failing row would be printed as raw bytes instead of its name.
void PrintTo(const LossCase& c, std::ostream* out) {
    *out << c.name;
}

// The sentence as a format says it: its subject, then the note.
std::string sentence(Format format, const Note& note) {
    // MJCF calls a link a body; the other two formats share the word link.
    const std::string element = format == Mjcf ? "body " : "link ";
    switch (note.place) {
    case Place::Arm:
        return element + "\"Arm\" (joint \"j\"): " + note.text;
    case Place::Base:
        // URDF names the root link alone, while SDF and MJCF add the joint f that holds it: link
        // "Base": in the one, link "Base" (joint "f"): or body "Base" (joint "f"): in the others.
        return element + (format == Urdf ? "\"Base\": " : "\"Base\" (joint \"f\"): ") + note.text;
    case Place::Mechanism:
        break;
    }
    // Reached for Mechanism, whose text already has its own subject and reads the same in the
    // three formats.
    return note.text;
}

// Where a comment belongs in each format, as whereIs describes it.
std::string expectedPlace(Format format, Place place) {
    // In MJCF such a comment sits inside the root element, which describe() renders as "mujoco
    // Bench"; in URDF and SDF it stands outside the root element.
    if (place == Place::Mechanism)
        return format == Mjcf ? "in mujoco Bench" : "in the document";
    // URDF treats the two links differently: a note on Arm goes inside the element of joint j,
    // while one on Base, the root, stands in the robot just before the link.
    if (format == Urdf)
        return place == Place::Arm ? "in joint j" : "in robot Bench before link Base";
    if (format == Sdf)
        return place == Place::Arm ? "in model Bench before link Arm"
                                   : "in model Bench before link Base";
    // What remains is MJCF, where the note is a direct child of the body it speaks of, so no
    // following element is needed to place it.
    return place == Place::Arm ? "in body Arm" : "in body Base";
}

std::string describe(const pugi::xml_node& element) {
    // The fallback serves the mujoco element, which carries its name in the attribute model. With
    // neither attribute, pugixml returns a null attribute whose value is an empty string, leaving
    // the element's name and a blank.
    const pugi::xml_attribute name =
        element.attribute("name") ? element.attribute("name") : element.attribute("model");
    return std::string(element.name()) + " " + name.value();
}

// The element that holds a comment, and in a robot or a model the element that follows it.
std::string whereIs(const pugi::xml_node& comment) {
    const pugi::xml_node parent = comment.parent();
    // Must come before describe(), since the document node has no name to show.
    if (parent.type() == pugi::node_document)
        return "in the document";
    std::string where = "in " + describe(parent);
    // Links and joints are siblings inside a robot or a model, so the parent alone would not tell
    // which of them a comment speaks of. Elsewhere the parent is enough.
    if (std::string(parent.name()) == "robot" || std::string(parent.name()) == "model") {
        pugi::xml_node next = comment.next_sibling();
        // Passes over further comments, so several notes in a row before one link are all placed
        // before that link. If no element follows, next ends as a null node, which describe()
        // turns into a single blank, and no expected place matches.
        while (next && next.type() != pugi::node_element)
            next = next.next_sibling();
        where += " before " + describe(next);
    }
    return where;
}

// Every comment of a file: its text without the blanks around it, and where it is.
std::vector<std::pair<std::string, std::string>> commentsOf(const std::string& text) {
    pugi::xml_document xml;
    // The default flags of pugixml drop comments, so parse_comments is needed or the list would
    // come out empty.
    const pugi::xml_parse_result parsed =
        xml.load_string(text.c_str(), pugi::parse_default | pugi::parse_comments);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(parsed) << parsed.description();
    std::vector<std::pair<std::string, std::string>> comments;
    // An explicit stack walks the tree depth first. Children are pushed from last to first, so
    // elements come off in document order, but the comments of one parent are collected backwards.
    // The result is therefore not in file order, and the callers rely on counts and places alone.
    std::vector<pugi::xml_node> stack{xml};
    while (!stack.empty()) {
        const pugi::xml_node node = stack.back();
        stack.pop_back();
        for (pugi::xml_node child = node.last_child(); child; child = child.previous_sibling()) {
            if (child.type() == pugi::node_comment) {
                std::string value = child.value();
                // Cuts exactly one character at each end, the blanks inside the comment marks: a
                // value of five characters with a blank on either side gives the three between
                // them. A comment written without those blanks would lose letters and match no
                // expected sentence.
                value = value.substr(1, value.size() - 2);
                // The place is worked out now, while the parsed document is alive. Both halves of
                // the pair are strings of their own, so the list can outlive it.
                comments.emplace_back(value, whereIs(child));
            } else if (child.type() == pugi::node_element) {
                stack.push_back(child);
            }
        }
    }
    return comments;
}

// The warnings telmur-import printed for an output, in order.
std::vector<std::string> warningsFor(const std::string& err, const std::string& output) {
    std::vector<std::string> warnings;
    // Compared at the start of a line, with the colon straight after the output's name. That keeps
    // a folder apart from its files: the prefix for "urdf" does not match a line that begins with
    // "urdf/Base.urdf", where a slash follows instead.
    const std::string prefix = output + ": warning: ";
    std::size_t at = 0;
    // Takes one line per round. The text after the last newline is not looked at, so a warning has
    // to end in a newline to count.
    for (std::size_t end; (end = err.find('\n', at)) != std::string::npos; at = end + 1)
        if (err.compare(at, prefix.size(), prefix) == 0)
            warnings.push_back(err.substr(at + prefix.size(), end - at - prefix.size()));
    return warnings;
}

// Takes its argument by value, so the caller's list keeps its order. Duplicates stay in, which
// lets a comparison of two sorted lists catch a warning printed twice.
std::vector<std::string> sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

class ExportLossTable : public ::testing::TestWithParam<LossCase> {};

TEST_P(ExportLossTable, IsACommentWhereItBelongsAndAWarningNamingTheOutput) {
    const LossCase& c = GetParam();
    const TempDir dir;
    telmur_test::writeFile(dir / "bench.xml", documentOf(c));
    // The slash binds tighter than the plus, so each path is built before it is joined to the
    // command line. The blank inside "m.xml " separates that path from the input file after it.
    // One run writes the three formats, so their warnings arrive mixed in a single error text and
    // are told apart by output name.
    const Ran ran = runTool("-o /dev/null --urdf " + dir / "urdf" + " --sdf " + dir / "m.sdf" +
                            " --mjcf " + dir / "m.xml " + dir / "bench.xml");
    // A loss is a warning and not a failure, so the status must still be 0. Without the files the
    // rest has nothing to check, hence the ASSERT.
    ASSERT_EQ(ran.status, 0) << ran.err;
    // Each file loads in the library of its format.
    const std::string urdf = readFile(dir / "urdf/Base.urdf");
    const std::string sdf = readFile(dir / "m.sdf");
    const std::string mjcf = readFile(dir / "m.xml");
    EXPECT_TRUE(telmur_test::KdlRobot::fromText(urdf).ok()) << urdf;
    EXPECT_EQ(telmur_test::SdfWorld(sdf).errors, "") << sdf;
    // Loaded from the file and not from the text read above, unlike the KDL and SDF checks.
    const telmur_test::MujocoModel mujoco(dir / "m.xml");
    EXPECT_TRUE(mujoco.ok()) << mujoco.error();

    struct Output {
        Format format;
        std::string text;
        // For URDF this is the file of the tree rooted at Base; the folder's own warnings are
        // checked apart, below.
        std::string path; // that the warnings name
    };
    for (const Output& output :
         {Output{Urdf, urdf, dir / "urdf/Base.urdf"}, Output{Sdf, sdf, dir / "m.sdf"},
          Output{Mjcf, mjcf, dir / "m.xml"}}) {
        SCOPED_TRACE(output.path);
        const auto comments = commentsOf(output.text);
        // Two lists because URDF warnings come under two names: a note on a link or joint names
        // the file, a Mechanism note names the folder. For SDF and MJCF the second list stays
        // empty.
        std::vector<std::string> expected, expectedForFolder;
        for (const Note& note : c.notes) {
            // A note that lacks this format's bit adds nothing to the expected warnings. With
            // formats 5, say, 5 & 2 is 0 and SDF skips it.
            if (!(note.formats & output.format))
                continue;
            const std::string text = sentence(output.format, note);
            // What took part in no hierarchy, the URDF folder says once, for all its files.
            (output.format == Urdf && note.place == Place::Mechanism ? expectedForFolder : expected)
                .push_back(text);
            // Collects each place where the sentence occurs, not just the first.
            std::vector<std::string> places;
            for (const auto& [comment, where] : comments)
                if (comment == text)
                    places.push_back(where);
            // Comparing with a list of one element checks three things at once: a missing comment
            // gives an empty list, a repeated one gives two entries, and a misplaced one gives
            // another place.
            EXPECT_EQ(places, std::vector<std::string>{expectedPlace(output.format, note.place)})
                << text << "\n"
                << output.text;
        }
        // Compares the full set of warnings, so one that no note foresees fails the row just as a
        // missing one does. Sorting leaves the order in which the tool prints them open.
        EXPECT_EQ(sorted(warningsFor(ran.err, output.path)), sorted(expected)) << ran.err;
        if (output.format == Urdf) {
            // Checked even if the row has no Mechanism note; the folder must then have no
            // warnings.
            EXPECT_EQ(sorted(warningsFor(ran.err, dir / "urdf")), sorted(expectedForFolder))
                << ran.err;
        }
    }
}

// The last argument replaces GoogleTest's numbered suffixes with the row's name, so a single row
// can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Cases, ExportLossTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A second URDF does not repeat what took part in no hierarchy: it says where it is listed.
TEST(ExportLossesUrdfFiles, TheFirstListsWhatNoHierarchyTookAndTheOthersSayWhere) {
    LossCase c{.name = "TwoHierarchies"};
    // Post is held in the world by f2 and so becomes the root of a second hierarchy, with a URDF
    // file of its own, while Loose still hangs on nothing. The bar puts f2 outside the view, where
    // documentOf finds its id and lists it.
    std::string more =
        std::string(kLooseComponent) +
        R"(<MechanismOccurrence id="p" name="Post"><Marker id="p0"/></MechanismOccurrence>|<ConstraintInstance id="f2" instancedRef="#fix"><ConstraintTargetRef targetRef="#p0"/></ConstraintInstance>)";
    // The row keeps just the pointer, so the string must stay alive and unchanged until documentOf
    // has run.
    c.more = more.c_str();
    const TempDir dir;
    telmur_test::writeFile(dir / "bench.xml", documentOf(c));
    const Ran ran = runTool("-o /dev/null --urdf " + dir / "urdf " + dir / "bench.xml");
    ASSERT_EQ(ran.status, 0) << ran.err;
    const auto first = commentsOf(readFile(dir / "urdf/Base.urdf"));
    const auto second = commentsOf(readFile(dir / "urdf/Post.urdf"));
    // Counts the text together with its place, so a comment with the right words inside the robot
    // element would count as 0.
    auto has = [](const auto& comments, const std::string& text) {
        return std::count(comments.begin(), comments.end(),
                          std::pair<std::string, std::string>(text, "in the document"));
    };
    EXPECT_EQ(has(first, kNoHierarchy), 1);
    EXPECT_EQ(has(second, kNoHierarchy), 0);
    // The leading 1 is the number of things left out, here the component Loose, and the sentence
    // names the root whose file has the list.
    EXPECT_EQ(has(second, "1 things of the mechanism took part in no hierarchy: the URDF of "
                          "\"Base\" lists them."),
              1);
    // The warning is printed once, for the folder.
    EXPECT_EQ(warningsFor(ran.err, dir / "urdf"), std::vector<std::string>{kNoHierarchy});
    // With no warning under either file's name, the one for the folder is the sole report of the
    // loss on standard error.
    EXPECT_TRUE(warningsFor(ran.err, dir / "urdf/Base.urdf").empty());
    EXPECT_TRUE(warningsFor(ran.err, dir / "urdf/Post.urdf").empty());
}

} // namespace
