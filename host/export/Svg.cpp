// SVG: every hierarchy in its zero pose, drawn in three orthographic views side by side (front:
// x right, z up; side: y right, z up; top: x right, y up) at one common scale. Joints are dots
// with their names, links are lines from joint to joint, and each root frame is marked by its
// axes (x red, y green, z blue) and its name; frames (markers no joint uses) are hollow blue
// diamonds with their names. Each view is as large as the mechanism's extent along its two axes;
// the names are placed by layoutSvg so that none covers another, a dot or a line.
#include "SvgLayout.h"
#include "Writers.h"

#include "Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace telmur_export {

namespace {

constexpr double kCanvasTitle = 28; // above the views: the mechanism's name
constexpr double kViewTitle = 24;   // inside a view, above its drawing
constexpr double kRoomY = 18;       // above and below the points, for names
constexpr double kRoomXMax = 110;   // at most this much left and right of the points
constexpr double kColumnGap = 10;   // between the drawing and a column of names
constexpr double kStackGap = 2;     // between names stacked in a column
constexpr double kClearance = 1.5;  // kept free around dots and squares
constexpr double kAscent = 0.93;    // of the font, in ems (DejaVu Sans)
// Together with kAscent this makes the box of a plain name 1.17 ems high.
constexpr double kDescent = 0.24;

// right and up are indexes into a Vec3 (0 is x, 1 is y, 2 is z): the coordinate drawn towards the
// right and the one drawn upwards.
struct ViewAxes {
    const char* id;
    const char* title;
    int right;
    int up;
};

// The order here is the order of layout.views, and so of the panels from left to right.
constexpr ViewAxes kViews[] = {
    {"front", "front (x right, z up)", 0, 2},
    {"side", "side (y right, z up)", 1, 2},
    {"top", "top (x right, y up)", 0, 1},
};

// Advance widths of DejaVu Sans for the characters 32 to 126, in 1/2048 em (its 'hmtx' table).
constexpr int kAdvance[95] = {
    651,  821,  942,  1716, 1303, 1946, 1597, 563,  799,  799,  1024, 1716, 651,  739,  651,  690,
    1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 1303, 690,  690,  1716, 1716, 1716, 1087,
    2048, 1401, 1405, 1430, 1577, 1294, 1178, 1587, 1540, 604,  604,  1343, 1141, 1767, 1532, 1612,
    1235, 1612, 1423, 1300, 1251, 1499, 1401, 2025, 1403, 1251, 1403, 799,  690,  799,  1716, 1024,
    1024, 1255, 1300, 1126, 1300, 1260, 721,  1300, 1298, 569,  569,  1186, 569,  1995, 1298, 1253,
    1300, 1300, 842,  1067, 803,  1298, 1212, 1675, 1212, 1212, 1075, 1303, 690,  1303, 1716};
// DejaVu Sans Bold is at most this much wider, character by character.
constexpr double kBoldFactor = 1.27;

// A pixel coordinate, to a hundredth.
std::string px(double value) {
    // For example 12.3456 becomes 1234.56, rounds to 1235 and is written as 12.35. This keeps the
    // file short without a visible shift.
    return number(std::round(value * 100) / 100);
}

// Four significant digits, for people.
std::string shortNumber(double value) {
    // Four digits with sign, point and exponent fit well within 32 characters. As an example,
    // 123.456 becomes 123.5.
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

// The distance from the top of a name's box down to its baseline. SVG places text by the baseline,
// so this turns a box into a text position; it has to use the same factors as labelBox.
double ascent(bool root) {
    return kAscent * kSvgFontSize * (root ? kBoldFactor : 1);
}

// The box of a name whose top left corner is at (left, top).
Box labelBox(double left, double top, double width, bool root) {
    // Root names are bold, and the factor for bold is applied to the height as well as to the
    // width, so their box is about 1.49 ems high instead of 1.17.
    const double height = (kAscent + kDescent) * kSvgFontSize * (root ? kBoldFactor : 1);
    return {left, top, left + width, top + height};
}

Box around(Point p, double half) {
    return {p.x - half, p.y - half, p.x + half, p.y + half};
}

struct Segment {
    Point a, b;
};

// What a name must keep clear of in one view.
struct Obstacles {
    // boxes and segments are filled before the first name is placed, so a name also avoids dots
    // that come later in the tree. labels grows as names find their places, which makes earlier
    // names obstacles for later ones.
    std::vector<Box> boxes;
    std::vector<Segment> segments;
    std::vector<Box> labels;

    bool hit(const Box& box) const {
        for (const Box& other : labels)
            if (box.overlaps(other))
                return true;
        for (const Box& other : boxes)
            if (box.overlaps(other))
                return true;
        // A line that only touches the edge of the box does not count, as segmentCrosses asks for
        // the interior.
        for (const Segment& segment : segments)
            if (segmentCrosses(segment.a, segment.b, box))
                return true;
        return false;
    }
};

// Tries the places around the dot, nearest first; false when none is free.
bool placeNear(SvgLabel& label, double width, const Box& area, const Obstacles& obstacles) {
    // Only the size of this box matters; it is built at the origin to get the height and width
    // that labelBox gives for this kind of name.
    const Box probe = labelBox(0, 0, width, label.root);
    const double h = probe.height(), w = probe.width();
    // The gap starts outside the symbol drawn at the point, which is a square for a root, a
    // diamond for a frame and a dot for a joint, plus 3 pixels.
    const double reach = (label.root         ? kSvgRootHalf
                          : label.frame >= 0 ? kSvgFrameHalf
                                             : kSvgDotRadius) +
                         3;
    for (int ring = 0; ring < 1; ++ring) {
        const double d = reach + ring * (h + 1);
        const double x = label.dot.x, y = label.dot.y;
        // Right, left, above, below, then the four corners.
        const Point corners[] = {{x + d, y - h / 2},
                                 {x - d - w, y - h / 2},
                                 {x - w / 2, y - d - h},
                                 {x - w / 2, y + d},
                                 {x + d * 0.7, y - d * 0.7 - h},
                                 {x - d * 0.7 - w, y - d * 0.7 - h},
                                 {x + d * 0.7, y + d * 0.7},
                                 {x - d * 0.7 - w, y + d * 0.7}};
        // Each entry is the top left corner of the name's box, so the places to the left subtract
        // the width and those above subtract the height. The factor 0.7 keeps the four diagonal
        // places about as far from the dot as the others, since 0.7 squared twice is 0.98. The
        // first place that fits wins, so the order of the list is the order of preference.
        for (const Point& corner : corners) {
            const Box box = labelBox(corner.x, corner.y, width, label.root);
            // The name must lie within the drawing and hit nothing. The box is stored in the label
            // only; the caller has to add it to the obstacles so that later names avoid it.
            if (area.contains(box) && !obstacles.hit(box)) {
                label.box = box;
                label.leader = false;
                return true;
            }
        }
    }
    return false;
}

} // namespace

// Take a box from 0 to 10 in both directions and a segment from (-5, 5) to (15, 5). The left edge
// gives t = -5 / -20 = 0.25 and the right edge t = 15 / 20 = 0.75; the horizontal segment is
// parallel to the other two edges. The middle of the part between them is at x = 5, y = 5,
// strictly inside, so the result is true.
bool segmentCrosses(Point a, Point b, const Box& box) {
    // Liang-Barsky clipping of the segment to the box; it crosses the interior when the clipped
    // part has its middle strictly inside.
    double t0 = 0, t1 = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - box.left, box.right - a.x, a.y - box.top, box.bottom - a.y};
    for (int i = 0; i < 4; ++i) {
        // The segment is parallel to this edge, so there is nothing to divide by: it either lies
        // wholly on the outer side, where q is negative, or the edge does not limit it.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p means that the segment enters through this edge, which can only raise the
        // start t0; a positive one means that it leaves, which can only lower the end t1.
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        // It would leave the box before it has entered, so it passes by.
        if (t0 > t1)
            return false;
    }
    const double mx = a.x + dx * (t0 + t1) / 2, my = a.y + dy * (t0 + t1) / 2;
    // The strict comparisons rule out mere contact: a segment that runs along the top edge has its
    // middle at box.top and gives false, as does one that touches a single corner.
    return mx > box.left && mx < box.right && my > box.top && my < box.bottom;
}

// An estimate without a font at hand: the advances are added up in 1/2048 em and scaled to the
// size at the end. Kerning is not considered.
double textWidth(std::string_view text, double size, bool bold) {
    double units = 0;
    for (const char c : text) {
        // char may be signed, and then bytes above 127 would be negative; the conversion makes the
        // range test and the table index right for them.
        const auto byte = static_cast<unsigned char>(c);
        // Text is read as UTF-8. A two-byte letter such as "é" adds 2048 for its first byte and
        // nothing for the second, whose top bits are 10. Control characters also count as one em.
        if (byte >= 32 && byte <= 126)
            units += kAdvance[byte - 32];
        else if ((byte & 0xC0) != 0x80) // the first byte of any other character: one em
            units += 2048;
    }
    return units / 2048 * size * (bold ? kBoldFactor : 1);
}

// frames must hold one world frame per link, in the order of tree.links. Each view is first laid
// out in its own drawing coordinates, then its size is known and everything is shifted into the
// canvas, panel after panel from the left.
SvgLayout layoutSvg(const JointTree& tree, const std::vector<Frame>& frames) {
    SvgLayout layout;
    const std::size_t count = tree.links.size();
    // Every point: the links' origins, then the frames'.
    std::vector<Vec3> world(count);
    // The first count entries of world belong to the links and the markers' frames are appended
    // behind them, so entry count + f is the point of layout.frames[f]. The split into points and
    // framePoints below relies on this.
    for (std::size_t i = 0; i < count; ++i) {
        world[i] = frames[i].t;
        for (std::size_t m = 0; m < tree.links[i].frames.size(); ++m) {
            layout.frames.emplace_back(static_cast<int>(i), static_cast<int>(m));
            world.push_back(compose(frames[i], tree.links[i].frames[m].pose).t);
        }
    }
    const std::size_t points = world.size();
    // One name for each root and each frame, plus one for each link with a parent, which stands
    // for its joint. Above kSvgMaxLabels no name is placed at all, which also spares the search
    // for places.
    int names = static_cast<int>(tree.trees.size() + layout.frames.size());
    for (const ExportLink& link : tree.links)
        names += link.parent >= 0;
    layout.labelled = names <= kSvgMaxLabels;

    // The extent of the points that can be drawn, as half extents so that nothing overflows
    // however large the coordinates are.
    std::vector<char> finite(points);
    Vec3 low{0, 0, 0}, high{0, 0, 0};
    // Until a first finite point is found, low and high hold zeros that mean nothing. That point
    // replaces them instead of being compared with them; otherwise a mechanism between x = 5 and x
    // = 7 would get an extent from 0 to 7.
    bool any = false;
    for (std::size_t i = 0; i < points; ++i) {
        const Vec3& t = world[i];
        finite[i] = std::isfinite(t[0]) && std::isfinite(t[1]) && std::isfinite(t[2]);
        if (!finite[i]) {
            // The point is counted but keeps its entry, so that the indexes of links and frames
            // still match.
            ++layout.notDrawn;
            continue;
        }
        for (int a = 0; a < 3; ++a) {
            low[a] = any ? std::min(low[a], t[a]) : t[a];
            high[a] = any ? std::max(high[a], t[a]) : t[a];
        }
        any = true;
    }
    // Each bound is halved before the subtraction: for -1.5e308 and 1.5e308 the difference would
    // be infinite, while the half extent 1.5e308 is still a double.
    Vec3 half;
    double largest = 0;
    for (int a = 0; a < 3; ++a) {
        half[a] = high[a] / 2 - low[a] / 2;
        largest = std::max(largest, half[a]);
    }
    // The largest extent becomes between 320 and 800 pixels, more for more names.
    const double target = std::clamp(200.0 + 16.0 * (layout.labelled ? names : 0), 320.0, 800.0);
    // Pixels per half metre: multiplied with half extents, it never overflows.
    double twice = largest > 0 ? target / largest : 2;
    // A tiny extent can make the division overflow, as 320 / 1e-310 does. The drawing then falls
    // back to the value used for a mechanism whose points all coincide.
    if (!std::isfinite(twice))
        twice = 2;
    // twice applies to half metres, so the scale per metre is half of it. A mechanism 2 m wide has
    // a half extent of 1; with a target of 320 pixels, twice is 320 and the scale 160 pixels per
    // metre.
    layout.scale = twice / 2;

    std::vector<double> widths;
    double widest = 0;
    if (layout.labelled) {
        // Indexed by link. A root keeps the width 0 here, since its own name is measured
        // separately and in bold.
        widths.resize(count, 0);
        for (std::size_t i = 0; i < count; ++i) {
            const ExportLink& link = tree.links[i];
            if (link.parent >= 0)
                widths[i] = textWidth(validXmlText(link.jointName), kSvgFontSize, false);
            widest = std::max(widest, widths[i]);
        }
        for (const ExportTree& root : tree.trees)
            widest = std::max(widest, textWidth(validXmlText(root.name), kSvgFontSize, true));
        for (const auto& [link, m] : layout.frames)
            widest = std::max(widest, textWidth(validXmlText(tree.links[link].frames[m].name),
                                                kSvgFontSize, false));
    }
    // The room at the sides follows the longest name up to a limit: a width of 60 gives 72 pixels,
    // a width of 150 gives 110. Names that do not fit into it go to a column. Without names 12
    // pixels are enough.
    const double roomX = layout.labelled ? std::min(widest + 12, kRoomXMax) : 12;
    const double roomY = layout.labelled ? kRoomY : 12;

    // panelLeft is where the next panel begins and grows with each view; panelHeight ends up as
    // the height of the tallest one.
    double panelLeft = 0, panelHeight = 0;
    for (int v = 0; v < 3; ++v) {
        SvgView& view = layout.views[v];
        view.id = kViews[v].id;
        view.title = kViews[v].title;
        view.right = kViews[v].right;
        view.up = kViews[v].up;
        const int r = view.right, u = view.up;
        // Points relative to the top left of the drawing.
        std::vector<Point> all(points);
        // The vertical coordinate is measured down from the highest point because y grows
        // downwards in SVG. Here too the values are halved first, to match twice: with low 0,
        // twice 320 and a value of 0.5, the point lies 0.25 * 320 = 80 pixels right of the room at
        // the side. Points that are not finite become NaN and keep their index.
        for (std::size_t i = 0; i < points; ++i) {
            const Vec3& t = world[i];
            if (!finite[i])
                all[i] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::quiet_NaN()};
            else
                all[i] = {roomX + (t[r] / 2 - low[r] / 2) * twice,
                          roomY + (high[u] / 2 - t[u] / 2) * twice};
        }
        view.points.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count));
        view.framePoints.assign(all.begin() + static_cast<std::ptrdiff_t>(count), all.end());
        // The drawing holds the points and the roots' axes, with room around for names.
        Box drawing{0, 0, roomX * 2 + half[r] * twice, roomY * 2 + half[u] * twice};
        view.rootAxes.resize(tree.trees.size());
        for (std::size_t k = 0; k < tree.trees.size(); ++k) {
            const int first = tree.trees[k].first;
            const Point origin = view.points[first];
            for (int a = 0; a < 3; ++a) {
                Vec3 unit{0, 0, 0};
                unit[a] = 1;
                // The axis is turned by the root's frame and then projected by taking two of its
                // coordinates. An axis that points along the line of sight shrinks to a point: in
                // the front view of an unrotated root, y ends at the origin itself.
                const Vec3 d = rotate(frames[first], unit);
                // The axes have a fixed length in pixels, whatever the scale, so they stay visible
                // on mechanisms of any size.
                view.rootAxes[k][a] = {origin.x + d[r] * kSvgAxisLength,
                                       origin.y - d[u] * kSvgAxisLength};
                // The ends may lie outside the room around the points, so the drawing grows to
                // hold them with 4 pixels to spare. Its left or top can become negative here; the
                // shift at the end of the loop makes up for that.
                if (origin.drawn() && view.rootAxes[k][a].drawn()) {
                    const Point& end = view.rootAxes[k][a];
                    drawing.left = std::min(drawing.left, end.x - 4);
                    drawing.right = std::max(drawing.right, end.x + 4);
                    drawing.top = std::min(drawing.top, end.y - 4);
                    drawing.bottom = std::max(drawing.bottom, end.y + 4);
                }
            }
        }

        // The names: roots first, then joints in tree order, then frames; next to their dots
        // where there is room, else in a column.
        std::vector<SvgLabel>& labels = view.labels;
        // Runs parallel to labels: each label added below must push its width too.
        std::vector<double> labelWidths;
        if (layout.labelled) {
            Obstacles obstacles;
            for (std::size_t i = 0; i < count; ++i) {
                const ExportLink& link = tree.links[i];
                const Point& p = view.points[i];
                if (!p.drawn())
                    continue;
                // A root is left out here because it is drawn as a larger square, which gets its
                // own box below.
                if (link.parent >= 0) {
                    obstacles.boxes.push_back(around(p, kSvgDotRadius + kClearance));
                    if (view.points[link.parent].drawn())
                        obstacles.segments.push_back({view.points[link.parent], p});
                }
            }
            // Besides the square, the three axis lines are obstacles, so that no name placed near
            // a dot is written across them.
            for (std::size_t k = 0; k < tree.trees.size(); ++k) {
                const Point& p = view.points[tree.trees[k].first];
                if (!p.drawn())
                    continue;
                obstacles.boxes.push_back(around(p, kSvgRootHalf + kClearance));
                for (const Point& end : view.rootAxes[k])
                    obstacles.segments.push_back({p, end});
            }
            for (const Point& p : view.framePoints)
                if (p.drawn())
                    obstacles.boxes.push_back(around(p, kSvgFrameHalf + kClearance));
            // Roots must come first and in the order of tree.trees, because writeSvg takes their
            // names from the front of the list one after another. Being first, they also get the
            // first choice of places. A root that cannot be drawn gets no label.
            for (const ExportTree& root : tree.trees)
                if (view.points[root.first].drawn()) {
                    SvgLabel& label = labels.emplace_back();
                    label.link = root.first;
                    label.root = true;
                    label.text = root.name;
                    label.dot = view.points[root.first];
                    labelWidths.push_back(textWidth(validXmlText(root.name), kSvgFontSize, true));
                }
            for (std::size_t i = 0; i < count; ++i)
                if (tree.links[i].parent >= 0 && view.points[i].drawn()) {
                    SvgLabel& label = labels.emplace_back();
                    label.link = static_cast<int>(i);
                    label.text = tree.links[i].jointName;
                    label.dot = view.points[i];
                    labelWidths.push_back(widths[i]);
                }
            for (std::size_t f = 0; f < layout.frames.size(); ++f)
                if (view.framePoints[f].drawn()) {
                    const auto [link, m] = layout.frames[f];
                    SvgLabel& label = labels.emplace_back();
                    label.link = link;
                    // The index into layout.frames, not the marker's index within its link; link
                    // holds the owner.
                    label.frame = static_cast<int>(f);
                    label.text = tree.links[link].frames[m].name;
                    label.dot = view.framePoints[f];
                    labelWidths.push_back(textWidth(validXmlText(label.text), kSvgFontSize, false));
                }
            std::vector<char> outside(labels.size(), 0);
            // A name that finds a place becomes an obstacle for those after it. One that finds
            // none is only marked, and gets its place in a column below.
            for (std::size_t l = 0; l < labels.size(); ++l) {
                if (placeNear(labels[l], labelWidths[l], drawing, obstacles))
                    obstacles.labels.push_back(labels[l].box);
                else
                    outside[l] = 1;
            }
            // Columns, left and right of the drawing, by the side of each dot. A leader that
            // crosses a name placed next to its dot sends that name into a column too, until no
            // leader crosses any.
            const double middle = (drawing.left + drawing.right) / 2;
            // Both columns are stacked anew in each pass, since one more name shifts those below
            // it. The loop ends because a further pass happens only after at least one more name
            // has been marked as outside, and a mark is not taken back.
            for (bool settled = false; !settled;) {
                settled = true;
                for (int side = 0; side < 2; ++side) {
                    std::vector<std::size_t> column;
                    // A dot left of the middle belongs to the left column, one exactly on the
                    // middle or beyond it to the right one.
                    for (std::size_t l = 0; l < labels.size(); ++l)
                        if (outside[l] && ((labels[l].dot.x < middle) == (side == 0)))
                            column.push_back(l);
                    // Ordering by the height of the dots keeps the leaders from crossing each
                    // other needlessly. The stable sort leaves names of dots at equal height in
                    // their former order, so the result does not vary.
                    std::stable_sort(column.begin(), column.end(),
                                     [&](std::size_t a, std::size_t b) {
                                         return labels[a].dot.y < labels[b].dot.y;
                                     });
                    double next = drawing.top;
                    for (std::size_t l : column) {
                        SvgLabel& label = labels[l];
                        const double w = labelWidths[l];
                        const double h = labelBox(0, 0, w, label.root).height();
                        // A name is centred on the height of its dot unless the one above reaches
                        // too far down. With names 12 pixels high and dots at 50 and 55, the first
                        // spans 44 to 56; the second would start at 49 but is pushed to 58, after
                        // the gap of 2.
                        const double top = std::max(next, label.dot.y - h / 2);
                        const double left =
                            side == 0 ? drawing.left - kColumnGap - w : drawing.right + kColumnGap;
                        label.box = labelBox(left, top, w, label.root);
                        label.leader = true;
                        // The leader stops 2 pixels short of the name, at half its height, on the
                        // side that faces the drawing.
                        label.leaderEnd = {side == 0 ? label.box.right + 2 : label.box.left - 2,
                                           top + h / 2};
                        next = label.box.bottom + kStackGap;
                    }
                }
                // Only names next to their dots are tested here. One that is crossed loses its
                // place and is given a new box when the columns are stacked again.
                for (std::size_t l = 0; l < labels.size(); ++l) {
                    if (outside[l])
                        continue;
                    for (std::size_t m = 0; m < labels.size(); ++m)
                        if (outside[m] &&
                            segmentCrosses(labels[m].dot, labels[m].leaderEnd, labels[l].box)) {
                            outside[l] = 1;
                            settled = false;
                            break;
                        }
                }
            }
        }

        // The panel: the left column, the drawing, the right column.
        double leftColumn = 0, rightColumn = 0, top = drawing.top, bottom = drawing.bottom;
        // Each column's width is measured from the edge of the drawing, so it includes the gap. A
        // long column may also reach below the drawing, which is why top and bottom are widened by
        // the names as well.
        for (const SvgLabel& label : labels) {
            if (label.leader) {
                if (label.box.right <= drawing.left)
                    leftColumn = std::max(leftColumn, drawing.left - label.box.left);
                else
                    rightColumn = std::max(rightColumn, label.box.right - drawing.right);
            }
            top = std::min(top, label.box.top);
            bottom = std::max(bottom, label.box.bottom);
        }
        const double inner = leftColumn + drawing.width() + rightColumn;
        const double titleWidth = textWidth(view.title, kSvgFontSize, false) + 20;
        // The panel is at least as wide as its title. When the title decides, the content is
        // centred by the half difference in dx.
        const double width = std::max(inner + 8, titleWidth);
        // Everything moves by (dx, dy) from drawing coordinates into the canvas.
        const double dx = panelLeft + (width - inner) / 2 + leftColumn - drawing.left;
        // The highest item of the view comes to lie right below the title, at 28 + 24 = 52 pixels
        // from the top of the canvas.
        const double dy = kCanvasTitle + kViewTitle - top;
        // Points that are not drawn stay NaN under the addition, so they need no test here.
        auto move = [&](Point& p) {
            p.x += dx;
            p.y += dy;
        };
        auto moveBox = [&](Box& b) {
            b.left += dx;
            b.right += dx;
            b.top += dy;
            b.bottom += dy;
        };
        for (Point& p : view.points)
            move(p);
        for (Point& p : view.framePoints)
            move(p);
        for (auto& axes : view.rootAxes)
            for (Point& p : axes)
                move(p);
        // The text position is taken from the box after the move: its left edge, and the baseline
        // below its top. Doing this earlier would leave x and y in drawing coordinates.
        for (SvgLabel& label : labels) {
            move(label.dot);
            move(label.leaderEnd);
            moveBox(label.box);
            label.x = label.box.left;
            label.y = label.box.top + ascent(label.root);
        }
        moveBox(drawing);
        view.drawing = drawing;
        // The bottom stays 0 for now, because all panels get the height of the tallest, which is
        // known only after the third view.
        view.panel = {panelLeft, kCanvasTitle, panelLeft + width, 0};
        panelHeight = std::max(panelHeight, kViewTitle + (bottom - top) + 6);
        panelLeft += width;
    }
    for (SvgView& view : layout.views)
        view.panel.bottom = kCanvasTitle + panelHeight;
    // The canvas also has to hold the mechanism's name, which starts at x = 8, with 8 pixels left
    // free behind it.
    layout.width =
        std::max(panelLeft, textWidth(validXmlText(tree.name), kSvgTitleSize, false) + 16);
    layout.height = kCanvasTitle + panelHeight;
    return layout;
}

// All positions come from layoutSvg; here they are only written out. SVG paints in document order,
// so the order of the groups decides what covers what: links, joint dots, frames, roots, then
// leaders and names.
void writeSvg(std::ostream& out, const JointTree& tree, const ExportSettings& settings,
              std::vector<std::string>& warnings) {
    const std::vector<Frame> frames = worldFrames(tree);
    const SvgLayout layout = layoutSvg(tree, frames);
    int joints = 0;
    for (const ExportLink& link : tree.links)
        joints += link.parent >= 0;

    XmlWriter xml(out, settings.compact);
    xml.line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    xml.open("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + px(layout.width) +
             "\" height=\"" + px(layout.height) + "\" viewBox=\"0 0 " + px(layout.width) + " " +
             px(layout.height) +
             "\" font-family=\"DejaVu Sans, Verdana, sans-serif\" font-size=\"" +
             number(kSvgFontSize) + "\">");
    xml.comment("Written by telmur-import from " + settings.source + ": the mechanism " +
                quoted(tree.name) + " at zero, " + std::to_string(tree.trees.size()) +
                " hierarchies, " + std::to_string(joints) + " joints, " +
                shortNumber(layout.scale) + " pixels per metre.");
    for (const Problem& lost : tree.lost)
        xml.comment(describe(lost));
    if (!layout.labelled) {
        const std::string sentence =
            "more than " + std::to_string(kSvgMaxLabels) +
            " joints, roots and frames: they are drawn without their names";
        xml.comment(sentence);
        warnings.push_back(sentence);
    }
    // The layout counts such a point once, not once for each view, so the number is that of links
    // and frames.
    if (layout.notDrawn > 0) {
        const std::string sentence = std::to_string(layout.notDrawn) +
                                     " links or frames lie at coordinates that are not finite "
                                     "numbers: they are not drawn";
        xml.comment(sentence);
        warnings.push_back(sentence);
    }
    // SVG has no background of its own; without this rectangle the drawing would be transparent.
    xml.line("<rect width=\"100%\" height=\"100%\" fill=\"white\"/>");
    xml.line("<text x=\"8\" y=\"19\" font-size=\"" + number(kSvgTitleSize) + "\">" +
             escaped(tree.name) + "</text>");

    // Indexed by axis, in the order x, y, z of rootAxes.
    static const char* const colours[] = {"#e02020", "#20a020", "#2040e0"};
    for (const SvgView& view : layout.views) {
        xml.open("<g id=\"" + std::string(view.id) + "\">");
        // The border is drawn 2 pixels inside the panel on the left and right, which leaves a gap
        // of 4 between the borders of neighbouring views.
        xml.line("<rect class=\"view\" x=\"" + px(view.panel.left + 2) + "\" y=\"" +
                 px(view.panel.top) + "\" width=\"" + px(view.panel.width() - 4) + "\" height=\"" +
                 px(view.panel.height() - 2) + "\" fill=\"none\" stroke=\"#bbbbbb\"/>");
        xml.line("<text x=\"" + px(view.panel.left + 10) + "\" y=\"" + px(view.panel.top + 16) +
                 "\" fill=\"#606060\">" + view.title + "</text>");
        // Links first, so that the dots lie on top of them.
        xml.open("<g class=\"links\" stroke=\"#444444\" stroke-width=\"2\">");
        for (std::size_t i = 0; i < tree.links.size(); ++i) {
            const ExportLink& link = tree.links[i];
            if (link.parent < 0)
                continue;
            const Point& a = view.points[link.parent];
            const Point& b = view.points[i];
            // The line needs both ends, so a link is also left without one when only its parent
            // cannot be drawn.
            if (a.drawn() && b.drawn())
                xml.line("<line x1=\"" + px(a.x) + "\" y1=\"" + px(a.y) + "\" x2=\"" + px(b.x) +
                         "\" y2=\"" + px(b.y) + "\"/>");
        }
        xml.close("</g>");
        xml.open("<g class=\"joints\" fill=\"#d04010\">");
        // Roots are skipped because their points are marked by squares further down.
        for (std::size_t i = 0; i < tree.links.size(); ++i)
            if (tree.links[i].parent >= 0 && view.points[i].drawn())
                xml.line("<circle cx=\"" + px(view.points[i].x) + "\" cy=\"" +
                         px(view.points[i].y) + "\" r=\"" + number(kSvgDotRadius) + "\"/>");
        xml.close("</g>");
        // Frames (markers no joint uses) as hollow diamonds.
        if (!layout.frames.empty()) {
            xml.open("<g class=\"frames\" fill=\"white\" stroke=\"#2f5fb0\" stroke-width=\"1.5\">");
            // The path starts at the top corner and goes by relative steps to the right, bottom
            // and left corners; z closes it back to the top.
            for (const Point& p : view.framePoints)
                if (p.drawn())
                    xml.line("<path d=\"M" + px(p.x) + " " + px(p.y - kSvgFrameHalf) + "l" +
                             number(kSvgFrameHalf) + " " + number(kSvgFrameHalf) + " " +
                             number(-kSvgFrameHalf) + " " + number(kSvgFrameHalf) + " " +
                             number(-kSvgFrameHalf) + " " + number(-kSvgFrameHalf) + "z\"/>");
            xml.close("</g>");
        }
        // Root frames: the three axes, the square and the root's name.
        const SvgLabel* rootLabel = view.labels.data();
        for (std::size_t k = 0; k < tree.trees.size(); ++k) {
            const ExportTree& root = tree.trees[k];
            const Point& p = view.points[root.first];
            // layoutSvg skips the same roots when it adds labels, so leaving one out here without
            // moving rootLabel keeps the two in step.
            if (!p.drawn())
                continue;
            xml.open("<g class=\"root\">");
            for (int a = 0; a < 3; ++a) {
                const Point& end = view.rootAxes[k][a];
                xml.line("<line x1=\"" + px(p.x) + "\" y1=\"" + px(p.y) + "\" x2=\"" + px(end.x) +
                         "\" y2=\"" + px(end.y) + "\" stroke=\"" + colours[a] +
                         "\" stroke-width=\"2\"/>");
            }
            // Written after the axes, so that the square covers the spot where they meet.
            xml.line("<rect x=\"" + px(p.x - kSvgRootHalf) + "\" y=\"" + px(p.y - kSvgRootHalf) +
                     "\" width=\"" + number(2 * kSvgRootHalf) + "\" height=\"" +
                     number(2 * kSvgRootHalf) + "\" fill=\"black\"/>");
            if (layout.labelled) {
                // The labels begin with those of the drawn roots in tree order, so the next one
                // belongs to this root. Without names the list is empty, and the pointer must not
                // be read.
                const SvgLabel& label = *rootLabel++;
                if (label.leader)
                    xml.line("<path class=\"leader\" d=\"M" + px(label.dot.x) + " " +
                             px(label.dot.y) + "L" + px(label.leaderEnd.x) + " " +
                             px(label.leaderEnd.y) +
                             "\" stroke=\"#909090\" stroke-width=\"0.75\" fill=\"none\"/>");
                xml.line("<text x=\"" + px(label.x) + "\" y=\"" + px(label.y) +
                         "\" font-weight=\"bold\">" + escaped(label.text) + "</text>");
            }
            xml.close("</g>");
        }
        if (layout.labelled) {
            xml.open(
                "<g class=\"leaders\" stroke=\"#909090\" stroke-width=\"0.75\" fill=\"none\">");
            // The leaders of the roots have already been written with their roots. The rest come
            // before the names, so that text lies on top of lines.
            for (const SvgLabel& label : view.labels)
                if (!label.root && label.leader)
                    xml.line("<path d=\"M" + px(label.dot.x) + " " + px(label.dot.y) + "L" +
                             px(label.leaderEnd.x) + " " + px(label.leaderEnd.y) + "\"/>");
            xml.close("</g>");
            xml.open("<g class=\"labels\" fill=\"#202020\">");
            // What is neither a root nor a frame is the name of a joint.
            for (const SvgLabel& label : view.labels)
                if (!label.root && label.frame < 0)
                    xml.line("<text x=\"" + px(label.x) + "\" y=\"" + px(label.y) + "\">" +
                             escaped(label.text) + "</text>");
            xml.close("</g>");
            // Frame names get a group of their own because their colour is set on the group, to
            // match the diamonds.
            if (!layout.frames.empty()) {
                xml.open("<g class=\"frame-labels\" fill=\"#2f5fb0\">");
                for (const SvgLabel& label : view.labels)
                    if (label.frame >= 0)
                        xml.line("<text x=\"" + px(label.x) + "\" y=\"" + px(label.y) + "\">" +
                                 escaped(label.text) + "</text>");
                xml.close("</g>");
            }
        }
        xml.close("</g>");
    }
    xml.close("</svg>");
}

} // namespace telmur_export
