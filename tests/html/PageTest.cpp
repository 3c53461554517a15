// The 3D page of telmur-import --html in a real browser: Debian's Chromium, headless, driven by
// puppeteer-core (tests/html/drive.mjs). For every example and every robot of the URDF corpus,
// every joint is set to 20 random positions through the page's window.telmur, and every link's
// world matrix equals the pose KDL computes from the URDF that the same run wrote, within 1e-9;
// the drawing is not blank and the page logs no error. Mesh files beside the page are drawn.
#include "export/Robotics.h"
#include "host/HostRun.h"
#include "support/Commands.h"

#include "LoopExport.h"
#include "Text.h"

#include <rapidjson/document.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <numbers>
#include <random>
#include <set>

namespace {

using telmur_test::KdlRobot;
using telmur_test::WorldPose;

constexpr double kTolerance = 1e-9;
constexpr int kRandomPositions = 20;

// The Chromium the driver starts: TELMUR_CHROMIUM, else chromium on PATH; empty when none.
std::string chromium() {
    if (const char* given = std::getenv("TELMUR_CHROMIUM"); given && *given)
        return given;
    const telmur_test::CommandOutput found = telmur_test::runCommand("command -v chromium");
    std::string path = found.status == 0 ? found.out : std::string();
    while (!path.empty() && (path.back() == '\n' || path.back() == ' '))
        path.pop_back();
    return path;
}

std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// What the driver read from the page.
struct PageRun {
    rapidjson::Document result;
    std::string failure; // why the driver gave no result
};

// Loads the page in Chromium, sets the joints of each round and reads every link's pose.
PageRun drive(const telmur_test::TempDir& dir, const std::string& page,
              const std::vector<std::vector<std::tuple<std::string, std::string, double>>>& rounds,
              const std::string& screenshot) {
    std::string request = "{\"rounds\":[";
    for (std::size_t r = 0; r < rounds.size(); ++r) {
        request += r ? ",[" : "[";
        for (std::size_t i = 0; i < rounds[r].size(); ++i) {
            const auto& [joint, tree, value] = rounds[r][i];
            request += (i ? "," : "") + std::string("{\"joint\":") + jsonString(joint) +
                       ",\"tree\":" + jsonString(tree) +
                       ",\"value\":" + telmur_export::number(value) + "}";
        }
        request += "]";
    }
    request += "]}";
    telmur_test::writeFile(dir / "request.json", request);
    const telmur_test::Ran ran = telmur_test::runShell(
        "timeout 120 node " +
        shellQuoted(std::string(TELMUR_SOURCE_DIR) + "/tests/html/drive.mjs") + " " +
        shellQuoted(page) + " " + shellQuoted(dir / "request.json") + " " +
        shellQuoted(dir / "result.json") + " " + shellQuoted(screenshot));
    PageRun run;
    if (ran.status != 0) {
        run.failure = "the driver failed (status " + std::to_string(ran.status) + "):\n" + ran.err;
        return run;
    }
    run.result.Parse(telmur_test::readFile(dir / "result.json").c_str());
    if (run.result.HasParseError() || !run.result.IsObject())
        run.failure = "the driver's result is not JSON";
    return run;
}

WorldPose poseOf(const rapidjson::Value& rows) {
    WorldPose pose;
    for (int i = 0; i < 3; ++i) {
        pose.p[i] = rows[i][3].GetDouble();
        for (int j = 0; j < 3; ++j)
            pose.r[3 * i + j] = rows[i][j].GetDouble();
    }
    return pose;
}

WorldPose compose(const WorldPose& a, const WorldPose& b) {
    WorldPose c;
    for (int i = 0; i < 3; ++i) {
        c.p[i] = a.p[i];
        for (int j = 0; j < 3; ++j) {
            c.p[i] += a.r[3 * i + j] * b.p[j];
            c.r[3 * i + j] = 0;
            for (int k = 0; k < 3; ++k)
                c.r[3 * i + j] += a.r[3 * i + k] * b.r[3 * k + j];
        }
    }
    return c;
}

WorldPose poseOf(const telmur_export::Frame& frame) {
    WorldPose pose;
    for (int i = 0; i < 3; ++i) {
        pose.p[i] = frame.t[i];
        for (int j = 0; j < 3; ++j)
            pose.r[3 * i + j] = frame.r[i][j];
    }
    return pose;
}

// The joint tree of a document (of one view when given), as the page's run builds it.
struct Analysed {
    telmur_api::Result loadResult, documentResult;
    std::unique_ptr<TELMUR_Data> data;
    std::unique_ptr<TELMUR_Document> document;
    std::unique_ptr<TELMUR_MechanismAnalysis> analysis;
    telmur_export::JointTree tree;

    Analysed(const std::string& path, const std::string& view) {
        data = std::make_unique<TELMUR_Data>(path.c_str(), &loadResult);
        document = std::make_unique<TELMUR_Document>(*data, &documentResult);
        if (view.empty())
            analysis = std::make_unique<TELMUR_MechanismAnalysis>(*document);
        else if (const auto* chosen = TELMUR_MechanismAnalysis::findMechanismView(
                     *document, ACL_String(view.c_str())))
            analysis = std::make_unique<TELMUR_MechanismAnalysis>(*chosen);
        // As telmur-import exports it: the loop view's trees when the mechanism has loops.
        const TELMUR_MechanismRoot* root = analysis ? analysis->getRoot() : nullptr;
        const telmur_export::LoopView loops = telmur_export::buildLoopView(root, {}, "");
        tree = telmur_export::buildLoopJointTree(root, loops, telmur_export::analyseMobility(loops),
                                                 std::filesystem::path(path).stem().string());
    }
    ~Analysed() {
        analysis.reset();
        document.reset();
    }
};

struct PageCase {
    const char* name;
    const char* robot;    // a corpus robot, or null
    const char* document; // an example, or null
    const char* view;     // --view, or ""
};

const PageCase kCases[] = {
    {"robot_arm", nullptr, "robot-arm.xml", ""},
    {"gripper_arm", nullptr, "gripper-arm.xml", ""},
    {"free_chain", nullptr, "free-chain.xml", ""},
    {"competing_roots", nullptr, "competing-roots.xml", ""},
    {"welding_cell_robot", nullptr, "welding-cell.xml", "robot-view"},
    {"welding_cell_positioner", nullptr, "welding-cell.xml", "positioner-view"},
    {"closed_loop", nullptr, "closed-loop.xml", ""},
    {"product_structure", nullptr, "product-structure.xml", ""},
    {"ur5", "ur5", nullptr, ""},
    {"panda", "panda", nullptr, ""},
    {"kinova", "kinova", nullptr, ""},
    {"baxter", "baxter", nullptr, ""},
    {"pr2", "pr2", nullptr, ""},
    {"romeo", "romeo", nullptr, ""},
    {"icub", "icub", nullptr, ""},
    {"solo12", "solo12", nullptr, ""},
    {"anymal_c", "anymal_c", nullptr, ""},
    {"allegro_right_hand", "allegro_right_hand", nullptr, ""},
    {"double_pendulum", "double_pendulum", nullptr, ""},
    {"triathlete", "triathlete", nullptr, ""},
    {"t12", "t12", nullptr, ""},
};

class InBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        if (chromium().empty())
            GTEST_SKIP() << "chromium is not installed (scripts/setup.sh installs it): the 3D page "
                            "is not tested in a browser";
    }
};

class PageInBrowser : public InBrowser, public ::testing::WithParamInterface<PageCase> {};

// The positions of a round: within the limits, or a turn either way (half a metre for a slide).
std::map<std::string, double> randomPositions(const KdlRobot& robot, std::mt19937& random) {
    std::map<std::string, double> q;
    for (const KdlRobot::MovableJoint& joint : robot.movableJoints()) {
        double low = joint.prismatic ? -0.5 : -std::numbers::pi, high = -low;
        if (joint.limited && joint.lower <= joint.upper) {
            low = joint.lower;
            high = joint.upper;
        }
        q[joint.name] = std::uniform_real_distribution<double>(low, high)(random);
    }
    return q;
}

TEST_P(PageInBrowser, EveryLinkWhereKdlPutsIt) {
    const PageCase& c = GetParam();
    const telmur_test::TempDir dir;
    std::string document;
    if (c.robot) {
        document = dir / (std::string(c.robot) + ".xml");
        const telmur_test::CommandOutput converted = telmur_test::runCommand(
            std::string("python3 ") + TELMUR_SOURCE_DIR + "/tools/urdf2telmur.py " +
            TELMUR_SOURCE_DIR + "/tests/data/urdf/" + c.robot + ".urdf -o " + document + " 2>&1");
        ASSERT_EQ(converted.status, 0) << converted.out;
    } else {
        document = telmur_test::examplePath(c.document);
    }
    const std::string page = dir / "page.html";
    const telmur_test::Ran ran = telmur_test::runTool(
        "-q -o /dev/null --urdf " + dir / "urdf" + " --html " + page +
        (*c.view ? std::string(" --view ") + c.view : std::string()) + " " + document);
    ASSERT_EQ(ran.status, 0) << ran.err;
    const Analysed analysed(document, c.view);
    if (!analysed.analysis || !analysed.analysis->getRoot()) {
        // No mechanism to draw: no page, as no other export, and a message saying so.
        EXPECT_FALSE(std::filesystem::exists(page));
        EXPECT_NE(ran.err.find("no mechanism root to export"), std::string::npos) << ran.err;
        return;
    }

    // Each hierarchy's URDF, in the order of the page's hierarchies.
    const telmur_export::JointTree& tree = analysed.tree;
    std::vector<std::string> ignored;
    const std::vector<std::string> files = telmur_export::urdfFileNames(tree, ignored);
    std::vector<KdlRobot> robots;
    for (const std::string& file : files) {
        robots.push_back(KdlRobot::fromFile(dir / ("urdf/" + file)));
        ASSERT_TRUE(robots.back().ok()) << file;
    }
    const std::vector<telmur_export::Frame> world = telmur_export::worldFrames(tree);

    // Round 0 at zero, then random positions of every movable joint of every hierarchy.
    std::mt19937 random(20270104);
    std::vector<std::vector<std::map<std::string, double>>> positions(kRandomPositions + 1);
    std::vector<std::vector<std::tuple<std::string, std::string, double>>> rounds(kRandomPositions +
                                                                                  1);
    for (int r = 0; r <= kRandomPositions; ++r)
        for (std::size_t t = 0; t < robots.size(); ++t) {
            positions[r].push_back(r == 0 ? std::map<std::string, double>{}
                                          : randomPositions(robots[t], random));
            for (const KdlRobot::MovableJoint& joint : robots[t].movableJoints())
                rounds[r].emplace_back(joint.name, tree.trees[t].name,
                                       r == 0 ? 0.0 : positions[r][t].at(joint.name));
        }
    const std::string screenshot = dir / "page.png";
    const PageRun run = drive(dir, page, rounds, screenshot);
    ASSERT_EQ(run.failure, "");
    const rapidjson::Document& result = run.result;

    for (const rapidjson::Value& error : result["errors"].GetArray())
        ADD_FAILURE() << "the page logged: " << error.GetString();
    ASSERT_TRUE(result["webgl"].GetBool());
    if (tree.trees.empty()) {
        EXPECT_EQ(result["links"].Size(), 0u);
        // The four-bar linkage has no hierarchy: its loop is drawn at the document's pose.
        if (std::strcmp(c.name, "closed_loop") == 0) {
            const rapidjson::Value& loops = result["loops"]["loops"];
            ASSERT_EQ(loops.Size(), 1u);
            std::vector<std::string> bodies;
            for (const rapidjson::Value& body : loops[0]["bodies"].GetArray())
                bodies.push_back(body.GetString());
            EXPECT_EQ(bodies, (std::vector<std::string>{"Ground", "Crank", "Coupler", "Rocker"}));
            ASSERT_EQ(result["loops"]["cuts"].Size(), 1u);
            EXPECT_STREQ(result["loops"]["cuts"][0]["name"].GetString(), "j-close");
            EXPECT_TRUE(result["loops"]["cuts"][0]["closed"].GetBool());
            EXPECT_GT(result["drawing"]["covered"].GetDouble(), 0.001);
        }
        return;
    }
    // Not blank: the mechanism covers pixels, in more than one colour.
    EXPECT_GT(result["drawing"]["covered"].GetDouble(), 0.001);
    EXPECT_GT(result["drawing"]["colours"].GetInt(), 1);
    if (std::strcmp(c.name, "robot_arm") == 0 && std::getenv("TELMUR_TEST_SCREENSHOT"))
        std::filesystem::copy_file(screenshot, std::getenv("TELMUR_TEST_SCREENSHOT"),
                                   std::filesystem::copy_options::overwrite_existing);

    // The page's joints and links are the URDFs', under the same names.
    std::map<std::string, int> treeIndex;
    for (std::size_t t = 0; t < tree.trees.size(); ++t)
        treeIndex[std::string(tree.trees[t].name)] = static_cast<int>(t);
    std::set<std::pair<std::string, std::string>> pageJoints, urdfJoints, pageLinks, urdfLinks;
    for (const rapidjson::Value& joint : result["joints"].GetArray())
        pageJoints.emplace(joint["tree"].GetString(), joint["name"].GetString());
    for (const rapidjson::Value& link : result["links"].GetArray())
        pageLinks.emplace(link["tree"].GetString(), link["name"].GetString());
    for (std::size_t t = 0; t < robots.size(); ++t) {
        for (const KdlRobot::MovableJoint& joint : robots[t].movableJoints())
            urdfJoints.emplace(tree.trees[t].name, joint.name);
        // The URDF's world link is the page's world; its frames are the page's too.
        const telmur_export::UrdfNames names =
            telmur_export::urdfNames(tree, static_cast<int>(t), ignored);
        for (const auto& [name, link] : robots[t].model().links_)
            if (!(names.worldLink && name == "world"))
                urdfLinks.emplace(tree.trees[t].name, name);
    }
    EXPECT_EQ(pageJoints, urdfJoints);
    EXPECT_EQ(pageLinks, urdfLinks);
    // Names on hover: a link's tip names it, or a link or joint drawn in front of it.
    unsigned named = 0;
    for (const rapidjson::Value& hover : result["hover"].GetArray()) {
        const std::string tip = hover["tip"].GetString();
        EXPECT_FALSE(tip.empty()) << "no name shown over " << hover["name"].GetString();
        named += tip.rfind(hover["name"].GetString(), 0) == 0;
    }
    // In a crowded hand a link in front hides some; a quarter is named in any drawing here.
    EXPECT_GE(4 * named, result["hover"].Size()) << named << " links named on hover";

    int mismatches = 0;
    const rapidjson::Value& poses = result["rounds"];
    ASSERT_EQ(poses.Size(), static_cast<unsigned>(kRandomPositions + 1));
    for (int r = 0; r <= kRandomPositions; ++r)
        for (const rapidjson::Value& link : poses[r].GetArray()) {
            const int t = treeIndex.at(link["tree"].GetString());
            const std::string name = link["name"].GetString();
            // URDF holds the root where the page puts it; the rest follows from the joints.
            const WorldPose root = poseOf(world[tree.trees[t].first]);
            const WorldPose expected = compose(root, robots[t].pose(name, positions[r][t]));
            const WorldPose got = poseOf(link["pose"]);
            if (telmur_test::poseDistance(expected, got) > kTolerance && ++mismatches <= 5)
                ADD_FAILURE() << c.name << " link " << name << " at round " << r << ":\n  KDL  "
                              << telmur_test::poseText(expected) << "\n  page "
                              << telmur_test::poseText(got);
        }
}

INSTANTIATE_TEST_SUITE_P(Documents, PageInBrowser, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A binary STL of one triangle.
std::string oneTriangle() {
    std::string stl(80, ' ');
    const std::uint32_t count = 1;
    stl.append(reinterpret_cast<const char*>(&count), 4);
    const float values[12] = {0, 0, 1, 0, 0, 0, 0.1f, 0, 0, 0, 0.1f, 0};
    stl.append(reinterpret_cast<const char*>(values), sizeof values);
    stl.append(2, '\0');
    return stl;
}

// Meshes: the STL files beside the page are drawn; a missing one, one that is not STL and one
// whose JT file climbs out of the folder are not, each with a warning.
TEST_F(InBrowser, MeshFilesBesideThePageAreDrawn) {
    const telmur_test::TempDir dir;
    std::string document = telmur_test::readFile(telmur_test::examplePath("gripper-arm.xml"));
    const std::string from = "label=\"arm/boom.jt\"";
    ASSERT_NE(document.find(from), std::string::npos);
    document.replace(document.find(from), from.size(), "label=\"../boom.jt\"");
    telmur_test::writeFile(dir / "arm.xml", document);
    std::filesystem::create_directories(dir / "arm");
    telmur_test::writeFile(dir / "arm/pedestal.stl", oneTriangle());
    telmur_test::writeFile(dir / "arm/column.stl", "not a mesh");
    telmur_test::writeFile(dir / "boom.stl", oneTriangle()); // outside: never read

    const telmur_test::Ran ran = telmur_test::runTool("-o /dev/null --mesh-ext stl --html " +
                                                      dir / "page.html " + dir / "arm.xml");
    ASSERT_EQ(ran.status, 0) << ran.err;
    EXPECT_NE(ran.err.find("column.stl\" is not drawn: it is not an STL file"), std::string::npos)
        << ran.err;
    EXPECT_NE(ran.err.find("its JT file \"../boom.jt\" is not a path below the page's folder"),
              std::string::npos)
        << ran.err;
    EXPECT_EQ(ran.err.find("pedestal.stl\" is not drawn"), std::string::npos) << ran.err;

    const PageRun run = drive(dir, dir / "page.html", {}, dir / "page.png");
    ASSERT_EQ(run.failure, "");
    for (const rapidjson::Value& error : run.result["errors"].GetArray())
        ADD_FAILURE() << "the page logged: " << error.GetString();
    std::vector<std::string> drawn;
    for (const rapidjson::Value& mesh : run.result["meshes"].GetArray()) {
        drawn.push_back(mesh["file"].GetString());
        EXPECT_EQ(mesh["triangles"].GetInt(), 1);
    }
    EXPECT_EQ(drawn, std::vector<std::string>{"arm/pedestal.stl"});
}

} // namespace
