// What the exports do with input the formats cannot take as it is: names they forbid or that
// repeat, numbers that are not finite, units, degrees of freedom and limits that do not fit,
// and a mechanism of 100 000 links, exported without recursion on a small stack.
#include "Robotics.h"

#include "support/Chains.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <string>

namespace {

using telmur_test::ExportedDocument;
using telmur_test::TempFile;

// Exports a document body in this process.
struct Exported {
    explicit Exported(const std::string& body)
        : file(telmur_test::document(body)), exported(file.path()) {}
    TempFile file;
    ExportedDocument exported;
};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

bool anyContains(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return contains(line, part); });
}

// A fixed root "Stand" with children hanging on it by revolute joints: each child is an
// occurrence name and the name of its joint's constraint instance.
// The root's fixed marker is rootMarker; the first child's joint starts at a marker with the
// transform firstExit (none when empty).
std::string fan(const std::vector<std::pair<std::string, std::string>>& children,
                const std::string& rootMarker = "<Marker id=\"w\"/>",
                const std::string& firstExit = "") {
    std::string occurrences, instances, refs = "#f";
    for (std::size_t i = 0; i < children.size(); ++i) {
        const std::string n = std::to_string(i);
        occurrences += i == 0 && !firstExit.empty() ? "<Marker id=\"s0\">" + firstExit + "</Marker>"
                                                    : "<Marker id=\"s" + n + "\"/>";
        refs += " #j" + n;
    }
    std::string body = "<DocumentHeader id=\"h\" traverseRootRefs=\"#v\"/>"
                       "<Constraint id=\"rev\" type=\"joint\"><JointData type=\"revolute\"/>"
                       "</Constraint><Constraint id=\"fix\" type=\"joint\"><JointData "
                       "type=\"fixed\"/></Constraint><MechanismRevisionView id=\"v\" name=\"Fan\" "
                       "gdeInstanceRefs=\"" +
                       refs + "\"><MechanismOccurrence id=\"stand\" name=\"Stand\">" + rootMarker +
                       occurrences + "</MechanismOccurrence>";
    for (std::size_t i = 0; i < children.size(); ++i) {
        const std::string n = std::to_string(i);
        body += "<MechanismOccurrence id=\"c" + n + "\" name=\"" + children[i].first +
                "\"><Marker id=\"m" + n + "\"/></MechanismOccurrence>";
        instances += "<ConstraintInstance id=\"j" + n + "\" name=\"" + children[i].second +
                     "\" instancedRef=\"#rev\"><ConstraintTargetRef targetRef=\"#s" + n +
                     "\"/><ConstraintTargetRef targetRef=\"#m" + n + "\"/></ConstraintInstance>";
    }
    return body +
           "</MechanismRevisionView><ConstraintInstance id=\"f\" instancedRef=\"#fix\">"
           "<ConstraintTargetRef targetRef=\"#w\"/></ConstraintInstance>" +
           instances;
}

TEST(ExportNames, RepeatedAndForbiddenNamesAreMadeUniqueAndStillLoad) {
    // Two links and two joints named alike, a joint name with a byte that is not UTF-8, names
    // that SDF reserves or scopes, and a link that MJCF and SDF call "world".
    Exported e(fan({{"Arm", "turn"},
                    {"Arm", "turn"},
                    {"world", "a\xff"
                              "b"},
                    {"Hand", "x::y"},
                    {"Foot", "__model__"}}));
    const std::string urdf = e.exported.urdf();
    for (const char* written :
         {"<link name=\"Arm\"/>", "<link name=\"Arm_2\"/>", "<joint name=\"turn_2\"",
          "<joint name=\"a_b\"", "<link name=\"world\"/>", "<joint name=\"x::y\""})
        EXPECT_TRUE(contains(urdf, written)) << written << "\n" << urdf;
    EXPECT_TRUE(
        anyContains(e.exported.warnings, "link name \"Arm\" (used before) written as \"Arm_2\""));
    EXPECT_TRUE(anyContains(e.exported.warnings, "written as \"a_b\""));

    e.exported.warnings.clear();
    const std::string sdf = e.exported.sdf();
    for (const char* written : {"<link name=\"world_\">", "<joint name=\"x_y\"",
                                "<joint name=\"__model__x\"", "<link name=\"Arm_2\">"})
        EXPECT_TRUE(contains(sdf, written)) << written << "\n" << sdf;
    EXPECT_TRUE(anyContains(e.exported.warnings, "\"x::y\" (\"::\" replaced by '_')"));
    EXPECT_TRUE(anyContains(e.exported.warnings, "\"__model__\" (a reserved name)"));

    const std::string mjcf = e.exported.mjcf();
    EXPECT_TRUE(contains(mjcf, "<body name=\"world_\">"));
    const telmur_test::SdfWorld world(sdf);
    EXPECT_EQ(world.errors, "");
    ASSERT_EQ(world.models.size(), 1u);
    EXPECT_EQ(world.models[0].size(), 6u);
    EXPECT_TRUE(telmur_test::KdlRobot::fromText(urdf).ok());
    const TempFile model(mjcf);
    telmur_test::MujocoModel mujoco(model.path());
    ASSERT_TRUE(mujoco.ok()) << mujoco.error();
    EXPECT_EQ(mujoco.model().nbody, 7); // the world body and six
}

TEST(ExportNames, ManyLinksOfOneNameGetNumberedSuffixes) {
    // 20 000 occurrences all named "part"; each suffix is found without trying those before.
    std::string chain = telmur_test::revoluteChain(20000, {.named = true});
    std::string same;
    for (std::size_t at = 0, next; at < chain.size(); at = next) {
        next = chain.find(" name=\"c", at);
        same.append(chain, at, next == std::string::npos ? std::string::npos : next - at);
        if (next == std::string::npos)
            break;
        same += " name=\"part\"";
        next = chain.find('"', next + 8) + 1;
    }
    const TempFile file(telmur_test::document(same));
    ExportedDocument exported(file.path());
    const std::string urdf = exported.urdf();
    EXPECT_TRUE(contains(urdf, "<link name=\"part_20000\"/>"));
    EXPECT_EQ(exported.warnings.size(), 19999u);
}

// Input that a format cannot take as it is: a fragment of a fan's root marker, limits or
// driver, and a sentence the warnings must hold.
struct LossCase {
    const char* name;
    const char* instance; // the constraint instance's children before its target references
    const char* rootMarker;
    const char* warning;
};

const LossCase kLosses[] = {
    {"UnknownUnit",
     "<PropertyGroup><JointLimits degreeOfFreedom=\"rz\"><RangeWithUnit lowerLimit=\"-1\" "
     "upperLimit=\"1\" unit=\"grad\"/></JointLimits></PropertyGroup>",
     nullptr, "the limit unit \"grad\" is unknown for a revolute joint"},
    {"TranslationLimitsOnARevoluteJoint",
     "<PropertyGroup><JointLimits degreeOfFreedom=\"x\"><RangeWithUnit lowerLimit=\"0\" "
     "upperLimit=\"1\"/></JointLimits></PropertyGroup>",
     nullptr, "the limits of degree of freedom x do not fit a revolute joint: left out"},
    {"OneSidedLimit",
     "<PropertyGroup><JointLimits degreeOfFreedom=\"rz\"><RangeWithUnit lowerLimit=\"-1\"/>"
     "</JointLimits></PropertyGroup>",
     nullptr, "the document gives one bound only: URDF reads a missing bound as 0"},
    {"LowerAboveUpper",
     "<PropertyGroup><JointLimits degreeOfFreedom=\"rz\"><RangeWithUnit lowerLimit=\"1\" "
     "upperLimit=\"-1\"/></JointLimits></PropertyGroup>",
     nullptr, "the lower limit 1 lies above the upper limit -1: the limits are left out"},
    {"DriverAndLimitsOnTwoAxes",
     "<PropertyGroup><JointLimits degreeOfFreedom=\"rx\"><RangeWithUnit lowerLimit=\"-1\" "
     "upperLimit=\"1\"/></JointLimits></PropertyGroup><DriverData><DriverComponent "
     "type=\"constant\" degreeOfFreedom=\"ry\" velocity=\"2\"/></DriverData>",
     nullptr, "the driver moves ry but the limits name rx"},
    {"MotorDriver",
     "<DriverData><DriverComponent id=\"motor\" type=\"motor\" degreeOfFreedom=\"rz\"/>"
     "</DriverData>",
     nullptr, "the driver \"motor\" of type motor (rz) is left out"},
    {"ScaledMarker", nullptr,
     "<Marker id=\"w\"><Transform type=\"rotate\">2 0 0 0 2 0 0 0 2</Transform></Marker>",
     "scales or shears: only its nearest rotation is kept"},
};

class ExportLosses : public ::testing::TestWithParam<LossCase> {};

TEST_P(ExportLosses, AreWarnedAboutAndWrittenAsComments) {
    const LossCase& c = GetParam();
    std::string body = c.rootMarker ? fan({{"Arm", "turn"}}, c.rootMarker) : fan({{"Arm", "turn"}});
    if (c.instance) {
        const std::string at = "instancedRef=\"#rev\">";
        body.insert(body.find(at) + at.size(), c.instance);
    }
    Exported e(body);
    const std::string urdf = e.exported.urdf();
    EXPECT_TRUE(anyContains(e.exported.warnings, c.warning)) << urdf;
    EXPECT_TRUE(contains(urdf, c.warning)) << urdf;
    EXPECT_TRUE(telmur_test::KdlRobot::fromText(urdf).ok());
    EXPECT_EQ(telmur_test::SdfWorld(e.exported.sdf()).errors, "");
    const TempFile model(e.exported.mjcf());
    const telmur_test::MujocoModel mujoco(model.path());
    EXPECT_TRUE(mujoco.ok()) << mujoco.error();
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportLosses, ::testing::ValuesIn(kLosses),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExportNumbers, NonFiniteTransformPlacesTheLinkAtIdentity) {
    // Normalising the homogeneous factor 1e-11 turns the diagonal of 1e300 into infinities,
    // which the document model keeps.
    Exported x(fan({{"Arm", "turn"}}, "<Marker id=\"w\"/>",
                   "<Transform type=\"general4\">1e300 0 0 0 0 1e300 0 0 0 0 1e300 0 0 0 0 "
                   "1e-11</Transform>"));
    const std::string outputs = x.exported.urdf() + x.exported.sdf() + x.exported.mjcf();
    EXPECT_TRUE(anyContains(x.exported.warnings,
                            "has numbers that are not finite: the link is placed at identity"));
    for (const char* word : {"inf", "nan", "e+"})
        EXPECT_FALSE(contains(outputs, word)) << word;
    ASSERT_EQ(x.exported.tree().links.size(), 2u);
    EXPECT_TRUE(x.exported.tree().links[1].origin.isIdentity());
}

// Runs f on a thread with a stack of 256 KiB: a call per level of a deep tree would overflow it.
template <class F> void onSmallStack(F f) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    auto run = [](void* argument) -> void* {
        (*static_cast<F*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, &f), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size())
        ++n;
    return n;
}

TEST(ExportDepth, AHundredThousandLinksWithoutRecursion) {
    constexpr int kLength = 100000;
    const TempFile file(
        telmur_test::document(telmur_test::revoluteChain(kLength, {.named = true})));
    telmur_export::ExportSettings settings;
    settings.compact = true;
    ExportedDocument exported(file.path(), settings);
    ASSERT_EQ(exported.tree().links.size(), std::size_t(kLength));
    std::string urdf, sdf, mjcf, svg;
    onSmallStack([&] {
        urdf = exported.urdf();
        sdf = exported.sdf();
        mjcf = exported.mjcf();
        svg = exported.svg();
    });
    EXPECT_EQ(count(urdf, "<joint "), std::size_t(kLength)); // the world's and the chain's
    EXPECT_EQ(count(sdf, "<link "), std::size_t(kLength));
    EXPECT_EQ(count(mjcf, "<body "), std::size_t(kLength));
    EXPECT_EQ(count(mjcf, "</body>"), std::size_t(kLength));
    EXPECT_EQ(count(svg, "<circle "), 3u * (kLength - 1));
    // Compact: no indentation, so the text grows with the number of links alone (each moving
    // body with its default inertial).
    EXPECT_LT(mjcf.size(), std::size_t(kLength) * 200);
}

} // namespace
