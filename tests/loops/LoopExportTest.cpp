// The exports of the classic linkages, read by the robotics libraries as they are: MuJoCo loads
// each MJCF, one input joint is driven through 20 positions (the other inputs held), and once
// it has settled the cut joints' markers lie together and the passive joints stand where the
// loop view's own closure puts them; libsdformat loads each SDF with its loops, check_urdf each
// URDF. A mechanism without loops exports exactly as without the loop view.
#include "Linkages.h"

#include "LoopExport.h"
#include "Writers.h"

#include "host/HostRun.h"

#include <mujoco/mujoco.h>
#include <sdf/sdf.hh>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>

namespace {

using telmur_export::ClosureJoint;
using telmur_export::Frame;
using telmur_export::JointKind;
using telmur_export::JointTree;
using telmur_test::LoadedLinkage;
using telmur_test::TempDir;

// An MJCF model and its data, loaded by MuJoCo.
class Simulation {
public:
    explicit Simulation(const std::string& path) {
        char error[1000] = "";
        m_model = mj_loadXML(path.c_str(), nullptr, error, sizeof error);
        m_error = error;
        if (m_model)
            m_data = mj_makeData(m_model);
    }
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;
    ~Simulation() {
        if (m_data)
            mj_deleteData(m_data);
        if (m_model)
            mj_deleteModel(m_model);
    }
    bool ok() const { return m_model != nullptr; }
    const std::string& error() const { return m_error; }
    mjModel& model() { return *m_model; }
    mjData& data() { return *m_data; }
    int joint(const std::string& name) const {
        return mj_name2id(m_model, mjOBJ_JOINT, name.c_str());
    }
    int body(const std::string& name) const {
        return mj_name2id(m_model, mjOBJ_BODY, name.c_str());
    }
    // The world frame of a body.
    Frame pose(int body) const {
        Frame f;
        for (int i = 0; i < 3; ++i) {
            f.t[i] = m_data->xpos[3 * body + i];
            for (int j = 0; j < 3; ++j)
                f.r[i][j] = m_data->xmat[9 * body + 3 * i + j];
        }
        return f;
    }

private:
    mjModel* m_model = nullptr;
    mjData* m_data = nullptr;
    std::string m_error;
};

struct Case {
    const char* name;
    std::function<telmur_test::Linkage()> build;
    const char* driven; // the input joint driven
    double range;       // through 20 positions up to this value (radians or metres)
};

const Case kCases[] = {
    {"FourBar", [] { return telmur_test::fourBar(); }, "crank", 1.2},
    {"SliderCrank", telmur_test::sliderCrank, "crank", 1.5},
    {"Parallelogram", [] { return telmur_test::parallelogram(); }, "left-foot", 0.8},
    {"StewartGough", telmur_test::stewartGough, "leg1", 0.15},
    {"Gripper", telmur_test::gripper, "push", 0.01},
};

// The exports of a linkage: its loop view's joint tree written by each writer.
struct Exports {
    JointTree tree;
    std::string mjcf, sdf;
    std::vector<std::string> urdf;
    std::vector<std::string> warnings;

    explicit Exports(const LoadedLinkage& l) {
        tree = telmur_export::buildLoopJointTree(l.analysis().getRoot(), l.view, l.mobility,
                                                 "linkage");
        telmur_export::ExportSettings settings;
        settings.source = "linkage.xml";
        std::ostringstream m, s;
        telmur_export::writeMjcf(m, tree, settings, warnings);
        telmur_export::writeSdf(s, tree, settings, warnings);
        mjcf = m.str();
        sdf = s.str();
        for (std::size_t i = 0; i < tree.trees.size(); ++i) {
            std::ostringstream u;
            telmur_export::writeUrdf(u, tree, static_cast<int>(i), settings, warnings);
            urdf.push_back(u.str());
        }
    }
};

class LoopExports : public ::testing::TestWithParam<Case> {};

TEST_P(LoopExports, MuJoCoHoldsTheLoopsWhereTheirGeometryPutsThem) {
    const Case& c = GetParam();
    const LoadedLinkage l(c.build().document());
    const Exports exports(l);
    ASSERT_EQ(exports.tree.closures.size(), l.view.cuts.size());
    const TempDir dir;
    telmur_test::writeFile(dir / "m.xml", exports.mjcf);
    Simulation sim(dir / "m.xml");
    ASSERT_TRUE(sim.ok()) << sim.error() << "\n" << exports.mjcf;
    mjModel& m = sim.model();
    mjData& d = sim.data();
    m.opt.gravity[0] = m.opt.gravity[1] = m.opt.gravity[2] = 0;
    for (int i = 0; i < m.nv; ++i)
        m.dof_damping[i] = 1; // the settling is damped; the loops are held by the export alone

    // The inputs in MuJoCo: each a joint of the export, by the document's name.
    std::vector<std::pair<int, int>> inputs; // view joint, MuJoCo qpos address
    for (int j : l.mobility.inputs) {
        const int id = sim.joint(l.view.joints[j].name);
        ASSERT_GE(id, 0) << l.view.joints[j].name;
        inputs.push_back({j, m.jnt_qposadr[id]});
    }
    const int driven = l.joint(c.driven);
    std::vector<double> q(l.view.joints.size(), 0.0);
    mj_forward(&m, &d);
    double worstGap = 0, worstAngle = 0, worstJoint = 0;
    for (int step = 1; step <= 20; ++step) {
        q[driven] = c.range * step / 20;
        // Settle with the inputs held.
        for (int n = 0; n < 20000; ++n) {
            for (const auto& [j, address] : inputs) {
                d.qpos[address] = q[j];
                d.qvel[m.jnt_dofadr[mj_name2id(&m, mjOBJ_JOINT, l.view.joints[j].name.c_str())]] =
                    0;
            }
            mj_step(&m, &d);
            double speed = 0;
            for (int i = 0; i < m.nv; ++i)
                speed = std::max(speed, std::fabs(d.qvel[i]));
            if (n > 10 && speed < 1e-9)
                break;
        }
        for (const auto& [j, address] : inputs)
            d.qpos[address] = q[j];
        mj_kinematics(&m, &d);

        // The cut joints' markers, through the bodies MuJoCo placed.
        for (const ClosureJoint& closure : exports.tree.closures) {
            Frame ends[2];
            for (int end = 0; end < 2; ++end) {
                const int link = closure.link[end];
                ends[end] =
                    link < 0 ? closure.frame[end]
                             : telmur_export::compose(
                                   sim.pose(sim.body(std::string(exports.tree.links[link].name))),
                                   closure.frame[end]);
            }
            telmur_export::Vec3 offset{};
            for (int i = 0; i < 3; ++i)
                for (int k = 0; k < 3; ++k)
                    offset[i] += ends[0].r[k][i] * (ends[1].t[k] - ends[0].t[k]);
            if (closure.kind == JointKind::Prismatic)
                offset[closure.dof == "x" ? 0 : closure.dof == "y" ? 1 : 2] = 0; // its own travel
            worstGap = std::max(worstGap, std::sqrt(offset[0] * offset[0] + offset[1] * offset[1] +
                                                    offset[2] * offset[2]));
            // And their axes (all three for a joint that does not turn): the cosine between
            // each pair of axes that must stay together.
            const int axis = closure.dof == "rx" ? 0 : closure.dof == "ry" ? 1 : 2;
            for (int k = 0; k < 3; ++k) {
                if (closure.kind == JointKind::Continuous && k != axis)
                    continue;
                double cosine = 0;
                for (int i = 0; i < 3; ++i)
                    cosine += ends[0].r[i][k] * ends[1].r[i][k];
                worstAngle = std::max(worstAngle, std::acos(std::min(1.0, cosine)));
            }
        }
        // The passive joints against the view's own closure for the same inputs.
        const telmur_export::LoopSolution solved = telmur_export::closeLoops(l.view, l.mobility, q);
        ASSERT_TRUE(solved.converged) << step;
        q = solved.q;
        for (int j : l.mobility.passive) {
            if (l.view.joints[j].cut)
                continue;
            const int id = sim.joint(l.view.joints[j].name);
            ASSERT_GE(id, 0) << l.view.joints[j].name;
            worstJoint = std::max(worstJoint, std::fabs(d.qpos[m.jnt_qposadr[id]] - q[j]));
        }
    }
    EXPECT_LT(worstGap, 1e-4);
    EXPECT_LT(worstAngle, 1e-4);
    EXPECT_LT(worstJoint, 1e-4);
    RecordProperty("worstGap", std::to_string(worstGap));
    RecordProperty("worstJoint", std::to_string(worstJoint));
    std::cout << c.name << ": cut markers within " << worstGap << " m and " << worstAngle
              << " rad, passive joints within " << worstJoint << std::endl;
}

TEST_P(LoopExports, LibsdformatAndCheckUrdfReadThem) {
    const LoadedLinkage l(GetParam().build().document());
    const Exports exports(l);
    sdf::Root root;
    std::string errors;
    for (const sdf::Error& error : root.LoadSdfString(exports.sdf))
        errors += error.Message() + "\n";
    EXPECT_EQ(errors, "") << exports.sdf;
    ASSERT_EQ(root.WorldCount(), 1u);
    const sdf::Model* model = root.WorldByIndex(0)->ModelByIndex(0);
    ASSERT_NE(model, nullptr);
    // Every joint of the view is a joint of the model: the tree's and the cut ones.
    for (const telmur_export::LoopJoint& joint : l.view.joints)
        EXPECT_TRUE(model->JointNameExists(joint.name)) << joint.name;
    const TempDir dir;
    for (std::size_t i = 0; i < exports.urdf.size(); ++i) {
        const std::string path = dir / ("r" + std::to_string(i) + ".urdf");
        telmur_test::writeFile(path, exports.urdf[i]);
        const telmur_test::Ran check = telmur_test::runShell("check_urdf " + path);
        EXPECT_EQ(check.status, 0) << check.out << check.err;
    }
    // URDF says what it leaves out: one warning per cut joint.
    std::size_t said = 0;
    for (const std::string& warning : exports.warnings)
        said += warning.find("as URDF cannot close a loop") != std::string::npos;
    EXPECT_EQ(said, l.view.cuts.size());
}

INSTANTIATE_TEST_SUITE_P(Loops, LoopExports, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LoopExports, WithoutLoopsEveryExportIsAsBefore) {
    for (const char* example :
         {"robot-arm.xml", "gripper-arm.xml", "free-chain.xml", "product-structure.xml"}) {
        SCOPED_TRACE(example);
        const LoadedLinkage l(telmur_test::readFile(telmur_test::examplePath(example)));
        ASSERT_FALSE(l.view.hasLoops());
        const JointTree loops =
            telmur_export::buildLoopJointTree(l.analysis().getRoot(), l.view, l.mobility, "x");
        const JointTree plain = telmur_export::buildJointTree(l.analysis().getRoot(), "x");
        telmur_export::ExportSettings settings;
        for (const auto& write : std::vector<
                 std::function<void(std::ostream&, const JointTree&, std::vector<std::string>&)>>{
                 [&](std::ostream&out, const JointTree&t, std::vector<std::string>&w) {
                     telmur_export::writeMjcf(out, t, settings, w);
                 },
                 [&](std::ostream&out, const JointTree&t, std::vector<std::string>&w) {
                     telmur_export::writeSdf(out, t, settings, w);
                 },
                 [&](std::ostream&out, const JointTree&t, std::vector<std::string>&w) {
                     for (std::size_t i = 0; i < t.trees.size(); ++i)
                         telmur_export::writeUrdf(out, t, static_cast<int>(i), settings, w);
                 }}) {
            std::ostringstream a, b;
            std::vector<std::string> wa, wb;
            write(a, loops, wa);
            write(b, plain, wb);
            EXPECT_EQ(a.str(), b.str());
            EXPECT_EQ(wa, wb);
        }
    }
}

} // namespace
