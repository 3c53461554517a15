// telmur-import with --urdf, --sdf, --mjcf and --svg on every example: each file loads in the
// tools of its format (check_urdf, libsdformat, MuJoCo, rsvg-convert) and the JSON stays as it
// was; the mesh options, the warnings on standard error, and the failures of the options.
#include "Robotics.h"

#include "host/HostRun.h"
#include "support/Chains.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

namespace {

using telmur_test::examplePath;
using telmur_test::Ran;
using telmur_test::readFile;
using telmur_test::runShell;
using telmur_test::runTool;
using telmur_test::TempDir;

// Each example with what --urdf writes: the URDF files of its hierarchies, or no folder at all
// without a mechanism root (no mechanism, or several views and no --view).
struct ExampleCase {
    const char* file;
    bool root;                   // a mechanism root is exported
    std::set<std::string> urdfs; // the URDF folder's files
};
const ExampleCase kExamples[] = {
    {"closed-loop.xml", true, {"Ground.urdf"}}, // a loop: the loop view's spanning tree
    {"competing-roots.xml", true, {"RightStand.urdf"}},
    {"free-chain.xml", true, {"Tool.urdf"}},
    {"gripper-arm.xml", true, {"Pedestal.urdf"}},
    {"product-structure.xml", false, {}},
    {"robot-arm.xml", true, {"Base.urdf"}},
    {"welding-cell.xml", false, {}},
};
// GoogleTest finds this overload through the argument's namespace and uses it to print the
// parameter, so a failing case shows its file name instead of the raw bytes of the struct.
void PrintTo(const ExampleCase& c, std::ostream* out) {
    *out << c.file;
}

// Counts occurrences that do not overlap: each hit moves the search on by the length of `what`, so
// "aa" is found twice in "aaaa". `what` must not be empty, or the search would stay where it is.
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size())
        ++n;
    return n;
}

// The width and height in a PNG's header.
std::pair<unsigned, unsigned> pngSize(const std::string& png) {
    // Reads four bytes with the highest first, as PNG stores its numbers: 0, 0, 1, 44 give 1 * 256
    // + 44 = 300.
    auto word = [&](std::size_t at) {
        unsigned value = 0;
        // The second bound keeps a truncated or empty file from being read past its end. The size
        // then comes out wrong or zero, and the comparison in the test fails instead of the
        // program.
        for (std::size_t i = at; i < at + 4 && i < png.size(); ++i)
            value = value << 8 | static_cast<unsigned char>(png[i]);
        // The cast to unsigned char above matters: a byte from 128 up could otherwise be negative
        // and would set the higher bits of the value.
        return value;
    };
    // A PNG starts with an 8-byte signature, then the length and type of its first chunk at 4
    // bytes each, which puts the width at offset 16 and the height at 20.
    return {word(16), word(20)};
}

class ExampleExports : public ::testing::TestWithParam<ExampleCase> {};

// Runs the tool twice on one example, without and with the exports, and compares the two before it
// looks at a single exported file. The formats are then checked one after another with EXPECT, so
// a failure in one still lets the others report.
TEST_P(ExampleExports, LoadInTheToolsOfTheirFormatsAndLeaveTheJsonAsItWas) {
    const ExampleCase& c = GetParam();
    const std::string example = examplePath(c.file);
    const TempDir dir;
    // The baseline: the same example and the same --compact, so that differences in the output can
    // only come from the export options.
    const Ran plain = runTool("--compact " + example);
    // `/` binds tighter than `+`, so each path under the temporary folder is complete before it is
    // joined into the command line.
    const Ran ran = runTool("--compact --urdf " + dir / "urdf" + " --sdf " + dir / "m.sdf" +
                            " --mjcf " + dir / "m.xml" + " --svg " + dir / "m.svg" + " " + example);
    // Compared with the plain run and not with 0: what is asked is that the exports leave the exit
    // status alone, whatever it is for this example.
    EXPECT_EQ(ran.status, plain.status) << ran.err;
    EXPECT_EQ(ran.out, plain.out);
    // Without a mechanism root nothing is exported, and standard error says so.
    if (!c.root) {
        // The expected text breaks off inside the list of outputs, after the opening quote of the
        // --sdf path. It proves that the message names the options with their paths, without
        // fixing how the list ends.
        EXPECT_NE(ran.err.find(": no mechanism root to export (--tree says why); nothing written "
                               "to --urdf '" +
                               dir / "urdf" + "', --sdf '"),
                  std::string::npos)
            << ran.err;
        // Not even the folder for --urdf may have been made.
        EXPECT_TRUE(dir.names().empty());
        return;
    }

    // Every hierarchy's URDF is written, and check_urdf takes each.
    ASSERT_TRUE(std::filesystem::is_directory(dir / "urdf")) << ran.err;
    // The whole set is compared, so an unexpected extra URDF fails as well as a missing one.
    EXPECT_EQ(TempDir::namesIn(dir / "urdf"), c.urdfs) << ran.err;
    for (const std::string& name : c.urdfs) {
        const Ran check = runShell("check_urdf " + dir / ("urdf/" + name));
        EXPECT_EQ(check.status, 0) << name << "\n" << check.out << check.err;
    }
    // The loader collects its complaints as text; an empty string means that libsdformat took the
    // file.
    EXPECT_EQ(telmur_test::SdfWorld(readFile(dir / "m.sdf")).errors, "");
    const telmur_test::MujocoModel mujoco(dir / "m.xml");
    EXPECT_TRUE(mujoco.ok()) << mujoco.error();
    // No size is passed to rsvg-convert, so the PNG gets its size from the SVG's own attributes,
    // which the comparison below depends on.
    const Ran render = runShell("rsvg-convert -o " + dir / "m.png" + " " + dir / "m.svg");
    EXPECT_EQ(render.status, 0) << render.err;
    // At the size the drawing gives itself, which follows the mechanism (SvgTest.cpp).
    const std::string svg = readFile(dir / "m.svg");
    // Reads a number from the svg element and rounds it up to whole pixels: a width of 412.3 is
    // expected as 413. stod stops at the first character that is not part of the number, so the
    // closing quote needs no handling.
    auto size = [&](const char* key) {
        // The search starts at the svg element, so nothing before it can match. The blank at the
        // start of the keys keeps " width=" from matching inside an attribute such as
        // stroke-width.
        const std::size_t at = svg.find(key, svg.find("<svg ")) + std::strlen(key);
        return static_cast<unsigned>(std::ceil(std::stod(svg.substr(at))));
    };
    EXPECT_EQ(pngSize(readFile(dir / "m.png")),
              std::make_pair(size(" width=\""), size(" height=\"")));
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleExports, ::testing::ValuesIn(kExamples),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must be unique within the suite. "closed-loop.xml"
                             // is cut at its dot and becomes "closed_loop".
                             std::string name = info.param.file;
                             name = name.substr(0, name.find('.'));
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

TEST(ExportSvg, DrawsEveryJointAndRootInThreeViews) {
    const TempDir dir;
    // The blank at the end of "arm.svg " is no part of the file name: it separates the path from
    // the next argument once the shell splits the line. Other commands in these tests do the same.
    // The JSON goes to /dev/null because only the drawing matters here.
    ASSERT_EQ(
        runTool("-o /dev/null --svg " + dir / "arm.svg " + examplePath("gripper-arm.xml")).status,
        0);
    const std::string svg = readFile(dir / "arm.svg");
    // Four joints below the pedestal: a dot, a line and a name each, in each of three views.
    EXPECT_EQ(count(svg, "<circle "), 12u);
    EXPECT_EQ(count(svg, "<line x1="), 12u + 3u * 3u); // the links, then the root's three axes
    // The angle brackets tie the match to the complete text of an element, so a longer name that
    // merely contains this one is not counted.
    for (const char* joint : {">Column turn<", ">Boom lift<", ">Wrist turn<", ">Gripper turn<"})
        EXPECT_EQ(count(svg, joint), 3u) << joint;
    EXPECT_EQ(count(svg, "<g class=\"root\">"), 3u);
    EXPECT_EQ(count(svg, ">Pedestal</text>"), 3u);
    for (const char* view : {"<g id=\"front\">", "<g id=\"side\">", "<g id=\"top\">"})
        EXPECT_EQ(count(svg, view), 1u) << view;
    const Ran render = runShell("rsvg-convert -o " + dir / "arm.png" + " " + dir / "arm.svg");
    EXPECT_EQ(render.status, 0) << render.err;
}

TEST(ExportMeshes, JtFilesBecomeMeshFilesWithTheExtensionAndPrefix) {
    const TempDir dir;
    // One run writes the three formats with the same mesh options, so the differences checked
    // below come from the formats and not from the settings.
    const Ran ran = runTool("-o /dev/null --mesh-ext stl --mesh-prefix package://cell/ --urdf " +
                            dir / "urdf" + " --sdf " + dir / "m.sdf" + " --mjcf " + dir / "m.xml" +
                            " " + examplePath("gripper-arm.xml"));
    ASSERT_EQ(ran.status, 0) << ran.err;
    const std::string urdf = readFile(dir / "urdf/Pedestal.urdf");
    EXPECT_NE(urdf.find("<mesh filename=\"package://cell/arm/pedestal.stl\"/>"), std::string::npos)
        << urdf;
    // Five links, the pedestal and the four below its joints, with one file each and a second one
    // for the gripper: 6.
    EXPECT_EQ(count(urdf, "<visual>"), 6u); // the gripper has two files
    const std::string sdf = readFile(dir / "m.sdf");
    EXPECT_NE(sdf.find("<uri>package://cell/gripper/fingers.stl</uri>"), std::string::npos);
    EXPECT_EQ(telmur_test::SdfWorld(sdf).errors, "");
    const std::string mjcf = readFile(dir / "m.xml");
    // MuJoCo reads files: the prefix, a URI for URDF and SDF, is not put in front.
    EXPECT_NE(mjcf.find("<mesh name=\"body\" file=\"gripper/body.stl\"/>"), std::string::npos)
        << mjcf;
    // The same six files as the URDF's visuals, here as geoms.
    EXPECT_EQ(count(mjcf, "<geom type=\"mesh\""), 6u);

    // Without --mesh-ext the JT files are comments.
    ASSERT_EQ(
        runTool("-o /dev/null --urdf " + dir / "plain " + examplePath("gripper-arm.xml")).status,
        0);
    const std::string plain = readFile(dir / "plain/Pedestal.urdf");
    // A link without a loadable mesh gets no visual at all, so a reader of the URDF is never
    // pointed at a JT file; the comment checked next keeps the file's location for people.
    EXPECT_EQ(plain.find("<visual>"), std::string::npos);
    EXPECT_NE(plain.find("<!-- JT file gripper/fingers.jt -->"), std::string::npos);
}

TEST(ExportWarnings, NameTheOutputOnStandardErrorUnlessQuiet) {
    const TempDir dir;
    const Ran ran =
        runTool("-o /dev/null --sdf " + dir / "m.sdf " + examplePath("gripper-arm.xml"));
    ASSERT_EQ(ran.status, 0);
    // The message begins with the path of the output it concerns, which tells the warnings apart
    // when one run writes several formats.
    EXPECT_NE(ran.err.find(dir / "m.sdf" +
                           ": warning: link \"Column\" (joint \"Column turn\"): the driver's "
                           "acceleration 4 is left out\n"),
              std::string::npos)
        << ran.err;
    const Ran quiet =
        runTool("-q -o /dev/null --sdf " + dir / "q.sdf " + examplePath("gripper-arm.xml"));
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    // -q may silence the messages but not change the result. The equality also shows that the
    // content does not depend on the file's own name.
    EXPECT_EQ(readFile(dir / "q.sdf"), readFile(dir / "m.sdf"));
}

// A joint of a type no export follows is named as the tree names it (the library's name).
TEST(ExportWarnings, NameJointTypesAsTheTreeDoes) {
    const TempDir dir;
    // Stand is held by the fixed joint through its marker w, and the in-plane joint is the only
    // link between Stand and Arm. The file spells the type "inplane" while the messages are
    // expected to say "in-plane", so a message that copied the attribute would fail.
    telmur_test::writeFile(dir / "d.xml",
                           R"(<Document><DocumentHeader id="h" traverseRootRefs="#v"/>
<Constraint id="fix" type="joint"><JointData type="fixed"/></Constraint>
<Constraint id="pl" type="joint"><JointData type="inplane"/></Constraint>
<MechanismRevisionView id="v" name="Cell" gdeInstanceRefs="#f #p">
  <MechanismOccurrence id="a" name="Stand"><Marker id="w"/><Marker id="a1"/></MechanismOccurrence>
  <MechanismOccurrence id="b" name="Arm"><Marker id="b0"/></MechanismOccurrence>
</MechanismRevisionView>
<ConstraintInstance id="f" instancedRef="#fix"><ConstraintTargetRef targetRef="#w"/></ConstraintInstance>
<ConstraintInstance id="p" instancedRef="#pl">
  <ConstraintTargetRef targetRef="#a1"/><ConstraintTargetRef targetRef="#b0"/></ConstraintInstance>
</Document>)");
    const Ran tree = runTool("--tree " + dir / "d.xml");
    EXPECT_NE(tree.out.find("its joint type, in-plane, is not supported"), std::string::npos)
        << tree.out;
    const Ran sdf = runTool("-o /dev/null --sdf " + dir / "m.sdf " + dir / "d.xml");
    // The same spelling as in the --tree output above, this time from the SDF writer's warning.
    EXPECT_NE(sdf.err.find("(a joint of type in-plane with 2 markers, which no tree follows)"),
              std::string::npos)
        << sdf.err;
}

TEST(ExportOptions, Failures) {
    const TempDir dir;
    // A regular file where a folder is needed: "file/urdf" cannot be created below it, even by a
    // user with full rights.
    telmur_test::writeFile(dir / "file", "x");
    const Ran blocked =
        runTool("-o /dev/null --urdf " + dir / "file/urdf " + examplePath("gripper-arm.xml"));
    // Status 5 stands for an output that could not be written, as in the depth and size tests
    // below; the two wrong combinations of options that follow give 2.
    EXPECT_EQ(blocked.status, 5);
    EXPECT_NE(blocked.err.find("cannot make the folder"), std::string::npos) << blocked.err;
    // --mesh-prefix without --mesh-ext is refused, even though an export is asked for.
    const Ran prefixAlone =
        runTool("--mesh-prefix x/ --sdf " + dir / "m.sdf " + examplePath("gripper-arm.xml"));
    EXPECT_EQ(prefixAlone.status, 2);
    // Two input files with one --sdf path: the second model would have no file of its own, so the
    // call is refused as a whole.
    const Ran several =
        runTool("-o " + dir.path() + " --sdf " + dir / "m.sdf " + examplePath("gripper-arm.xml") +
                " " + examplePath("robot-arm.xml"));
    EXPECT_EQ(several.status, 2);
    EXPECT_NE(several.err.find("--urdf, --sdf, --mjcf, --svg and --html take one file"),
              std::string::npos)
        << several.err;
}

// A chain of `length` components held by a fixed joint at its start.
std::string fixedChain(int length) {
    // The fixed joint holds the first component, c0, which makes it the root: the chain then nests
    // `length` bodies, one inside the other.
    return telmur_test::document(telmur_test::revoluteChain(
        length, {.named = true, .markersAtTheEnds = true, .fixedAtTheStart = true}));
}

// Checks both sides of the limit: 120 nested bodies are refused with a message that gives both
// numbers, and 96, the largest depth allowed, must really load in MuJoCo. If the limit were set
// too high, the second half would fail.
TEST(ExportMjcf, AHierarchyDeeperThanMuJoCoReadsIsRefusedAndNothingWritten) {
    const TempDir dir;
    const telmur_test::TempFile deep(fixedChain(120));
    // The JSON, URDF and SDF are asked for along with the MJCF, although the limit concerns only
    // the last, to show that one refused output holds back the others too.
    const Ran ran = runTool("-o " + dir / "m.json" + " --urdf " + dir / "urdf" + " --sdf " +
                            dir / "m.sdf" + " --mjcf " + dir / "m.xml " + deep.path());
    EXPECT_EQ(ran.status, 5);
    EXPECT_NE(ran.err.find("cannot write '" + dir / "m.xml" +
                           "' as MJCF: the hierarchy \"c0\" nests 120 bodies, and MuJoCo reads "
                           "at most 96 nested bodies (its XML reader's depth limit); nothing was "
                           "written\n"),
              std::string::npos)
        << ran.err;
    // The folder is still empty: the depth has to be checked before the first output is put in
    // place.
    EXPECT_EQ(TempDir::namesIn(dir.path()), std::set<std::string>{});

    // At the limit the model loads.
    const telmur_test::TempFile limit(fixedChain(96));
    ASSERT_EQ(runTool("-o /dev/null --mjcf " + dir / "m.xml " + limit.path()).status, 0);
    const telmur_test::MujocoModel mujoco(dir / "m.xml");
    EXPECT_TRUE(mujoco.ok()) << mujoco.error();
    // MuJoCo counts the world as a body, so 96 components give 97.
    EXPECT_EQ(mujoco.model().nbody, 97);
}

// A binary STL file of one triangle.
std::string triangleStl() {
    // Binary STL begins with an 80-byte header that readers skip. The count follows in 4 bytes,
    // then 50 bytes for each triangle, which makes 80 + 4 + 4 * 50 = 284 bytes here.
    std::string stl(80, ' ');
    // Copies the bytes of the float as they lie in memory. STL is little-endian, so this relies on
    // a host with that byte order, as does the count below.
    auto put = [&](float value) { stl.append(reinterpret_cast<const char*>(&value), 4); };
    // Must equal the number of rows in `faces`. The four triangles close a tetrahedron: MuJoCo
    // works out a mesh's volume when it loads it, and a flat shape has none.
    const std::uint32_t count = 4;
    stl.append(reinterpret_cast<const char*>(&count), 4);
    const float corners[4][3] = {{0, 0, 0}, {0.1f, 0, 0}, {0, 0.1f, 0}, {0, 0, 0.1f}};
    // Indices into `corners`, ordered so that each face runs counter-clockwise seen from outside.
    // The first, 0 2 1, lies in the plane z = 0 and faces down, away from corner 3.
    const int faces[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    for (const auto& face : faces) {
        for (int k = 0; k < 3; ++k)
            put(0); // the normal, which readers compute
        for (const int corner : face)
            for (const float x : corners[corner])
                put(x);
        // The two attribute bytes that end each triangle's record; without them every later
        // triangle would be read from the wrong offset.
        stl.append(2, '\0');
    }
    return stl;
}

TEST(ExportMeshes, TheReadmeExampleLoadsInMuJoCoWithItsMeshFolder) {
    // URDF and SDF keep the package URI; MJCF reads the files from its own folder.
    const TempDir dir;
    // The locations of the example's six JT files without their extension. With --mesh-ext stl the
    // MJCF refers to these names, so a file must exist for each or MuJoCo refuses the model.
    for (const char* mesh : {"arm/pedestal", "arm/column", "arm/boom", "arm/wrist", "gripper/body",
                             "gripper/fingers"}) {
        // Makes meshes/arm and meshes/gripper, parents included; a folder that already exists is
        // no error, so the repeats do no harm.
        std::filesystem::create_directories(
            std::filesystem::path(dir / (std::string("meshes/") + mesh)).parent_path());
        telmur_test::writeFile(dir / (std::string("meshes/") + mesh + ".stl"), triangleStl());
    }
    const Ran ran = runTool("-o " + dir / "arm.json" + " --urdf " + dir / "urdf" + " --sdf " +
                            dir / "arm.sdf" + " --mjcf " + dir / "arm.xml" +
                            " --mesh-ext stl --mesh-prefix package://arm/meshes/ --mjcf-mesh-dir "
                            "meshes " +
                            examplePath("gripper-arm.xml"));
    ASSERT_EQ(ran.status, 0) << ran.err;
    const std::string mjcf = readFile(dir / "arm.xml");
    EXPECT_NE(mjcf.find("meshdir=\"meshes\""), std::string::npos) << mjcf;
    // Loaded from its path and not from text, because the relative mesh folder is resolved against
    // the place of the XML file.
    const telmur_test::MujocoModel mujoco(dir / "arm.xml");
    ASSERT_TRUE(mujoco.ok()) << mujoco.error();
    EXPECT_EQ(mujoco.model().nmesh, 6);
    // The prefix is put before the whole location, so "arm" appears twice: once from the package
    // and once from the JT file's own folder.
    EXPECT_NE(readFile(dir / "urdf/Pedestal.urdf")
                  .find("<mesh filename=\"package://arm/meshes/arm/pedestal.stl\"/>"),
              std::string::npos);
}

TEST(ExportSdf, NamesLibsdformatWouldRefuseOrTrim) {
    // A world named as SDF reserves, and joint names that differ only in blanks at their ends.
    for (const char* mechanism : {"world", "__model__", "----"}) {
        // Three components in a row, A to B by j1 and B to C by j2. Only the mechanism's name
        // changes from round to round; the joints are named " turn" and "turn ".
        const telmur_test::TempFile file(telmur_test::document(
            std::string("<DocumentHeader id=\"h\" traverseRootRefs=\"#v\"/>"
                        "<Constraint id=\"rev\" type=\"joint\"><JointData type=\"revolute\"/>"
                        "</Constraint><MechanismRevisionView id=\"v\" name=\"") +
            mechanism +
            "\" gdeInstanceRefs=\"#j1 #j2\"><MechanismOccurrence id=\"a\" name=\"A\"><Marker "
            "id=\"a1\"/></MechanismOccurrence><MechanismOccurrence id=\"b\" name=\"B\"><Marker "
            "id=\"b0\"/><Marker id=\"b1\"/></MechanismOccurrence><MechanismOccurrence id=\"c\" "
            "name=\"C\"><Marker id=\"c0\"/></MechanismOccurrence></MechanismRevisionView>"
            "<ConstraintInstance id=\"j1\" name=\" turn\" instancedRef=\"#rev\">"
            "<ConstraintTargetRef targetRef=\"#a1\"/><ConstraintTargetRef targetRef=\"#b0\"/>"
            "</ConstraintInstance><ConstraintInstance id=\"j2\" name=\"turn \" "
            "instancedRef=\"#rev\"><ConstraintTargetRef targetRef=\"#b1\"/><ConstraintTargetRef "
            "targetRef=\"#c0\"/></ConstraintInstance>"));
        const TempDir dir;
        const Ran ran = runTool("-o /dev/null --sdf " + dir / "m.sdf " + file.path());
        ASSERT_EQ(ran.status, 0) << ran.err;
        const std::string sdf = readFile(dir / "m.sdf");
        // The names that SDF reserves are tested by loading: the file must be accepted, whatever
        // name was written in place of the reserved one.
        EXPECT_EQ(telmur_test::SdfWorld(sdf).errors, "") << mechanism << "\n" << sdf;
        // With the blanks at their ends removed, both names become "turn". The first joint keeps
        // it and the second gets a number, since two joints of one model may not share a name.
        EXPECT_NE(sdf.find("<joint name=\"turn\""), std::string::npos) << sdf;
        EXPECT_NE(sdf.find("<joint name=\"turn_2\""), std::string::npos) << sdf;
    }
}

TEST(ExportNumbers, FiniteTransformsWhoseProductOverflowsReachNoFile) {
    // B's link frame is its binding marker, 1e308 one way; its exit marker is 1e308 the other:
    // C's joint origin in B's link is 2e308 away, past the doubles.
    const telmur_test::TempFile file(telmur_test::document(
        "<DocumentHeader id=\"h\" traverseRootRefs=\"#v\"/><Constraint id=\"rev\" "
        "type=\"joint\"><JointData type=\"revolute\"/></Constraint><Constraint id=\"fix\" "
        "type=\"joint\"><JointData type=\"fixed\"/></Constraint><MechanismRevisionView id=\"v\" "
        "name=\"Far\" gdeInstanceRefs=\"#f #j1 #j2\"><MechanismOccurrence id=\"a\" name=\"A\">"
        "<Marker id=\"w\"/><Marker id=\"a1\"/></MechanismOccurrence><MechanismOccurrence id=\"b\" "
        "name=\"B\"><Marker id=\"b0\"><Transform type=\"translate\">-1e308 0 0</Transform>"
        "</Marker><Marker id=\"b1\"><Transform type=\"translate\">1e308 0 0</Transform></Marker>"
        "</MechanismOccurrence><MechanismOccurrence id=\"c\" name=\"C\"><Marker id=\"c0\"/>"
        "</MechanismOccurrence></MechanismRevisionView><ConstraintInstance id=\"f\" "
        "instancedRef=\"#fix\"><ConstraintTargetRef targetRef=\"#w\"/></ConstraintInstance>"
        "<ConstraintInstance id=\"j1\" instancedRef=\"#rev\"><ConstraintTargetRef "
        "targetRef=\"#a1\"/><ConstraintTargetRef targetRef=\"#b0\"/></ConstraintInstance>"
        "<ConstraintInstance id=\"j2\" instancedRef=\"#rev\"><ConstraintTargetRef "
        "targetRef=\"#b1\"/><ConstraintTargetRef targetRef=\"#c0\"/></ConstraintInstance>"));
    const TempDir dir;
    // The overflow is expected to be a warning and not a failure: the files are still written,
    // with the identity in place of the transform that cannot be expressed.
    const Ran ran = runTool("-o /dev/null --urdf " + dir / "urdf" + " --sdf " + dir / "m.sdf" +
                            " --mjcf " + dir / "m.xml" + " --svg " + dir / "m.svg " + file.path());
    ASSERT_EQ(ran.status, 0) << ran.err;
    EXPECT_NE(ran.err.find("link \"C\" (joint \"j2\"): the joint's origin, the product of the "
                           "markers' transforms, lies beyond the range of numbers: the link is "
                           "placed at identity"),
              std::string::npos)
        << ran.err;
    // The search covers the whole text, names included, so the names in the document above must
    // not contain "inf" or "nan".
    for (const std::string& name : {dir / "urdf/A.urdf", dir / "m.sdf", dir / "m.xml"}) {
        const std::string text = readFile(name);
        for (const char* word : {"inf", "nan"})
            EXPECT_EQ(text.find(word), std::string::npos) << name << " " << word << "\n" << text;
    }
}

TEST(ExportMemory, ALongNameSharedByManyLinksIsHeldOnce) {
    // 1 000 occurrences without names place one instance whose name is 1 MiB long: the links
    // are named by it. Each export would write it 1 000 times, past the limit: refused at
    // once, holding the name once, and every message shows only its start.
    if (runShell("test -x /usr/bin/time").status != 0)
        GTEST_SKIP() << "/usr/bin/time is not installed";
    std::string body = "<DocumentHeader id=\"h\" traverseRootRefs=\"#v\"/><Constraint id=\"rev\" "
                       "type=\"joint\"><JointData type=\"revolute\"/></Constraint><Constraint "
                       "id=\"fix\" type=\"joint\"><JointData type=\"fixed\"/></Constraint>"
                       "<MechanismInstance id=\"ins\" name=\"" +
                       std::string(1 << 20, 'A') +
                       "\"/><MechanismRevisionView id=\"v\" "
                       "gdeInstanceRefs=\"#f";
    // A chain of 1000 components has 999 joints, j0 to j998, hence the bound i + 1 < 1000, used
    // again where the joints are written.
    for (int i = 0; i + 1 < 1000; ++i)
        body += " #j" + std::to_string(i);
    body += "\">";
    for (int i = 0; i < 1000; ++i)
        body += "<MechanismOccurrence id=\"c" + std::to_string(i) +
                "\" instanceRefs=\"#ins\"><Marker id=\"a" + std::to_string(i) +
                "\"/><Marker id=\"b" + std::to_string(i) + "\"/></MechanismOccurrence>";
    // Holds the first component, c0, by its marker a0, so the chain has one root. Each joint below
    // then runs from marker b of one component to marker a of the next.
    body += "</MechanismRevisionView><ConstraintInstance id=\"f\" instancedRef=\"#fix\">"
            "<ConstraintTargetRef targetRef=\"#a0\"/></ConstraintInstance>";
    for (int i = 0; i + 1 < 1000; ++i)
        body += "<ConstraintInstance id=\"j" + std::to_string(i) +
                "\" instancedRef=\"#rev\"><ConstraintTargetRef targetRef=\"#b" + std::to_string(i) +
                "\"/><ConstraintTargetRef targetRef=\"#a" + std::to_string(i + 1) +
                "\"/></ConstraintInstance>";
    const telmur_test::TempFile file(telmur_test::document(body));
    const TempDir dir;
    // The binary is started directly under GNU time, whose %M reports the peak resident memory of
    // that process in KiB. --no-document and --no-mechanism are there to keep the JSON small.
    const Ran ran = runShell("/usr/bin/time -f 'peak %M' " + std::string(TELMUR_BIN_DIR) +
                             "/telmur-import --no-document --no-mechanism -o /dev/null --urdf " +
                             dir / "urdf" + " --sdf " + dir / "m.sdf " + file.path());
    EXPECT_EQ(ran.status, 5);
    // 1000 links with a name of 1 MiB would need about 1000 MiB, nearly four times the limit. On
    // failure only the first 2000 characters are shown, in case the name is among them.
    EXPECT_NE(ran.err.find("the output would pass its limit of 256 MiB"), std::string::npos)
        << ran.err.substr(0, 2000);
    EXPECT_LT(ran.err.size(), 2000u); // no message repeats the name
    // Searched from the end: time writes its report to the same stream after the tool's messages,
    // and adds a line of its own before it when the status is not 0.
    const std::size_t peak = ran.err.rfind("peak ");
    ASSERT_NE(peak, std::string::npos);
    // 200 MiB lies below the output limit of 256 MiB, so filling the output up to the limit before
    // refusing would fail here. The + 5 skips "peak ", and stol stops at the line's end.
    EXPECT_LT(std::stol(ran.err.substr(peak + 5)), 200 * 1024) << "KiB at most";
    EXPECT_EQ(TempDir::namesIn(dir.path()), std::set<std::string>{});
}

TEST(ExportMeshes, PlacedAndScaledAsTheirExternalReferencesSay) {
    // The converter's user data on an external reference: the mesh a quarter turn about z and
    // 0.1 up in its component (whose link frame is its binding marker's, 0.5 along x), in
    // millimetres. Each format places it there; MuJoCo loads it.
    const TempDir dir;
    std::filesystem::create_directories(dir / "meshes");
    telmur_test::writeFile(dir / "meshes/arm.stl", triangleStl());
    // The arm's marker a0 lies 0.5 along x and becomes the origin of its link, so in the link's
    // frame the component itself sits at -0.5. The user data adds 0.1 in z and the turn, which
    // gives -0.5 0 0.1 in the three formats.
    const telmur_test::TempFile file(telmur_test::document(R"(
<DocumentHeader id="h" traverseRootRefs="#v"/>
<Constraint id="rev" type="joint"><JointData type="revolute"/></Constraint>
<Constraint id="fix" type="joint"><JointData type="fixed"/></Constraint>
<MechanismRevisionView id="v" name="Placed" gdeInstanceRefs="#f #j">
  <MechanismOccurrence id="b" name="base"><Marker id="w"/><Marker id="b1"/></MechanismOccurrence>
  <MechanismOccurrence id="a" name="arm"><Marker id="a0"><Transform type="translate">0.5 0 0</Transform></Marker>
    <GDEReference id="impl" type="implementation" pathRefs="#ext"/></MechanismOccurrence>
</MechanismRevisionView>
<ExternalReference id="ext" location="arm.jt" format="JT">
  <ApplicationRef application="JT_property" label="arm.jt"/>
  <UserData><UserValue title="origin" value="0 0 0.1 0 0 1.5707963267948966"/>
    <UserValue title="scale" value="0.001 0.001 0.001"/></UserData>
</ExternalReference>
<ConstraintInstance id="f" instancedRef="#fix"><ConstraintTargetRef targetRef="#w"/></ConstraintInstance>
<ConstraintInstance id="j" instancedRef="#rev"><ConstraintTargetRef targetRef="#b1"/><ConstraintTargetRef targetRef="#a0"/></ConstraintInstance>
)"));
    const Ran ran =
        runTool("-o /dev/null --urdf " + dir / "urdf" + " --sdf " + dir / "m.sdf" + " --mjcf " +
                dir / "m.xml --mesh-ext stl --mjcf-mesh-dir meshes " + file.path());
    ASSERT_EQ(ran.status, 0) << ran.err;
    const std::string urdf = readFile(dir / "urdf/base.urdf");
    EXPECT_NE(
        urdf.find("<visual>\n      <origin xyz=\"-0.5 0 0.1\" rpy=\"0 0 1.5707963267948966\"/>"
                  "\n      <geometry>\n        <mesh filename=\"arm.stl\" scale=\"0.001 "
                  "0.001 0.001\"/>"),
        std::string::npos)
        << urdf;
    const std::string sdf = readFile(dir / "m.sdf");
    // SDF takes position and angles in one element, with the same six numbers as the URDF's xyz
    // and rpy.
    EXPECT_NE(sdf.find("<pose>-0.5 0 0.1 0 0 1.5707963267948966</pose>"), std::string::npos) << sdf;
    EXPECT_NE(sdf.find("<scale>0.001 0.001 0.001</scale>"), std::string::npos) << sdf;
    EXPECT_EQ(telmur_test::SdfWorld(sdf).errors, "");
    const std::string mjcf = readFile(dir / "m.xml");
    // MJCF scales the mesh asset and places the geom, so the two halves of the user data are found
    // in different elements.
    EXPECT_NE(mjcf.find("<mesh name=\"arm\" file=\"arm.stl\" scale=\"0.001 0.001 0.001\"/>"),
              std::string::npos)
        << mjcf;
    // The quarter turn as a quaternion with w first: the cosine and sine of 45 degrees. Their last
    // digits differ, 6 and 5, through rounding in double precision, and the text is compared to
    // the last digit.
    EXPECT_NE(
        mjcf.find("<geom type=\"mesh\" mesh=\"arm\" pos=\"-0.5 0 0.1\" quat=\"0.7071067811865476 0 "
                  "0 0.7071067811865475\""),
        std::string::npos)
        << mjcf;
    const telmur_test::MujocoModel mujoco(dir / "m.xml");
    EXPECT_TRUE(mujoco.ok()) << mujoco.error();
    EXPECT_TRUE(telmur_test::KdlRobot::fromText(urdf).ok());
}

} // namespace
