// SVG: every hierarchy in its zero pose, drawn in three orthographic views side by side (front:
// x right, z up; side: y right, z up; top: x right, y up) at one common scale. Joints are dots
// with their names, links are lines from joint to joint, and each root frame is marked by its
// axes (x red, y green, z blue) and its name.
#include "Writers.h"

#include "Text.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace telmur_export {

namespace {

constexpr double kPanel = 360;  // size of one view, in pixels
constexpr double kMargin = 40;  // inside a view, around the drawing
constexpr double kTitle = 28;   // above the views
constexpr double kAxis = 24;    // length of a root frame's axes, in pixels
constexpr int kMaxLabels = 400; // more joints than this are drawn without names

struct View {
    const char* id;
    const char* title;
    int right; // world axis drawn to the right
    int up;    // world axis drawn upwards
};

constexpr View kViews[] = {
    {"front", "front (x right, z up)", 0, 2},
    {"side", "side (y right, z up)", 1, 2},
    {"top", "top (x right, y up)", 0, 1},
};

// A pixel coordinate, to a hundredth.
std::string px(double value) {
    return number(std::round(value * 100) / 100);
}

} // namespace

void writeSvg(std::ostream& out, const JointTree& tree, const ExportSettings& settings,
              std::vector<std::string>& warnings) {
    const std::vector<Frame> frames = worldFrames(tree);
    // One scale for the three views: the largest extent of the joints along any axis fills a
    // view.
    Vec3 low{0, 0, 0}, high{0, 0, 0};
    for (std::size_t i = 0; i < frames.size(); ++i)
        for (int a = 0; a < 3; ++a) {
            low[a] = i == 0 ? frames[i].t[a] : std::min(low[a], frames[i].t[a]);
            high[a] = i == 0 ? frames[i].t[a] : std::max(high[a], frames[i].t[a]);
        }
    double extent = 0;
    for (int a = 0; a < 3; ++a)
        extent = std::max(extent, high[a] - low[a]);
    const double scale = extent > 0 && std::isfinite(extent) ? (kPanel - 2 * kMargin) / extent : 1;
    Vec3 centre;
    for (int a = 0; a < 3; ++a)
        centre[a] = (low[a] + high[a]) / 2;

    int joints = 0;
    for (const ExportLink& link : tree.links)
        joints += link.parent >= 0;
    const bool labels = joints <= kMaxLabels;

    XmlWriter xml(out, settings.compact);
    const double width = 3 * kPanel, height = kPanel + kTitle;
    xml.line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    xml.open("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(width) + "\" height=\"" +
             number(height) + "\" viewBox=\"0 0 " + numbers({width, height}) +
             "\" font-family=\"sans-serif\" font-size=\"11\">");
    xml.comment("Written by telmur-import from " + settings.source + ": the mechanism " +
                quoted(tree.name) + " at zero, " + std::to_string(tree.trees.size()) +
                " hierarchies, " + std::to_string(joints) + " joints.");
    for (const std::string& lost : tree.lost)
        xml.comment(lost);
    if (!labels) {
        const std::string sentence = "more than " + std::to_string(kMaxLabels) +
                                     " joints: the joints are drawn without their names";
        xml.comment(sentence);
        warnings.push_back(sentence);
    }
    xml.line("<rect width=\"100%\" height=\"100%\" fill=\"white\"/>");
    xml.line("<text x=\"8\" y=\"18\" font-size=\"14\">" + escaped(tree.name) + "</text>");

    for (int v = 0; v < 3; ++v) {
        const View& view = kViews[v];
        const double left = v * kPanel;
        auto x = [&](const Vec3& p) {
            return left + kPanel / 2 + (p[view.right] - centre[view.right]) * scale;
        };
        auto y = [&](const Vec3& p) {
            return kTitle + kPanel / 2 - (p[view.up] - centre[view.up]) * scale;
        };
        xml.open("<g id=\"" + std::string(view.id) + "\">");
        xml.line("<rect class=\"view\" x=\"" + px(left + 4) + "\" y=\"" + number(kTitle) +
                 "\" width=\"" + number(kPanel - 8) + "\" height=\"" + number(kPanel - 4) +
                 "\" fill=\"none\" stroke=\"#bbbbbb\"/>");
        xml.line("<text x=\"" + px(left + 10) + "\" y=\"" + number(kTitle + 16) + "\">" +
                 view.title + "</text>");
        // Links first, so that the dots lie on top of them.
        xml.open("<g class=\"links\" stroke=\"#444444\" stroke-width=\"2\">");
        for (std::size_t i = 0; i < tree.links.size(); ++i) {
            const ExportLink& link = tree.links[i];
            if (link.parent < 0)
                continue;
            const Vec3& a = frames[link.parent].t;
            const Vec3& b = frames[i].t;
            xml.line("<line x1=\"" + px(x(a)) + "\" y1=\"" + px(y(a)) + "\" x2=\"" + px(x(b)) +
                     "\" y2=\"" + px(y(b)) + "\"/>");
        }
        xml.close("</g>");
        xml.open("<g class=\"joints\" fill=\"#d04010\">");
        for (std::size_t i = 0; i < tree.links.size(); ++i) {
            const ExportLink& link = tree.links[i];
            if (link.parent < 0)
                continue;
            const Vec3& p = frames[i].t;
            xml.line("<circle cx=\"" + px(x(p)) + "\" cy=\"" + px(y(p)) + "\" r=\"4\"/>");
        }
        xml.close("</g>");
        if (labels) {
            xml.open("<g class=\"labels\" fill=\"#202020\">");
            // Joints that meet in a view (an axis seen end on) get their names one above the
            // other: labels are counted per cell of 8 pixels.
            std::unordered_map<long long, int> labelsAt;
            for (std::size_t i = 0; i < tree.links.size(); ++i) {
                const ExportLink& link = tree.links[i];
                if (link.parent < 0)
                    continue;
                const Vec3& p = frames[i].t;
                const long long cell =
                    static_cast<long long>(std::lround(x(p) / 8)) * 1000003 + std::lround(y(p) / 8);
                const int below = labelsAt[cell]++;
                xml.line("<text x=\"" + px(x(p) + 6) + "\" y=\"" + px(y(p) - 6 - 12 * below) +
                         "\">" + escaped(link.jointName) + "</text>");
            }
            xml.close("</g>");
        }
        // Root frames: the three axes and the root's name.
        static const char* const colours[] = {"#e02020", "#20a020", "#2040e0"};
        for (const ExportTree& exportTree : tree.trees) {
            const Frame& root = frames[exportTree.first];
            xml.open("<g class=\"root\">");
            for (int a = 0; a < 3; ++a) {
                Vec3 unit{0, 0, 0};
                unit[a] = 1;
                const Vec3 d = rotate(root, unit);
                const double dx = d[view.right] * kAxis, dy = -d[view.up] * kAxis;
                xml.line("<line x1=\"" + px(x(root.t)) + "\" y1=\"" + px(y(root.t)) + "\" x2=\"" +
                         px(x(root.t) + dx) + "\" y2=\"" + px(y(root.t) + dy) + "\" stroke=\"" +
                         colours[a] + "\" stroke-width=\"2\"/>");
            }
            xml.line("<rect x=\"" + px(x(root.t) - 4) + "\" y=\"" + px(y(root.t) - 4) +
                     "\" width=\"8\" height=\"8\" fill=\"black\"/>");
            xml.line("<text x=\"" + px(x(root.t) + 6) + "\" y=\"" + px(y(root.t) + 14) +
                     "\" font-weight=\"bold\">" + escaped(exportTree.name) + "</text>");
            xml.close("</g>");
        }
        xml.close("</g>");
    }
    xml.close("</svg>");
}

} // namespace telmur_export
