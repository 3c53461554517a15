// The --dot output: links as nodes, joints as labelled edges, one cluster per hierarchy,
// walked in output order with the links' walk, so that deep trees need no recursion.
#include "Dot.h"
#include "Text.h"

#include "Loops.h"
#include "export/JointTree.h"

#include <ostream>
#include <vector>

namespace telmur_import {

namespace {

using telmur_export::text;

// The length of the valid UTF-8 sequence starting at s[i], or 0.
std::size_t utf8Length(const std::string& s, std::size_t i) {
    // The index must lie within the string, as the lead byte is read before any length check.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    // The narrowed bounds shut out what the lead byte alone would let through: overlong forms
    // after E0 and F0, surrogates after ED, and values above U+10FFFF after F4. ASCII bytes answer
    // 0 too, so dotEscape deals with them before calling.
    unsigned char min = 0x80, max = 0xBF; // bounds of the first continuation byte
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            min = 0xA0;
        if (lead == 0xED)
            max = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            min = 0x90;
        if (lead == 0xF4)
            max = 0x8F;
    } else
        return 0;
    // Must come before the continuation bytes are read: E2 82 at the end of the string asks for
    // three bytes, has two, and answers 0.
    if (i + length > s.size())
        return 0;
    if (byte(i + 1) < min || byte(i + 1) > max)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    return length;
}

std::string nodeLabel(const TELMUR_MechanismLink& link) {
    // Each part is escaped by itself and the "\\n" between them is added afterwards. Escaping the
    // joined label would double that backslash and print it instead of breaking the line.
    std::string label = dotEscape(text(link.getName()));
    const TELMUR_MechanismComponent* component = link.getComponent();
    if (component && component->getOccurrence() && !component->getOccurrence()->getID().isEmpty())
        label += "\\n" + dotEscape(text(component->getOccurrence()->getID()));
    // The name the exports write, where it is not the library's.
    if (component && telmur_export::exportName(*component) != text(link.getName()))
        label += "\\nexported as " + dotEscape(std::string(telmur_export::exportName(*component)));
    return label;
}

std::string edgeLabel(const TELMUR_MechanismLink& link) {
    std::string label = TELMUR_nameOf(link.getJointType());
    if (const TELMUR_MechanismConstraint* constraint = link.getConstraint()) {
        label.append(" ").append(text(constraint->getID()));
        if (telmur_export::exportName(*constraint) != text(constraint->getID()))
            label.append(" exported as ")
                .append(std::string(telmur_export::exportName(*constraint)));
    }
    // Escapes the first line once it is complete; from here on, pieces are escaped before they are
    // appended.
    label = dotEscape(label);
    // With an entrance marker the line reads "entrance -> binding"; with a binding marker alone,
    // "at binding".
    if (link.getEntranceMarker())
        label += "\\n" + dotEscape(markerId(link.getEntranceMarker()) + " -> " +
                                   markerId(link.getBindingMarker()));
    else if (link.getBindingMarker())
        label += "\\nat " + dotEscape(markerId(link.getBindingMarker()));
    // The joint as the robotics exports write it, one line for its origin, one for its axis.
    if (!link.isRoot()) {
        std::string geometry =
            dotEscape(telmur_export::jointGeometryText(telmur_export::describeLink(link)));
        // Only the comma and the space are replaced, so "A, axis B" becomes two lines, "A" and
        // "axis B". This follows the escaping, which would otherwise spoil the break.
        const std::size_t axis = geometry.find(", axis ");
        if (axis != std::string::npos)
            geometry.replace(axis, 2, "\\n");
        label += "\\n" + geometry;
    }
    if (const TELMURWrapper_JointLimits* limits = link.getJointLimits())
        label += "\\n" + dotEscape(telmur_export::limitsText(*limits));
    return label;
}

} // namespace

std::string dotEscape(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    // The loop head does not advance; each branch moves i by the bytes it has used.
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (c == '"' || c == '\\')
                out += '\\', out += static_cast<char>(c);
            else if (c == '\n')
                out += "\\n";
            else if (c < 0x20 || c == 0x7F)
                out += ' ';
            else
                out += static_cast<char>(c);
            ++i;
            continue;
        }
        const std::size_t length = utf8Length(s, i);
        // Replaces one byte and resumes at the next, so nothing valid after a broken sequence is
        // swallowed. E2 82 followed by a quote gives two replacement characters, and the quote is
        // still escaped.
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        out.append(s, i, length);
        i += length;
    }
    return out;
}

void writeDot(std::ostream& out, const MechanismAnalysis& analysis) {
    const TELMUR_MechanismRoot* root = analysis.root();
    out << "digraph mechanism {\n"
        << "  graph [rankdir=TB, fontname=\"Helvetica\", labelloc=t, label=\"";
    if (root)
        out << dotEscape(text(root->getName()));
    else
        out << "no mechanism root";
    out << "\"];\n"
        << "  node [shape=box, style=rounded, fontname=\"Helvetica\"];\n"
        << "  edge [fontname=\"Helvetica\", fontsize=10];\n";
    // The loop output is still called for, with no nodes drawn, and the graph is closed, so the
    // result stays a complete DOT document.
    if (!root) {
        writeLoopDot(out, analysis, {}, 0, 0);
        out << "}\n";
        return;
    }
    // Nodes are numbered in the order they are written; ids[d] is the number of the link last
    // written at depth d, the parent of the links of depth d + 1 that follow it.
    long next = 0;
    std::vector<long> ids;
    std::vector<std::pair<const TELMUR_MechanismComponent*, long>> drawn; // for the cut joints
    const int count = root->getHierarchies().size();
    for (int h = 0; h < count; ++h) {
        const TELMUR_MechanismLink& top = *root->getHierarchies()[h];
        // Graphviz draws a box around a subgraph only when its name begins with "cluster".
        out << "  subgraph cluster_" << h + 1 << " {\n"
            << "    label=\"Hierarchy " << h + 1 << ": " << dotEscape(text(top.getName()))
            << "\";\n";
        top.walk([&](const TELMUR_MechanismLink& link, int depth) {
            const long id = next++;
            drawn.push_back({link.getComponent(), id});
            // Cuts the path back to the ancestors of this link. For depths 0, 1, 2, 1 the last
            // link shortens it from three numbers to one, and back() is the top again. This needs
            // a walk that visits parents before their children.
            ids.resize(static_cast<std::size_t>(depth));
            out << "    n" << id << " [label=\"" << nodeLabel(link) << "\"];\n";
            if (depth > 0) {
                out << "    n" << ids.back() << " -> n" << id << " [label=\"" << edgeLabel(link)
                    << "\"];\n";
            } else if (link.getConstraint()) {
                // The ground point shares the number of its root, so its name is unique too.
                out << "    g" << id << " [shape=point, width=0.15, label=\"\"];\n"
                    << "    g" << id << " -> n" << id << " [style=dashed, arrowhead=none, "
                    << "label=\"" << edgeLabel(link) << "\"];\n";
            }
            ids.push_back(id);
        });
        out << "  }\n";
    }
    // Comes after all clusters, when drawn holds every node and next is the first number not yet
    // taken.
    writeLoopDot(out, analysis, drawn, next, count);
    out << "}\n";
}

} // namespace telmur_import
