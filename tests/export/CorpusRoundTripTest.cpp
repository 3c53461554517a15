// The real-world URDF corpus, converted into documents by the corpus's own tool, exported
// again and read back by the robotics libraries: every link's world pose from the exported
// URDF (KDL), SDF (libsdformat, at zero) and MJCF (MuJoCo) equals the one KDL computes from the
// original URDF, at zero and at 20 random joint positions, within 1e-8.
#include "Robotics.h"

#include "host/HostRun.h"
#include "support/Commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numbers>
#include <random>
#include <set>

namespace {

using telmur_test::ExportedDocument;
using telmur_test::KdlRobot;
using telmur_test::MujocoModel;
using telmur_test::poseDistance;
using telmur_test::SdfWorld;
using telmur_test::WorldPose;

constexpr double kTolerance = 1e-8;
constexpr int kRandomPositions = 20;

const char* const kRobots[] = {"ur5",
                               "panda",
                               "kinova",
                               "baxter",
                               "pr2",
                               "romeo",
                               "icub",
                               "solo12",
                               "anymal_c",
                               "allegro_right_hand",
                               "double_pendulum",
                               "triathlete",
                               "t12"};

const std::string corpusDir = TELMUR_URDF_CORPUS;

// The document converted from a corpus robot into the file, with the joint markers turned
// onto the joint axes.
void convert(const std::string& robot, const std::string& out) {
    const telmur_test::CommandOutput run =
        telmur_test::runCommand(std::string("python3 ") + TELMUR_URDF_CONVERTER + " " + corpusDir +
                                "/" + robot + ".urdf -o " + out + " 2>&1");
    ASSERT_EQ(run.status, 0) << run.out;
}

// Joint positions: within the limits, or a turn either way (half a metre for a slide).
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

class CorpusRoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(CorpusRoundTrip, EveryLinkKeepsItsWorldPose) {
    const std::string robot = GetParam();
    const KdlRobot original = KdlRobot::fromFile(corpusDir + "/" + robot + ".urdf");
    ASSERT_TRUE(original.ok());

    const telmur_test::TempFile document("", ".xml");
    convert(robot, document.path());
    telmur_export::ExportSettings settings;
    settings.source = std::filesystem::path(document.path()).filename().string();
    ExportedDocument exported(document.path(), settings);
    const telmur_export::JointTree& tree = exported.tree();
    ASSERT_EQ(tree.trees.size(), 1u);
    EXPECT_TRUE(tree.lost.empty()) << tree.lost.front();

    const KdlRobot urdf = KdlRobot::fromText(exported.urdf());
    ASSERT_TRUE(urdf.ok());
    const SdfWorld sdf(exported.sdf());
    ASSERT_EQ(sdf.errors, "");
    ASSERT_EQ(sdf.models.size(), 1u);
    const telmur_test::TempFile mjcf(exported.mjcf(), ".xml");
    MujocoModel mujoco(mjcf.path());
    ASSERT_TRUE(mujoco.ok()) << mujoco.error();
    // Nothing was renamed but what SDF and MJCF reserve: "world" is written as "world_" (the
    // root link of some robots, and the converter's fixed joint); and in SDF, whose links,
    // joints and frames share one scope, a frame named like a joint (ANYmal's LF_HAA).
    for (const std::string& warning : exported.warnings) {
        const bool renamed = warning.find(" written as ") != std::string::npos;
        const bool world = warning.find("name \"world\" (a reserved name") != std::string::npos;
        const bool sdfScope = warning.rfind("link, joint or frame name ", 0) == 0 &&
                              warning.find(" (used before) ") != std::string::npos;
        EXPECT_TRUE(!renamed || world || sdfScope) << warning;
    }
    auto inSdfOrMjcf = [](const std::string& name) { return name == "world" ? name + "_" : name; };

    // telmur-import writes the same files, and check_urdf takes the URDF.
    const telmur_test::TempDir dir;
    const telmur_test::Ran ran =
        telmur_test::runTool("-q -o /dev/null --urdf " + dir / "urdf" + " --sdf " + dir / "m.sdf" +
                             " --mjcf " + dir / "m.xml " + document.path());
    ASSERT_EQ(ran.status, 0) << ran.err;
    const std::string urdfFile = dir / ("urdf/" + tree.trees[0].name + ".urdf");
    EXPECT_EQ(telmur_test::readFile(urdfFile), exported.urdf());
    EXPECT_EQ(telmur_test::readFile(dir / "m.sdf"), exported.sdf());
    EXPECT_EQ(telmur_test::readFile(dir / "m.xml"), exported.mjcf());
    const telmur_test::Ran check = telmur_test::runShell("check_urdf " + urdfFile);
    EXPECT_EQ(check.status, 0) << check.out << check.err;

    // The same movable joints under the same names.
    std::set<std::string> originalJoints, urdfJoints;
    for (const KdlRobot::MovableJoint& joint : original.movableJoints())
        originalJoints.insert(joint.name);
    for (const KdlRobot::MovableJoint& joint : urdf.movableJoints())
        urdfJoints.insert(joint.name);
    EXPECT_EQ(urdfJoints, originalJoints);
    EXPECT_EQ(mujoco.model().njnt, static_cast<int>(originalJoints.size()));

    std::mt19937 random(20260101);
    int mismatches = 0;
    for (int round = 0; round <= kRandomPositions && mismatches < 5; ++round) {
        const std::map<std::string, double> q =
            round == 0 ? std::map<std::string, double>{} : randomPositions(original, random);
        ASSERT_TRUE(mujoco.setJoints(q));
        for (const telmur_export::ExportLink& link : tree.links) {
            // The converter names each cluster's occurrence after its topmost link; the
            // exported link carries the library's name for it.
            const std::string name =
                link.source->getComponent()->getOccurrence()->getName().c_str();
            const WorldPose expected = original.pose(name, q);
            WorldPose fromMujoco;
            ASSERT_TRUE(mujoco.bodyPose(inSdfOrMjcf(link.name), fromMujoco)) << link.name;
            std::vector<std::pair<const char*, WorldPose>> got = {
                {"URDF by KDL", urdf.pose(link.name, q)}, {"MJCF by MuJoCo", fromMujoco}};
            if (round == 0) {
                auto it = sdf.models[0].find(inSdfOrMjcf(link.name));
                ASSERT_NE(it, sdf.models[0].end()) << link.name;
                got.emplace_back("SDF by libsdformat", it->second);
            }
            for (const auto& [how, pose] : got)
                if (poseDistance(expected, pose) > kTolerance && ++mismatches <= 5)
                    ADD_FAILURE() << robot << " link " << name << " at round " << round << ", "
                                  << how << ":\n  expected " << telmur_test::poseText(expected)
                                  << "\n  got      " << telmur_test::poseText(pose);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusRoundTrip, ::testing::ValuesIn(kRobots),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
