// The SVG drawing: which world coordinates each view draws, at one scale; a canvas sized to the
// mechanism (and rendered at that size by rsvg-convert); names that overlap nothing and stay in
// their panel on the humanoids of the corpus; coordinates far beyond any robot.
#include "Robotics.h"
#include "SvgLayout.h"
#include "Text.h"

#include "support/Commands.h"

#include <gtest/gtest.h>
#include <png.h>
#include <pugixml.hpp>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

using telmur_export::Box;
using telmur_export::Point;
using telmur_test::ExportedDocument;
using telmur_test::TempFile;

// A fixed root and a chain of revolute joints, joint i at the translation offsets[i] from the
// one before (the root at the first offset).
std::string chainDocument(const std::vector<std::array<double, 3>>& offsets) {
    std::ostringstream body;
    body << "<DocumentHeader id=\"h\" traverseRootRefs=\"#v\"/>\n"
            "<Constraint id=\"rev\" type=\"joint\"><JointData type=\"revolute\"/></Constraint>\n"
            "<Constraint id=\"fix\" type=\"joint\"><JointData type=\"fixed\"/></Constraint>\n"
            "<MechanismRevisionView id=\"v\" name=\"Chain\" gdeInstanceRefs=\"#f";
    for (std::size_t i = 1; i < offsets.size(); ++i)
        body << " #j" << i;
    body << "\">\n";
    body.precision(17);
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        body << "<MechanismOccurrence id=\"c" << i << "\" name=\"L" << i << "\"><Marker id=\"a" << i
             << "\"";
        if (i == 0)
            body << "><Transform type=\"translate\">" << -offsets[0][0] << " " << -offsets[0][1]
                 << " " << -offsets[0][2] << "</Transform></Marker>";
        else
            body << "/>";
        if (i + 1 < offsets.size())
            body << "<Marker id=\"b" << i << "\"><Transform type=\"translate\">"
                 << offsets[i + 1][0] << " " << offsets[i + 1][1] << " " << offsets[i + 1][2]
                 << "</Transform></Marker>";
        body << "</MechanismOccurrence>\n";
    }
    body << "</MechanismRevisionView>\n<ConstraintInstance id=\"f\" instancedRef=\"#fix\">"
            "<ConstraintTargetRef targetRef=\"#a0\"/></ConstraintInstance>\n";
    for (std::size_t i = 1; i < offsets.size(); ++i)
        body << "<ConstraintInstance id=\"j" << i << "\" name=\"Joint " << i
             << "\" instancedRef=\"#rev\"><ConstraintTargetRef targetRef=\"#b" << i - 1
             << "\"/><ConstraintTargetRef targetRef=\"#a" << i << "\"/></ConstraintInstance>\n";
    return telmur_test::document(body.str());
}

double attribute(const pugi::xml_node& node, const char* name) {
    return node.attribute(name).as_double();
}

// The dots of each view, in document order, as the SVG text gives them.
std::map<std::string, std::vector<Point>> dotsOf(const pugi::xml_document& svg) {
    std::map<std::string, std::vector<Point>> dots;
    for (const pugi::xml_node& view : svg.child("svg").children("g"))
        for (const pugi::xml_node& circle : view.find_child_by_attribute("g", "class", "joints"))
            dots[view.attribute("id").value()].push_back(
                {attribute(circle, "cx"), attribute(circle, "cy")});
    return dots;
}

// The width and height of a PNG, from its header.
std::pair<unsigned, unsigned> pngSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    auto word = [&](int at) {
        return unsigned(header[at]) << 24 | unsigned(header[at + 1]) << 16 |
               unsigned(header[at + 2]) << 8 | unsigned(header[at + 3]);
    };
    return {word(16), word(20)};
}

TEST(SvgDrawing, EachViewDrawsItsTwoWorldAxesAtOneScale) {
    // Joints at distinct x, y and z, so that each view's coordinates tell which axes it draws.
    const std::vector<std::array<double, 3>> offsets = {
        {0.1, -0.2, 0.3}, {0.4, 0, 0.1}, {0, 0.3, 0.2}, {-0.2, 0.1, 0.5}, {0.3, -0.4, -0.1}};
    const TempFile file(chainDocument(offsets));
    ExportedDocument exported(file.path());
    pugi::xml_document svg;
    ASSERT_TRUE(svg.load_string(exported.svg().c_str()));
    std::vector<std::array<double, 3>> world; // the joints' world positions
    std::array<double, 3> at = offsets[0];
    for (std::size_t i = 1; i < offsets.size(); ++i) {
        for (int a = 0; a < 3; ++a)
            at[a] += offsets[i][a];
        world.push_back(at);
    }
    const std::map<std::string, std::vector<Point>> dots = dotsOf(svg);
    const std::pair<const char*, std::array<int, 2>> views[] = {
        {"front", {0, 2}}, {"side", {1, 2}}, {"top", {0, 1}}};
    double scale = 0;
    for (const auto& [id, axes] : views) {
        const std::vector<Point>& drawn = dots.at(id);
        ASSERT_EQ(drawn.size(), world.size()) << id;
        // x grows with the right axis, y shrinks with the up axis, by one factor for all.
        std::size_t far = 1;
        for (std::size_t i = 1; i < world.size(); ++i)
            if (std::fabs(world[i][axes[0]] - world[0][axes[0]]) >
                std::fabs(world[far][axes[0]] - world[0][axes[0]]))
                far = i;
        const double s = (drawn[far].x - drawn[0].x) / (world[far][axes[0]] - world[0][axes[0]]);
        if (scale == 0)
            scale = s;
        EXPECT_NEAR(s, scale, 0.02) << id;
        for (std::size_t i = 0; i < world.size(); ++i) {
            EXPECT_NEAR(drawn[i].x - drawn[0].x, (world[i][axes[0]] - world[0][axes[0]]) * scale,
                        0.02)
                << id << " joint " << i;
            EXPECT_NEAR(drawn[i].y - drawn[0].y, -(world[i][axes[1]] - world[0][axes[1]]) * scale,
                        0.02)
                << id << " joint " << i;
        }
    }
    EXPECT_GT(scale, 100);
}

TEST(SvgDrawing, TheCanvasFollowsTheMechanismAndRendersAtItsSize) {
    // A tall thin mechanism and a wide flat one: 1.6 m up against 0.1 m across, and back.
    const TempFile tall(chainDocument({{0, 0, 0}, {0, 0, 0.8}, {0.05, 0.05, 0.8}}));
    const TempFile wide(chainDocument({{0, 0, 0}, {0.8, 0, 0}, {0.8, 0.05, 0.05}}));
    std::array<std::pair<double, double>, 2> sizes;
    std::array<double, 2> scales;
    for (int k = 0; k < 2; ++k) {
        ExportedDocument exported(k == 0 ? tall.path() : wide.path());
        const std::string text = exported.svg();
        pugi::xml_document svg;
        ASSERT_TRUE(svg.load_string(text.c_str()));
        const double width = attribute(svg.child("svg"), "width");
        const double height = attribute(svg.child("svg"), "height");
        sizes[k] = {width, height};
        const std::map<std::string, std::vector<Point>> dots = dotsOf(svg);
        const std::vector<Point>& front = dots.at("front");
        // The front view's dots span the mechanism's height (tall) or width (wide) at the scale;
        // the canvas holds that extent and not much more than the room the names need.
        scales[k] = k == 0 ? (front[0].y - front[1].y) / 0.8 : (front[1].x - front[0].x) / 0.8;
        const double extent = 1.6 * scales[k];
        if (k == 0) {
            EXPECT_GT(height, extent);
            EXPECT_LT(height, extent + 150);
        } else {
            EXPECT_GT(width, 2 * extent); // front and top both span x
            EXPECT_LT(height, 0.1 * scales[k] + 200);
        }
        for (const auto& [id, points] : dots)
            for (const Point& p : points)
                EXPECT_TRUE(p.x > 0 && p.x < width && p.y > 0 && p.y < height) << id;
        // rsvg-convert renders it at the canvas's size.
        const TempFile file(text, ".svg");
        const std::string png = file.path() + ".png";
        const telmur_test::CommandOutput render =
            telmur_test::runCommand("rsvg-convert -o " + png + " " + file.path() + " 2>&1");
        ASSERT_EQ(render.status, 0) << render.out;
        const auto [pngWidth, pngHeight] = pngSize(png);
        std::remove(png.c_str());
        EXPECT_EQ(pngWidth, static_cast<unsigned>(std::ceil(width)));
        EXPECT_EQ(pngHeight, static_cast<unsigned>(std::ceil(height)));
    }
    EXPECT_NEAR(scales[0], scales[1], 0.01); // one scale for the same largest extent
    EXPECT_GT(sizes[0].second, 1.5 * sizes[1].second);
}

// Every name of every view: inside its panel, over no other name, no dot, no root square, no
// link or axis line; once per joint and root; next to its dot or joined to it by a leader.
void expectLegible(const telmur_export::JointTree& tree, const std::string& what) {
    const telmur_export::SvgLayout layout =
        telmur_export::layoutSvg(tree, telmur_export::worldFrames(tree));
    ASSERT_TRUE(layout.labelled) << what;
    std::size_t names = tree.trees.size() + layout.frames.size();
    for (const telmur_export::ExportLink& link : tree.links)
        names += link.parent >= 0;
    for (const telmur_export::SvgView& view : layout.views) {
        const std::string where = what + " " + view.id;
        ASSERT_EQ(view.labels.size(), names) << where;
        std::vector<Box> dots;
        std::vector<std::pair<Point, Point>> lines;
        for (std::size_t i = 0; i < tree.links.size(); ++i) {
            const Point p = view.points[i];
            const int parent = tree.links[i].parent;
            const double half =
                parent >= 0 ? telmur_export::kSvgDotRadius : telmur_export::kSvgRootHalf;
            dots.push_back({p.x - half, p.y - half, p.x + half, p.y + half});
            if (parent >= 0)
                lines.emplace_back(view.points[parent], p);
        }
        for (const Point& p : view.framePoints) {
            const double half = telmur_export::kSvgFrameHalf;
            dots.push_back({p.x - half, p.y - half, p.x + half, p.y + half});
        }
        for (std::size_t k = 0; k < tree.trees.size(); ++k)
            for (const Point& end : view.rootAxes[k])
                lines.emplace_back(view.points[tree.trees[k].first], end);
        EXPECT_TRUE(layout.width >= view.panel.right && layout.height >= view.panel.bottom);
        for (std::size_t l = 0; l < view.labels.size(); ++l) {
            const telmur_export::SvgLabel& label = view.labels[l];
            const Box& box = label.box;
            EXPECT_TRUE(view.panel.contains(box)) << where << " " << label.text;
            EXPECT_NEAR(
                box.width(),
                telmur_export::textWidth(label.text, telmur_export::kSvgFontSize, label.root),
                1e-9);
            for (std::size_t m = 0; m < l; ++m)
                EXPECT_FALSE(box.overlaps(view.labels[m].box))
                    << where << ": " << label.text << " and " << view.labels[m].text;
            for (const Box& dot : dots)
                EXPECT_FALSE(box.overlaps(dot)) << where << ": " << label.text << " on a dot";
            for (const auto& [a, b] : lines)
                EXPECT_FALSE(telmur_export::segmentCrosses(a, b, box))
                    << where << ": " << label.text << " on a line";
            for (const telmur_export::SvgLabel& other : view.labels)
                EXPECT_FALSE(other.leader &&
                             telmur_export::segmentCrosses(other.dot, other.leaderEnd, box))
                    << where << ": " << label.text << " on the leader of " << other.text;
            const Point& dot =
                label.frame >= 0 ? view.framePoints[label.frame] : view.points[label.link];
            EXPECT_TRUE(dot.x == label.dot.x && dot.y == label.dot.y) << where << label.text;
            if (label.leader) {
                EXPECT_NEAR(
                    std::fabs(label.leaderEnd.x - (label.dot.x < box.left ? box.left : box.right)),
                    2, 1e-9);
            } else {
                // Next to its dot: within a few pixels.
                const double dx = std::max({box.left - dot.x, dot.x - box.right, 0.0});
                const double dy = std::max({box.top - dot.y, dot.y - box.bottom, 0.0});
                EXPECT_LT(std::hypot(dx, dy), 10) << where << " " << label.text;
            }
        }
    }
}

// The names alone, drawn by rsvg-convert in the drawing's font: the pixels it inks outside every
// name's box (widened by a pixel for anti-aliasing), and the number it inks at all.
std::pair<int, int> inkOutsideTheBoxes(const telmur_export::SvgLayout& layout) {
    std::ostringstream text;
    text << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << std::ceil(layout.width)
         << "\" height=\"" << std::ceil(layout.height)
         << "\" font-family=\"DejaVu Sans, Verdana, sans-serif\" font-size=\""
         << telmur_export::kSvgFontSize
         << "\"><rect width=\"100%\" height=\"100%\" fill=\"white\"/>";
    text.precision(17);
    for (const telmur_export::SvgView& view : layout.views)
        for (const telmur_export::SvgLabel& label : view.labels)
            text << "<text x=\"" << label.x << "\" y=\"" << label.y << "\""
                 << (label.root ? " font-weight=\"bold\"" : "") << ">"
                 << telmur_export::escaped(label.text) << "</text>";
    text << "</svg>";
    const TempFile svg(text.str(), ".svg");
    const std::string png = svg.path() + ".png";
    const telmur_test::CommandOutput render =
        telmur_test::runCommand("rsvg-convert -o " + png + " " + svg.path() + " 2>&1");
    EXPECT_EQ(render.status, 0) << render.out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<unsigned char> pixels;
    if (png_image_begin_read_from_file(&image, png.c_str())) {
        image.format = PNG_FORMAT_GRAY;
        pixels.resize(PNG_IMAGE_SIZE(image));
        png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    }
    std::remove(png.c_str());
    int outside = 0, inked = 0;
    for (unsigned y = 0; y < image.height; ++y)
        for (unsigned x = 0; x < image.width; ++x) {
            if (pixels[y * image.width + x] > 160)
                continue;
            ++inked;
            const Box pixel{x - 1.0, y - 1.0, x + 2.0, y + 2.0};
            bool inside = false;
            for (const telmur_export::SvgView& view : layout.views)
                for (const telmur_export::SvgLabel& label : view.labels)
                    inside = inside || pixel.overlaps(label.box);
            outside += !inside;
        }
    return {outside, inked};
}

class SvgCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(SvgCorpus, EveryNameIsLegible) {
    const TempFile document("", ".xml");
    const telmur_test::CommandOutput run = telmur_test::runCommand(
        std::string("python3 ") + TELMUR_URDF_CONVERTER + " " + TELMUR_URDF_CORPUS + "/" +
        GetParam() + ".urdf -o " + document.path() + " 2>&1");
    ASSERT_EQ(run.status, 0) << run.out;
    ExportedDocument exported(document.path());
    expectLegible(exported.tree(), GetParam());
    // The writer draws each name where the layout put it.
    const telmur_export::SvgLayout layout =
        telmur_export::layoutSvg(exported.tree(), telmur_export::worldFrames(exported.tree()));
    pugi::xml_document svg;
    ASSERT_TRUE(svg.load_string(exported.svg().c_str()));
    std::size_t checked = 0;
    for (const telmur_export::SvgView& view : layout.views) {
        const pugi::xml_node group = svg.child("svg").find_child_by_attribute("g", "id", view.id);
        // Joints' names, then frames' names, each group in the layout's order.
        pugi::xml_node texts[2] = {
            group.find_child_by_attribute("g", "class", "labels").child("text"),
            group.find_child_by_attribute("g", "class", "frame-labels").child("text")};
        for (const telmur_export::SvgLabel& label : view.labels) {
            if (label.root)
                continue;
            pugi::xml_node& text = texts[label.frame >= 0];
            ASSERT_TRUE(text) << view.id << " " << label.text;
            EXPECT_EQ(text.text().get(), label.text);
            EXPECT_NEAR(attribute(text, "x"), label.x, 0.006);
            EXPECT_NEAR(attribute(text, "y"), label.y, 0.006);
            text = text.next_sibling("text");
            ++checked;
        }
        EXPECT_FALSE(texts[0] || texts[1]) << view.id;
    }
    EXPECT_GT(checked, 0u);
    // The boxes hold what the renderer draws: the widths are the font's.
    const auto [outside, inked] = inkOutsideTheBoxes(layout);
    EXPECT_GT(inked, 1000);
    EXPECT_EQ(outside, 0);
}

// Two humanoids (iCub: 32 joints, Romeo: 55 with its fingers), an arm and a hand.
INSTANTIATE_TEST_SUITE_P(Corpus, SvgCorpus,
                         ::testing::Values("icub", "romeo", "ur5", "allegro_right_hand"),
                         [](const auto& info) { return std::string(info.param); });

TEST(SvgDrawing, JointsThatMeetInAViewKeepTheirNamesApart) {
    // Five joints on one vertical line: in the top view they are one point.
    const TempFile file(chainDocument(
        {{0, 0, 0}, {0, 0, 0.1}, {0, 0, 0.1}, {0, 0, 0.1}, {0, 0, 0.1}, {0, 0, 0.1}}));
    ExportedDocument exported(file.path());
    expectLegible(exported.tree(), "stack");
}

TEST(SvgDrawing, HugeCoordinatesAreDrawnOrSaidNeverOverflowed) {
    // Translations near the largest doubles: their differences overflow, and the last joint
    // lies at infinity.
    const TempFile file(chainDocument({{0, 0, 0},
                                       {1e300, -1e300, 1e300},
                                       {-1.7e308, 1.7e308, 0},
                                       {1.7e308, 0, -1.7e308},
                                       {1.7e308, 0, 0},
                                       {1.7e308, 0, 0}}));
    ExportedDocument exported(file.path());
    const std::string text = exported.svg();
    pugi::xml_document svg;
    ASSERT_TRUE(svg.load_string(text.c_str()));
    EXPECT_EQ(text.find("nan"), std::string::npos) << text.substr(0, 1000);
    EXPECT_EQ(text.find("nan"), std::string::npos);
    EXPECT_EQ(text.find("inf"), std::string::npos);
    const double width = attribute(svg.child("svg"), "width");
    EXPECT_TRUE(width > 0 && width < 5000) << width;
    bool said = false;
    for (const std::string& warning : exported.warnings)
        said = said || warning.find("not finite numbers: they are not drawn") != std::string::npos;
    EXPECT_TRUE(said);
}

} // namespace
