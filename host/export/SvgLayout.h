// Where the SVG drawing puts everything: the three views of the zero pose side by side, each a
// panel sized to the mechanism's extent along the view's two axes at one common scale, every
// link's frame origin and every frame (a marker no joint uses) as a point of its view, and the
// name of every joint, root and frame as a label
// whose box overlaps no other label, no dot, no root square, no link or axis line and stays in
// its panel. A label finds a place next to its dot, or else goes into a column beside the
// drawing with a leader line to its dot. Shared by the writer and the tests that check it.
#pragma once

#include "JointTree.h"

#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace telmur_export {

// An axis-aligned box in pixels (y grows downwards).
struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;

    double width() const { return right - left; }
    double height() const { return bottom - top; }
    // Interiors meet (boxes that only touch do not overlap).
    bool overlaps(const Box& other) const {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
    bool contains(const Box& other) const {
        return other.left >= left && other.right <= right && other.top >= top &&
               other.bottom <= bottom;
    }
};

struct Point {
    double x = 0, y = 0;
    // False for a frame that is not drawn (a coordinate that is not finite).
    bool drawn() const { return std::isfinite(x) && std::isfinite(y); }
};

// Whether the segment from a to b passes through the box's interior.
bool segmentCrosses(Point a, Point b, const Box& box);

// The width of a text in the drawing's font (DejaVu Sans, whose advance widths are used for
// ASCII; any other character counts as one em), at the size in pixels.
double textWidth(std::string_view text, double size, bool bold);

struct SvgLabel {
    int link = 0;      // index into JointTree::links: the joint's child link, the root, or the
                       // link that holds the frame
    bool root = false; // a root's name (bold) rather than a joint's
    int frame = -1;    // a frame's name: its index into SvgLayout::frames
    std::string text;
    double x = 0, y = 0; // the start of the text's baseline
    Box box;             // what the text covers
    bool leader = false; // placed in a column beside the drawing, with a line to its dot
    Point dot;           // the point it names
    Point leaderEnd;     // where the leader line meets the label
};

struct SvgView {
    const char* id = "";
    const char* title = "";
    int right = 0, up = 2; // the world axes drawn to the right and upwards
    Box panel;             // the view's rectangle
    Box drawing;           // the points' extent with room around it for labels
    // Every link's frame origin, in the order of JointTree::links.
    std::vector<Point> points;
    // Every frame's origin, in the order of SvgLayout::frames.
    std::vector<Point> framePoints;
    std::vector<SvgLabel> labels;
    // The end of each axis (x, y, z) of each root's frame, in the order of JointTree::trees.
    std::vector<std::array<Point, 3>> rootAxes;
};

struct SvgLayout {
    double width = 0, height = 0; // the canvas
    double scale = 1;             // pixels per metre, the same in every view
    bool labelled = true;         // false: too many names to place, none are drawn
    int notDrawn = 0;             // links and frames at coordinates that are not finite
    // The frames drawn: (index into JointTree::links, index into that link's frames).
    std::vector<std::pair<int, int>> frames;
    std::array<SvgView, 3> views;
};

constexpr double kSvgFontSize = 11;   // joint names
constexpr double kSvgTitleSize = 14;  // the mechanism's name
constexpr double kSvgDotRadius = 4;   // a joint's dot
constexpr double kSvgRootHalf = 4;    // half the side of a root's square
constexpr double kSvgFrameHalf = 3.5; // half the diagonal of a frame's diamond
constexpr double kSvgAxisLength = 24; // a root frame's axes, in pixels
constexpr int kSvgMaxLabels = 400;    // more names than this are not drawn

// The layout of the tree's drawing from the world frames of its links (worldFrames).
SvgLayout layoutSvg(const JointTree& tree, const std::vector<Frame>& frames);

} // namespace telmur_export
