// The robotics libraries as the tests use them, as they are: urdfdom parses URDF, KDL computes
// the world pose of a link from a urdfdom model at given joint positions, libsdformat loads SDF
// and resolves poses, MuJoCo loads MJCF and runs its forward kinematics. Beside them, a
// document loaded in this process and exported by the writers of telmur-import.
#pragma once

#include "JointTree.h"
#include "Writers.h"

#include "support/Fixtures.h"

#include <telmur/Mechanism.h>
#include <telmur/SDK.h>

#include <kdl/tree.hpp>
#include <mujoco/mujoco.h>
#include <sdf/sdf.hh>
#include <urdf_parser/urdf_parser.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace telmur_test {

// A world pose: position and rotation (row-major).
struct WorldPose {
    double p[3] = {0, 0, 0};
    double r[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

// The largest difference of position (metres) and of rotation elements between two poses.
inline double poseDistance(const WorldPose& a, const WorldPose& b) {
    double worst = 0;
    for (int i = 0; i < 3; ++i)
        worst = std::fmax(worst, std::fabs(a.p[i] - b.p[i]));
    for (int i = 0; i < 9; ++i)
        worst = std::fmax(worst, std::fabs(a.r[i] - b.r[i]));
    return worst;
}

inline std::string poseText(const WorldPose& pose) {
    std::ostringstream text;
    text.precision(17);
    text << "p " << pose.p[0] << " " << pose.p[1] << " " << pose.p[2] << " r";
    for (double v : pose.r)
        text << " " << v;
    return text.str();
}

// A URDF read by urdfdom and turned into a KDL tree, the way kdl_parser builds one: each
// non-fixed joint a KDL joint at its origin with its axis in the parent's frame.
class KdlRobot {
public:
    // From URDF text; ok() is false when urdfdom refuses it.
    static KdlRobot fromText(const std::string& urdf) { return KdlRobot(urdf::parseURDF(urdf)); }
    static KdlRobot fromFile(const std::string& path) {
        return KdlRobot(urdf::parseURDFFile(path));
    }

    bool ok() const { return m_model != nullptr; }
    const urdf::ModelInterface& model() const { return *m_model; }
    // The movable joints with their limits (both 0 for a continuous joint).
    struct MovableJoint {
        std::string name;
        bool prismatic;
        bool limited;
        double lower, upper;
    };
    const std::vector<MovableJoint>& movableJoints() const { return m_joints; }

    // The world pose of a link (relative to the root link) with the joints at the given
    // positions, by name (those not given at 0): the poses of KDL's segments (each its joint
    // moved, then its tip) composed from the link up to the root. Joints are found by name, not
    // by KDL's joint numbers, which change when a tree is copied.
    WorldPose pose(std::string_view link, const std::map<std::string, double>& q) const {
        WorldPose pose;
        auto element = m_tree.getSegment(std::string(link));
        if (element == m_tree.getSegments().end()) {
            ADD_FAILURE() << "KDL has no segment " << link;
            return pose;
        }
        KDL::Frame frame = KDL::Frame::Identity();
        for (; element->first != m_tree.getRootSegment()->first;
             element = GetTreeElementParent(element->second)) {
            const KDL::Segment& segment = GetTreeElementSegment(element->second);
            auto position = q.find(segment.getJoint().getName());
            const bool moves = segment.getJoint().getType() != KDL::Joint::None;
            frame = segment.pose(moves && position != q.end() ? position->second : 0.0) * frame;
        }
        for (int i = 0; i < 3; ++i) {
            pose.p[i] = frame.p(i);
            for (int j = 0; j < 3; ++j)
                pose.r[3 * i + j] = frame.M(i, j);
        }
        return pose;
    }

private:
    explicit KdlRobot(urdf::ModelInterfaceSharedPtr model) : m_model(std::move(model)) {
        if (!m_model)
            return;
        const urdf::LinkConstSharedPtr root = m_model->getRoot();
        m_tree = KDL::Tree(root->name);
        std::vector<urdf::LinkConstSharedPtr> stack{root};
        while (!stack.empty()) {
            const urdf::LinkConstSharedPtr link = stack.back();
            stack.pop_back();
            for (const urdf::LinkSharedPtr& child : link->child_links) {
                const urdf::JointSharedPtr& joint = child->parent_joint;
                const urdf::Pose& origin = joint->parent_to_joint_origin_transform;
                const KDL::Frame frame(
                    KDL::Rotation::Quaternion(origin.rotation.x, origin.rotation.y,
                                              origin.rotation.z, origin.rotation.w),
                    KDL::Vector(origin.position.x, origin.position.y, origin.position.z));
                const KDL::Vector axis =
                    frame.M * KDL::Vector(joint->axis.x, joint->axis.y, joint->axis.z);
                KDL::Joint kdlJoint(joint->name, KDL::Joint::None);
                const bool prismatic = joint->type == urdf::Joint::PRISMATIC;
                if (joint->type == urdf::Joint::REVOLUTE ||
                    joint->type == urdf::Joint::CONTINUOUS || prismatic) {
                    kdlJoint = KDL::Joint(joint->name, frame.p, axis,
                                          prismatic ? KDL::Joint::TransAxis : KDL::Joint::RotAxis);
                    const bool limited = joint->type != urdf::Joint::CONTINUOUS && joint->limits;
                    m_joints.push_back({joint->name, prismatic, limited,
                                        limited ? joint->limits->lower : 0,
                                        limited ? joint->limits->upper : 0});
                }
                m_tree.addSegment(KDL::Segment(child->name, kdlJoint, frame), link->name);
                stack.push_back(child);
            }
        }
    }

    urdf::ModelInterfaceSharedPtr m_model;
    KDL::Tree m_tree;
    std::vector<MovableJoint> m_joints;
};

// An SDF loaded by libsdformat: its errors and the pose of each model's links in the model's
// frame at zero, by libsdformat's pose resolution.
struct SdfWorld {
    std::string errors; // every error, one per line; empty when it loaded
    std::vector<std::map<std::string, WorldPose>> models;
    std::vector<std::string> modelNames;

    explicit SdfWorld(const std::string& text) {
        sdf::Root root;
        for (const sdf::Error& error : root.LoadSdfString(text))
            errors += error.Message() + "\n";
        if (!errors.empty() || root.WorldCount() != 1)
            return;
        const sdf::World* world = root.WorldByIndex(0);
        for (uint64_t m = 0; m < world->ModelCount(); ++m) {
            const sdf::Model* model = world->ModelByIndex(m);
            modelNames.push_back(model->Name());
            std::map<std::string, WorldPose>& poses = models.emplace_back();
            for (uint64_t l = 0; l < model->LinkCount(); ++l) {
                const sdf::Link* link = model->LinkByIndex(l);
                ignition::math::Pose3d pose;
                for (const sdf::Error& error : link->SemanticPose().Resolve(pose, "__model__"))
                    errors += error.Message() + "\n";
                WorldPose& out = poses[link->Name()];
                const ignition::math::Matrix3d r(pose.Rot());
                for (int i = 0; i < 3; ++i) {
                    out.p[i] = pose.Pos()[i];
                    for (int j = 0; j < 3; ++j)
                        out.r[3 * i + j] = r(i, j);
                }
            }
        }
    }
};

// An MJCF model loaded by MuJoCo from a file, with its forward kinematics.
class MujocoModel {
public:
    explicit MujocoModel(const std::string& path) {
        char error[1000] = "";
        m_model = mj_loadXML(path.c_str(), nullptr, error, sizeof error);
        m_error = error;
        if (m_model)
            m_data = mj_makeData(m_model);
    }
    MujocoModel(const MujocoModel&) = delete;
    MujocoModel& operator=(const MujocoModel&) = delete;
    ~MujocoModel() {
        if (m_data)
            mj_deleteData(m_data);
        if (m_model)
            mj_deleteModel(m_model);
    }
    bool ok() const { return m_model != nullptr; }
    const std::string& error() const { return m_error; }
    const mjModel& model() const { return *m_model; }
    const mjData& data() const { return *m_data; }

    // Sets the joints (by name; the others at 0) and runs the kinematics; false when a name is
    // not a joint of the model.
    bool setJoints(const std::map<std::string, double>& q) {
        for (int i = 0; i < m_model->nq; ++i)
            m_data->qpos[i] = 0;
        bool all = true;
        for (const auto& [name, value] : q) {
            const int id = mj_name2id(m_model, mjOBJ_JOINT, name.c_str());
            if (id < 0)
                all = false;
            else
                m_data->qpos[m_model->jnt_qposadr[id]] = value;
        }
        mj_kinematics(m_model, m_data);
        return all;
    }
    // The world pose of a body after setJoints; false when there is no such body.
    bool bodyPose(std::string_view body, WorldPose& pose) const {
        const int id = mj_name2id(m_model, mjOBJ_BODY, std::string(body).c_str());
        if (id < 0)
            return false;
        for (int i = 0; i < 3; ++i)
            pose.p[i] = m_data->xpos[3 * id + i];
        for (int i = 0; i < 9; ++i)
            pose.r[i] = m_data->xmat[9 * id + i];
        return true;
    }

private:
    mjModel* m_model = nullptr;
    mjData* m_data = nullptr;
    std::string m_error;
};

// A document file loaded and analysed in this process, and its exports written by the writers
// of telmur-import.
class ExportedDocument {
public:
    // With reverse, the candidate roots are taken in reverse order, as --reverse does.
    explicit ExportedDocument(const std::string& path, telmur_export::ExportSettings settings = {},
                              bool reverse = false) {
        m_data = std::make_unique<TELMUR_Data>(path.c_str(), &m_loadResult);
        if (!m_data->isDocument()) {
            ADD_FAILURE() << path << " holds no document";
            return;
        }
        m_document = std::make_unique<TELMUR_Document>(*m_data, &m_documentResult);
        if (reverse)
            m_analysis = std::make_unique<TELMUR_MechanismAnalysis>(
                *m_document, [](TELMUR_MechanismRoot& root) { root.reverseOrderOfHierarchies(); });
        else
            m_analysis = std::make_unique<TELMUR_MechanismAnalysis>(*m_document);
        m_settings = std::move(settings);
        if (m_settings.source.empty())
            m_settings.source = "document.xml";
        // As telmur-import names a mechanism without root: after its file.
        m_tree = telmur_export::buildJointTree(
            m_analysis->getRoot(), m_settings.source.substr(0, m_settings.source.rfind('.')));
    }
    ExportedDocument(const ExportedDocument&) = delete;
    ExportedDocument& operator=(const ExportedDocument&) = delete;
    ~ExportedDocument() {
        m_analysis.reset(); // before the document it points into
        m_document.reset();
    }

    const telmur_export::JointTree& tree() const { return m_tree; }
    // The root with its hierarchies; null when none was built.
    const TELMUR_MechanismRoot* root() const {
        return m_analysis && m_analysis->getStatus() == TELMUR_MechanismAnalysis::Status::Built
                   ? m_analysis->getRoot()
                   : nullptr;
    }
    telmur_export::ExportSettings& settings() { return m_settings; }

    std::string urdf(int index = 0) {
        std::ostringstream out;
        telmur_export::writeUrdf(out, m_tree, index, m_settings, warnings);
        return out.str();
    }
    std::string sdf() {
        std::ostringstream out;
        telmur_export::writeSdf(out, m_tree, m_settings, warnings);
        return out.str();
    }
    std::string mjcf() {
        std::ostringstream out;
        telmur_export::writeMjcf(out, m_tree, m_settings, warnings);
        return out.str();
    }
    std::string svg() {
        std::ostringstream out;
        telmur_export::writeSvg(out, m_tree, m_settings, warnings);
        return out.str();
    }

    // What the writers warned about, in order.
    std::vector<std::string> warnings;

private:
    telmur_api::Result m_loadResult;
    telmur_api::Result m_documentResult;
    std::unique_ptr<TELMUR_Data> m_data;
    std::unique_ptr<TELMUR_Document> m_document;
    std::unique_ptr<TELMUR_MechanismAnalysis> m_analysis;
    telmur_export::JointTree m_tree;
    telmur_export::ExportSettings m_settings;
};

} // namespace telmur_test
