// MuJoCo steps every MJCF export: each example and each robot of the URDF corpus (converted by
// tools/urdf2telmur.py), fixed and floating, loads without a word from MuJoCo and runs 2 000
// steps of mj_step with zero controls and 2 000 more with random controls within their ranges,
// with no warning and nothing that is not finite in the state.
#include "Robotics.h"

#include "support/Commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>

namespace {

using telmur_test::ExportedDocument;

constexpr int kSteps = 2000;

// What MuJoCo printed as a warning while a model was loaded or stepped.
std::string s_warnings;

void collectWarning(const char* message) {
    s_warnings += message;
    s_warnings += '\n';
}

// Why the state is not all finite: the first array holding a number that is not; empty when
// all are.
std::string nonFinite(const mjModel& m, const mjData& d) {
    const std::pair<const char*, std::pair<const mjtNum*, int>> arrays[] = {
        {"qpos", {d.qpos, m.nq}},
        {"qvel", {d.qvel, m.nv}},
        {"qacc", {d.qacc, m.nv}},
        {"xpos", {d.xpos, 3 * m.nbody}}};
    for (const auto& [name, array] : arrays)
        for (int i = 0; i < array.second; ++i)
            if (!std::isfinite(array.first[i]))
                return std::string(name) + "[" + std::to_string(i) + "]";
    return {};
}

// The MuJoCo warnings counted in the data, as "name: count".
std::string counted(const mjData& d) {
    static const char* const names[mjNWARNING] = {"inertia",   "contactfull", "cnstrfull",
                                                  "vgeomfull", "badqpos",     "badqvel",
                                                  "badqacc",   "badctrl"};
    std::string text;
    for (int i = 0; i < mjNWARNING; ++i)
        if (d.warning[i].number > 0)
            text += std::string(names[i]) + ": " + std::to_string(d.warning[i].number) + "\n";
    return text;
}

// Loads the MJCF text and steps it; a failure names what went wrong.
void expectSteps(const std::string& mjcf, const std::string& what) {
    const telmur_test::TempFile file(mjcf, ".xml");
    s_warnings.clear();
    mju_user_warning = collectWarning;
    char error[1000] = "";
    mjModel* m = mj_loadXML(file.path().c_str(), nullptr, error, sizeof error);
    ASSERT_NE(m, nullptr) << what << ": " << error;
    EXPECT_STREQ(error, "") << what;
    mjData* d = mj_makeData(m);
    std::mt19937 random(2000);
    for (int phase = 0; phase < 2; ++phase) {
        for (int step = 0; step < kSteps; ++step) {
            for (int a = 0; a < m->nu; ++a) {
                const double low = m->actuator_ctrlrange[2 * a];
                const double high = m->actuator_ctrlrange[2 * a + 1];
                d->ctrl[a] =
                    phase == 0 ? 0 : std::uniform_real_distribution<double>(low, high)(random);
            }
            mj_step(m, d);
        }
        EXPECT_EQ(nonFinite(*m, *d), "")
            << what << (phase == 0 ? ", zero" : ", random") << " controls";
    }
    EXPECT_EQ(counted(*d), "") << what;
    EXPECT_EQ(s_warnings, "") << what;
    mju_user_warning = nullptr;
    mj_deleteData(d);
    mj_deleteModel(m);
}

void expectBothStep(const std::string& document, const std::string& what) {
    for (const bool floating : {false, true}) {
        telmur_export::ExportSettings settings;
        settings.floating = floating;
        ExportedDocument exported(document, settings);
        expectSteps(exported.mjcf(), what + (floating ? ", floating" : ", fixed"));
    }
}

TEST(MujocoStepping, EveryExample) {
    for (const auto& entry : std::filesystem::directory_iterator(TELMUR_SOURCE_DIR "/examples")) {
        if (entry.path().extension() != ".xml")
            continue;
        ExportedDocument probe(entry.path().string());
        if (probe.tree().trees.empty())
            continue; // nothing to step (a document without mechanism root)
        expectBothStep(entry.path().string(), entry.path().filename().string());
    }
}

class MujocoCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P(MujocoCorpus, Steps) {
    const std::string robot = GetParam();
    const telmur_test::TempFile document("", ".xml");
    const telmur_test::CommandOutput run = telmur_test::runCommand(
        std::string("python3 ") + TELMUR_URDF_CONVERTER + " " + TELMUR_URDF_CORPUS + "/" + robot +
        ".urdf -o " + document.path() + " 2>&1");
    ASSERT_EQ(run.status, 0) << run.out;
    expectBothStep(document.path(), robot);
}

std::vector<std::string> corpusRobots() {
    std::vector<std::string> robots;
    for (const auto& entry : std::filesystem::directory_iterator(TELMUR_URDF_CORPUS))
        if (entry.path().extension() == ".urdf")
            robots.push_back(entry.path().stem().string());
    std::sort(robots.begin(), robots.end());
    return robots;
}

INSTANTIATE_TEST_SUITE_P(Corpus, MujocoCorpus, ::testing::ValuesIn(corpusRobots()),
                         [](const auto& info) { return info.param; });

} // namespace
