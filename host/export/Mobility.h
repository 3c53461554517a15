// The mobility of a mechanism from its loop view: the Grübler-Kutzbach count, and the true
// degrees of freedom from the rank of the loops' constraint Jacobian at the document's pose,
// with the constraints that are redundant (named by joint and direction), the joint
// coordinates that are independent inputs and those that are then passive; and the positions
// of the passive joints that close the loops for given inputs.
//
// The coordinates are the tree joints' (one per revolute or translational joint). Each cut
// joint imposes its constraints (all six directions of its marker 0's frame but the one it
// moves in) on the relative motion of its two bodies, which is the sum of the motions of the
// tree joints on the path between them. The rows of the Jacobian are taken cut joint by cut
// joint in document order, each in the order x, y, z, rx, ry, rz; a row is redundant when the
// rows before it already span it (its part outside their span is at most 1e-6 of its length,
// translations measured in units of the loop's size). The inputs are chosen so: joints moved by
// a driver first, then in document order; a joint on a loop is passive when its column is
// needed for the rank, taken from the least preferred input up.
//
// Cost: the loops of different biconnected blocks share no joint, so the rank is taken block by
// block; a block of r rows and c columns costs O(r·c·min(r, c)) and its loops' paths O(r·c).
// Independent loops (each in a block of its own) thus cost time linear in the number of
// joints. A block whose cost would pass 2·10^8 steps (a ladder of thousands of loops that share
// joints) is not ranked: the true degrees of freedom are then unknown, with a warning.
#pragma once

#include "LoopView.h"

#include <optional>
#include <string>
#include <vector>

namespace telmur_export {

// A constraint that the rows before it impose already: a cut joint and the direction, in the
// frame of its marker 0 (the world's frame for a fixed joint).
struct RedundantConstraint {
    int joint = -1;
    int direction = Tx;
};

// A biconnected block of the graph that holds loops, as its rank was taken.
struct MobilityBlock {
    std::vector<int> columns;              // tree joints with a coordinate on its loops
    std::vector<std::pair<int, int>> rows; // cut joint and direction, in order
    std::vector<int> cuts;                 // its cut joints, in document order
    int rank = 0;
    bool ranked = false; // false when the block was too large, or its numbers not finite
    double length = 1;   // the loop's size, that translations were measured in
};

struct Mobility {
    int bodies = 0;      // in the view's trees, with the world when a tree hangs on it
    int frames = 0;      // held in place: the world when used, and each root without fixed joint
    int constraints = 0; // imposed by the view's joints: 5 per revolute or translational, 6 fixed
    int grueblerKutzbach = 0; // 6 · (bodies − frames) − constraints
    int coordinates = 0;      // of the tree joints
    int loops = 0;            // the cut joints
    int rows = 0, rank = 0;   // of the blocks that were ranked
    // coordinates − rank; unknown when a block was not ranked.
    std::optional<int> degreesOfFreedom;
    std::vector<RedundantConstraint> redundant; // in row order
    std::vector<int> inputs;  // joints whose coordinates fix the pose, in document order
    std::vector<int> passive; // tree joints on loops that follow them, and the cut joints that
                              // move, in document order
    std::vector<MobilityBlock> blocks;
    std::vector<std::string> warnings; // one sentence each
};

// The mobility of the view's mechanism at the document's pose.
Mobility analyseMobility(const LoopView& view);

struct LoopSolution {
    std::vector<double> q; // one value per joint of the view (cut joints' left as given)
    bool converged = false;
    double residual = 0; // the largest closure error left, metres or radians
    int iterations = 0;
};

// The positions of the passive tree joints that close every ranked loop, with every other
// joint at its value in q (radians or metres, as bodyPoses reads them; q.size() is the number
// of the view's joints),
// by Newton's method on the closure errors from the passive values in q; converged when every
// error is at most 1e-12 within 100 steps.
LoopSolution closeLoops(const LoopView& view, const Mobility& mobility, std::vector<double> q);

} // namespace telmur_export
