// telmur-fuzz-exports: every input that loads as a document with a mechanism root is exported
// by every robotics writer (URDF of each hierarchy, SDF, MJCF unless MuJoCo's depth refuses it,
// SVG), fixed and floating; so is the loop view of a mechanism with loops. Each text must be
// well-formed XML (pugixml), hold no "--" inside a comment, and hold no number that is not finite
// where the formats put numbers.
#include "FuzzInput.h"

#include "JointTree.h"
#include "LoopExport.h"
#include "Writers.h"

#include <telmur/Mechanism.h>
#include <telmur/Model.h>
#include <telmur/SDK.h>

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

const char* const kTarget = "telmur-fuzz-exports";

// The shared fail aborts the process, so the offending text has to be printed before it is called.
// The precision in the format cuts the text at 4000 bytes, which keeps a large export from
// flooding the log.
[[noreturn]] void fail(const std::string& what, const std::string& text) {
    std::fprintf(stderr, "%s\n--- the text ---\n%.4000s\n", what.c_str(), text.c_str());
    telmur_fuzz::fail(kTarget, what.c_str());
}

// Attributes and elements whose values are names or references, not numbers.
bool holdsNames(const char* name) {
    // checkXml looks up attribute names here, and for character data the name of the enclosing
    // element. Without this list a link called "nan" or "inf" would be reported, since those words
    // parse as floating-point values. The match is exact and case-sensitive.
    static const char* const names[] = {"name",     "link",    "joint",       "mesh",        "file",
                                        "filename", "model",   "relative_to", "attached_to", "id",
                                        "class",    "meshdir", "parent",      "child",       "uri",
                                        "text",     "title",   "tspan",       "font-family", "type",
                                        "version",  "encoding"};
    for (const char* n : names)
        if (std::strcmp(n, name) == 0)
            return true;
    return false;
}

// A token the writers would have written for a number that is not finite.
bool notFinite(std::string_view token) {
    // std::from_chars accepts no leading plus sign, and brackets would stop the parse, so both are
    // peeled off first: "(-inf)" becomes "-inf", which parses to minus infinity and is reported.
    while (!token.empty() && (token.front() == '(' || token.front() == '+'))
        token.remove_prefix(1);
    while (!token.empty() && (token.back() == ')' || token.back() == ';'))
        token.remove_suffix(1);
    double value;
    const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
    // The whole token must be consumed, so "info" does not count as "inf" followed by a stray
    // letter. A token that fails to parse leaves value unset; the test of ec comes first so that
    // it is never read then.
    return result.ec == std::errc() && result.ptr == token.data() + token.size() &&
           !std::isfinite(value);
}

// Splits the value at spaces, commas and newlines and tests each piece by itself: "1 0,nan" gives
// "1", "0" and "nan", and the last one fails the run.
void checkNumbers(std::string_view value, const std::string& where, const std::string& text) {
    std::size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() && (value[i] == ' ' || value[i] == ',' || value[i] == '\n'))
            ++i;
        std::size_t end = i;
        while (end < value.size() && value[end] != ' ' && value[end] != ',' && value[end] != '\n')
            ++end;
        // Trailing separators leave an empty piece at the end of the value, which is skipped.
        if (end > i && notFinite(value.substr(i, end - i)))
            fail(where + " holds a number that is not finite: " + std::string(value), text);
        i = end;
    }
}

void checkXml(const std::string& text, const char* what) {
    pugi::xml_document xml;
    // The default flags drop comments from the tree, so parse_comments is needed for the comment
    // check below to see them.
    const pugi::xml_parse_result parsed =
        xml.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_comments);
    if (!parsed)
        fail(std::string(what) + " is not well-formed XML: " + parsed.description(), text);
    // An explicit stack walks the tree, so deeply nested output does not use up the call stack.
    // The nodes are handles into xml, which must outlive them.
    std::vector<pugi::xml_node> stack{xml};
    while (!stack.empty()) {
        const pugi::xml_node node = stack.back();
        stack.pop_back();
        if (node.type() == pugi::node_comment) {
            const std::string_view comment = node.value();
            // The parser reads on to the closing "-->" and accepts a double hyphen before it,
            // though XML forbids one. A final hyphen counts too: "a-" would be written as
            // "<!--a--->".
            if (comment.find("--") != std::string_view::npos ||
                (!comment.empty() && comment.back() == '-'))
                fail(std::string(what) + " has \"--\" inside a comment", text);
            continue;
        }
        if (node.type() == pugi::node_pcdata && !holdsNames(node.parent().name()))
            checkNumbers(node.value(), std::string(what) + " <" + node.parent().name() + ">", text);
        for (const pugi::xml_attribute attribute : node.attributes())
            if (!holdsNames(attribute.name()))
                checkNumbers(attribute.value(),
                             std::string(what) + " " + node.name() + "@" + attribute.name(), text);
        // Children are pushed last to first so that they are popped in document order, and the
        // first fault reported is the first one in the text.
        for (pugi::xml_node child = node.last_child(); child; child = child.previous_sibling())
            stack.push_back(child);
    }
}

// Runs each writer on one tree with the same settings and passes every text to checkXml. The
// warnings are collected because the writers take a list for them; they are not checked.
void exportAll(const telmur_export::JointTree& tree, bool floating) {
    telmur_export::ExportSettings settings;
    settings.source = "fuzz.xml";
    settings.meshExtension = "stl";
    settings.meshPrefix = "package://fuzz/";
    settings.floating = floating;
    std::vector<std::string> warnings;
    auto written = [&](auto write) {
        std::ostringstream out;
        write(out);
        return out.str();
    };
    // A URDF text covers a single hierarchy, chosen by index, while the other writers take the
    // whole tree at once.
    for (int i = 0; i < static_cast<int>(tree.trees.size()); ++i)
        checkXml(written([&](std::ostream& out) {
                     telmur_export::writeUrdf(out, tree, i, settings, warnings);
                 }),
                 "the URDF");
    checkXml(
        written([&](std::ostream& out) { telmur_export::writeSdf(out, tree, settings, warnings); }),
        "the SDF");
    // A tree the MJCF writer refuses is a valid outcome, not a finding, so it is skipped.
    if (!telmur_export::mjcfRefusal(tree))
        checkXml(written([&](std::ostream& out) {
                     telmur_export::writeMjcf(out, tree, settings, warnings);
                 }),
                 "the MJCF");
    // The caller passes every tree twice, fixed and then floating; the drawing is made in the
    // fixed pass only.
    if (!floating)
        checkXml(written([&](std::ostream& out) {
                     telmur_export::writeSvg(out, tree, settings, warnings);
                 }),
                 "the SVG");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!telmur_fuzz::writeInput(telmur_fuzz::inputPath(kTarget), data, size))
        return 0;
    telmur_api::Result loadResult;
    TELMUR_Data loaded(telmur_fuzz::inputPath(kTarget).c_str(), &loadResult);
    if (!loaded.isDocument())
        return 0;
    // Declared after loaded, from which it is built, so it is destroyed first. The inner block
    // likewise ends the analysis before the document.
    TELMUR_Document document(loaded, nullptr);
    {
        TELMUR_MechanismAnalysis analysis(document);
        if (analysis.getStatus() == TELMUR_MechanismAnalysis::Status::Built) {
            const telmur_export::JointTree tree =
                telmur_export::buildJointTree(analysis.getRoot(), "fuzz");
            exportAll(tree, false);
            exportAll(tree, true);
        }
        // The loop view of whatever the analysis made a root of, with its closures exported.
        if (const TELMUR_MechanismRoot* root = analysis.getRoot()) {
            const telmur_export::LoopView view = telmur_export::buildLoopView(root, {}, "fuzz");
            const telmur_export::Mobility mobility = telmur_export::analyseMobility(view);
            // Gaps are checked even when the view has no loops to export. There is no exported
            // text yet, so an empty one is passed.
            for (const telmur_export::ClosureGap& gap : view.gaps)
                if (!std::isfinite(gap.distance) || !std::isfinite(gap.angle))
                    fail("a closure gap is not finite", "");
            if (view.hasLoops()) {
                const telmur_export::JointTree tree =
                    telmur_export::buildLoopJointTree(root, view, mobility, "fuzz");
                exportAll(tree, false);
                exportAll(tree, true);
            }
        }
    }
    return 0;
}
