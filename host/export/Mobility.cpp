// The mobility of the loop view: the counts, the constraint Jacobian of each biconnected block
// with loops (Eigen), its rank and redundant rows by Gram-Schmidt in row order, the passive
// columns by Gram-Schmidt from the least preferred input up, and Newton's method on the
// closure errors for given inputs.
#include "Mobility.h"

#include "Text.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace telmur_export {

namespace {

// Rows or columns whose part outside the span of those before is at most this fraction of their
// length (and at least of 1) add nothing to the rank.
constexpr double kRankTolerance = 1e-6;
// The most steps a block's rank may take.
constexpr double kMaxBlockWork = 2e8;

Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double dot(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vec3 column(const Frame& f, int k) {
    return {f.r[0][k], f.r[1][k], f.r[2][k]};
}

// The rows of a cut joint: every direction but the one it moves in.
std::vector<int> constrainedDirections(const LoopJoint& joint) {
    std::vector<int> directions;
    for (int d = Tx; d <= Rz; ++d)
        if (joint.type == LoopJointType::Fixed || d != joint.direction)
            directions.push_back(d);
    return directions;
}

// Keeps an orthonormal basis of the vectors added so far; add answers whether the vector was
// outside its span (and then takes it in).
class Span {
public:
    bool add(Eigen::VectorXd v) {
        const double length = v.norm();
        if (!std::isfinite(length))
            return false;
        for (int pass = 0; pass < 2; ++pass)
            for (const Eigen::VectorXd& q : m_basis)
                v -= q.dot(v) * q;
        const double rest = v.norm();
        if (!(rest > kRankTolerance * std::max(1.0, length)))
            return false;
        m_basis.push_back(v / rest);
        return true;
    }
    int size() const { return static_cast<int>(m_basis.size()); }

private:
    std::vector<Eigen::VectorXd> m_basis;
};

// The geometry of the tree joints at given poses: each joint's axis and a point on it, in the
// world.
struct JointAxes {
    std::vector<Vec3> axis, point;
};

JointAxes jointAxes(const LoopView& view, const std::vector<Frame>& poses) {
    JointAxes axes;
    axes.axis.resize(view.joints.size());
    axes.point.resize(view.joints.size());
    for (const LoopTree& tree : view.trees)
        for (int b : tree.bodies) {
            const LoopBody& body = view.bodies[b];
            if (body.joint < 0)
                continue;
            const LoopJoint& joint = view.joints[body.joint];
            if (joint.type == LoopJointType::Fixed)
                continue;
            const int entrance = joint.body[0] == body.parent ? 0 : 1;
            const Frame frame = compose(poses[body.parent], joint.frame[entrance]);
            // A joint's value moves end 1 against end 0: the child turns the other way when it
            // is end 0.
            const Vec3 axis = column(frame, joint.direction % 3);
            axes.axis[body.joint] = entrance == 0 ? axis : Vec3{-axis[0], -axis[1], -axis[2]};
            axes.point[body.joint] = frame.t;
        }
    return axes;
}

// The level of a body on the way up to the world: its depth, one more in a tree held by the
// world.
int level(const LoopView& view, int b) {
    if (b == 0)
        return 0;
    const LoopBody& body = view.bodies[b];
    return body.depth + (view.trees[body.tree].heldBy >= 0 ? 1 : 0);
}

// The tree joints with a coordinate between the bodies of a cut joint, each with +1 when it lies
// on the side of end 1 (moving end 1 when it moves) and -1 on the side of end 0.
std::vector<std::pair<int, double>> loopPath(const LoopView& view, const LoopJoint& cut) {
    std::vector<std::pair<int, double>> path;
    int a = cut.body[0], b = cut.body[1];
    auto up = [&](int& body, double sign) {
        const LoopBody& at = view.bodies[body];
        if (view.joints[at.joint].type != LoopJointType::Fixed)
            path.push_back({at.joint, sign});
        body = at.parent;
    };
    while (a != b) {
        const int la = level(view, a), lb = level(view, b);
        if (la == 0 && lb == 0)
            break; // two roots: not on one loop (the view never asks this)
        if (la >= lb)
            up(a, -1);
        if (lb >= la && a != b)
            up(b, +1);
    }
    return path;
}

// The rows of the block's Jacobian at the given poses: one per (cut joint, direction), one
// column per entry of columns; translations divided by length, prismatic columns multiplied by
// it (length 1 gives metres and radians).
Eigen::MatrixXd blockJacobian(const LoopView& view, const MobilityBlock& block,
                              const std::vector<Frame>& poses, const JointAxes& axes,
                              const std::unordered_map<int, int>& columnOf, double length) {
    Eigen::MatrixXd a = Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(block.rows.size()),
                                              static_cast<Eigen::Index>(block.columns.size()));
    Eigen::Index row = 0;
    for (int c : block.cuts) {
        const LoopJoint& cut = view.joints[c];
        const Frame frame = compose(poses[cut.body[0]], cut.frame[0]);
        const std::vector<int> directions = constrainedDirections(cut);
        for (const auto& [joint, sign] : loopPath(view, cut)) {
            const auto found = columnOf.find(joint);
            if (found == columnOf.end())
                continue;
            const bool turns = view.joints[joint].type == LoopJointType::Revolute;
            const Vec3& axis = axes.axis[joint];
            const Vec3 lever{frame.t[0] - axes.point[joint][0], frame.t[1] - axes.point[joint][1],
                             frame.t[2] - axes.point[joint][2]};
            const Vec3 velocity = turns ? cross(axis, lever) : axis;
            for (std::size_t i = 0; i < directions.size(); ++i) {
                const int d = directions[i];
                const Vec3 u = column(frame, d % 3);
                double value;
                if (d < Rx)
                    value = dot(u, velocity) * (turns ? 1 / length : 1);
                else
                    value = turns ? dot(u, axis) : 0;
                a(row + static_cast<Eigen::Index>(i), found->second) += sign * value;
            }
        }
        row += static_cast<Eigen::Index>(directions.size());
    }
    return a;
}

// The closure errors of the block's rows: the offset of marker 1 from marker 0 along each held
// translation, and the turn between them about each held rotation (small-angle parts).
Eigen::VectorXd closureErrors(const LoopView& view, const MobilityBlock& block,
                              const std::vector<Frame>& poses) {
    Eigen::VectorXd e(static_cast<Eigen::Index>(block.rows.size()));
    Eigen::Index row = 0;
    for (int c : block.cuts) {
        const LoopJoint& cut = view.joints[c];
        const Frame w0 = compose(poses[cut.body[0]], cut.frame[0]);
        const Frame w1 = compose(poses[cut.body[1]], cut.frame[1]);
        const Vec3 offset{w1.t[0] - w0.t[0], w1.t[1] - w0.t[1], w1.t[2] - w0.t[2]};
        Vec3 turn{};
        if (cut.type == LoopJointType::Revolute) {
            const int k = cut.direction - Rx;
            turn = cross(column(w0, k), column(w1, k));
        } else {
            // The rotation vector of w1's rotation relative to w0's, in the world.
            Frame rel;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    rel.r[i][j] = 0;
                    for (int k = 0; k < 3; ++k)
                        rel.r[i][j] += w1.r[i][k] * w0.r[j][k];
                }
            const Vec3 v{0.5 * (rel.r[2][1] - rel.r[1][2]), 0.5 * (rel.r[0][2] - rel.r[2][0]),
                         0.5 * (rel.r[1][0] - rel.r[0][1])};
            const double s = std::sqrt(dot(v, v));
            const double angle = std::atan2(s, 0.5 * (rel.r[0][0] + rel.r[1][1] + rel.r[2][2] - 1));
            const double factor = s > 1e-300 ? angle / s : 1.0;
            turn = {v[0] * factor, v[1] * factor, v[2] * factor};
        }
        for (int d : constrainedDirections(cut)) {
            const Vec3 u = column(w0, d % 3);
            e(row++) = d < Rx ? dot(u, offset) : dot(u, turn);
        }
    }
    return e;
}

// The block's size for its translations: the largest distance of its joints from their middle.
double blockLength(const LoopView& view, const MobilityBlock& block, const JointAxes& axes) {
    std::vector<Vec3> points;
    for (int j : block.columns)
        points.push_back(axes.point[j]);
    for (int c : block.cuts)
        points.push_back(
            compose(view.bodies[view.joints[c].body[0]].pose, view.joints[c].frame[0]).t);
    Vec3 middle{};
    for (const Vec3& p : points)
        for (int i = 0; i < 3; ++i)
            middle[i] += p[i] / static_cast<double>(points.size());
    double length = 0;
    for (const Vec3& p : points) {
        const Vec3 d{p[0] - middle[0], p[1] - middle[1], p[2] - middle[2]};
        length = std::max(length, std::sqrt(dot(d, d)));
    }
    return std::isfinite(length) && length > 1e-12 ? length : 1.0;
}

} // namespace

Mobility analyseMobility(const LoopView& view) {
    Mobility mobility;
    // The counts.
    for (const LoopTree& tree : view.trees) {
        mobility.bodies += static_cast<int>(tree.bodies.size());
        mobility.frames += tree.heldBy < 0 ? 1 : 0;
    }
    if (view.usesWorld) {
        ++mobility.bodies;
        ++mobility.frames;
    }
    for (const LoopJoint& joint : view.joints) {
        mobility.constraints += constraintCount(joint.type);
        if (joint.cut)
            ++mobility.loops;
        else if (joint.type != LoopJointType::Fixed)
            ++mobility.coordinates;
    }
    mobility.grueblerKutzbach = 6 * (mobility.bodies - mobility.frames) - mobility.constraints;

    // The blocks: their cut joints (rows) and tree joints with a coordinate (columns).
    mobility.blocks.resize(static_cast<std::size_t>(view.blocks));
    for (int j = 0; j < static_cast<int>(view.joints.size()); ++j) {
        const LoopJoint& joint = view.joints[j];
        if (joint.block < 0)
            continue;
        MobilityBlock& block = mobility.blocks[static_cast<std::size_t>(joint.block)];
        if (joint.cut) {
            block.cuts.push_back(j);
            for (int d : constrainedDirections(joint))
                block.rows.push_back({j, d});
        } else if (joint.type != LoopJointType::Fixed) {
            block.columns.push_back(j);
        }
    }

    std::vector<Frame> poses(view.bodies.size());
    for (std::size_t b = 0; b < view.bodies.size(); ++b)
        poses[b] = view.bodies[b].pose;
    const JointAxes axes = jointAxes(view, poses);
    std::vector<char> passive(view.joints.size(), 0);
    bool allRanked = true;
    for (MobilityBlock& block : mobility.blocks) {
        const double rows = static_cast<double>(block.rows.size());
        const double columns = static_cast<double>(block.columns.size());
        const std::string named = quoted(view.joints[block.cuts.front()].name);
        if (rows * columns * std::max(1.0, std::min(rows, columns)) > kMaxBlockWork) {
            allRanked = false;
            mobility.warnings.push_back(
                "the " + std::to_string(block.cuts.size()) +
                " loops that share joints with the "
                "loop closed by " +
                named + " are too many to rank together (" + std::to_string(block.rows.size()) +
                " constraints on " + std::to_string(block.columns.size()) +
                " joint coordinates): the true degrees of freedom are not computed");
            continue;
        }
        std::unordered_map<int, int> columnOf;
        for (std::size_t i = 0; i < block.columns.size(); ++i)
            columnOf.emplace(block.columns[i], static_cast<int>(i));
        block.length = blockLength(view, block, axes);
        const Eigen::MatrixXd a = blockJacobian(view, block, poses, axes, columnOf, block.length);
        if (!a.allFinite()) {
            allRanked = false;
            mobility.warnings.push_back("the loop closed by " + named +
                                        " lies too far out for finite numbers: its rank is not "
                                        "computed");
            continue;
        }
        // The rank, and the redundant rows in row order.
        Span rowSpan;
        for (Eigen::Index r = 0; r < a.rows(); ++r)
            if (!rowSpan.add(a.row(r).transpose()))
                mobility.redundant.push_back({block.rows[static_cast<std::size_t>(r)].first,
                                              block.rows[static_cast<std::size_t>(r)].second});
        block.rank = rowSpan.size();
        block.ranked = true;
        mobility.rows += static_cast<int>(block.rows.size());
        mobility.rank += block.rank;
        // The passive columns, from the least preferred input up: undriven joints before driven
        // ones, later joints before earlier ones.
        std::vector<int> order(block.columns.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<int>(i);
        std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
            const LoopJoint& jx = view.joints[block.columns[static_cast<std::size_t>(x)]];
            const LoopJoint& jy = view.joints[block.columns[static_cast<std::size_t>(y)]];
            if (jx.driven != jy.driven)
                return !jx.driven;
            return x > y;
        });
        Span columnSpan;
        for (int i : order)
            if (columnSpan.size() < block.rank && columnSpan.add(a.col(i)))
                passive[static_cast<std::size_t>(block.columns[static_cast<std::size_t>(i)])] = 1;
    }
    if (allRanked)
        mobility.degreesOfFreedom = mobility.coordinates - mobility.rank;
    for (int j = 0; j < static_cast<int>(view.joints.size()); ++j) {
        const LoopJoint& joint = view.joints[j];
        if (joint.type == LoopJointType::Fixed)
            continue;
        if (joint.cut || passive[static_cast<std::size_t>(j)])
            mobility.passive.push_back(j);
        else
            mobility.inputs.push_back(j);
    }
    return mobility;
}

LoopSolution closeLoops(const LoopView& view, const Mobility& mobility, std::vector<double> q) {
    LoopSolution solution;
    std::vector<char> passive(view.joints.size(), 0);
    for (int j : mobility.passive)
        passive[static_cast<std::size_t>(j)] = 1;
    for (solution.iterations = 0; solution.iterations <= 100; ++solution.iterations) {
        const std::vector<Frame> poses = bodyPoses(view, q);
        const JointAxes axes = jointAxes(view, poses);
        solution.residual = 0;
        for (const MobilityBlock& block : mobility.blocks) {
            if (!block.ranked)
                continue;
            const Eigen::VectorXd e = closureErrors(view, block, poses);
            const double worst = e.size() ? e.cwiseAbs().maxCoeff() : 0.0;
            solution.residual = std::max(solution.residual, std::isfinite(worst) ? worst : 1e300);
            if (!(worst > 1e-12) || solution.iterations == 100)
                continue;
            // The passive columns of the block, in metres and radians.
            std::unordered_map<int, int> columnOf;
            std::vector<int> columns;
            for (int j : block.columns)
                if (passive[static_cast<std::size_t>(j)]) {
                    columnOf.emplace(j, static_cast<int>(columns.size()));
                    columns.push_back(j);
                }
            MobilityBlock reduced = block;
            reduced.columns = columns;
            const Eigen::MatrixXd a = blockJacobian(view, reduced, poses, axes, columnOf, 1.0);
            const Eigen::VectorXd step = a.colPivHouseholderQr().solve(-e);
            for (std::size_t i = 0; i < columns.size(); ++i)
                q[static_cast<std::size_t>(columns[i])] += step(static_cast<Eigen::Index>(i));
        }
        if (!(solution.residual > 1e-12)) {
            solution.converged = true;
            break;
        }
    }
    solution.q = std::move(q);
    return solution;
}

} // namespace telmur_export
