// Chains of mechanism components joined by revolute joints, for the tests of deep hierarchies:
// components c0 ... c(n-1), c(i)'s marker b(i) joined to c(i+1)'s marker a(i+1) by the joint
// instance j(i), with no fixed joint unless the shape asks for one at c0.
#pragma once

#include <sstream>
#include <string>

namespace telmur_test {

// What a chain carries besides its components and joints.
struct ChainShape {
    // A document header listing the view, and the view listing its joint instances.
    bool listed = true;
    // Every component named after its id.
    bool named = false;
    // Both markers on every component; otherwise c0 has no a0 and the last no b marker.
    bool markersAtTheEnds = false;
    // The last component carries an implementation reference to a JT part "tip.jt".
    bool jtAtTheTip = false;
    // Every component c(i) carries one to a JT part of its own, "c(i).jt", so that each link
    // lists a path for every link of its subtree.
    bool jtOnEveryLink = false;
    // A fixed joint instance f holding c0 at its marker a0 (give c0 that marker with
    // markersAtTheEnds), listed first in the view.
    bool fixedAtTheStart = false;
    // Every component places the mechanism instance "ins" of this many markers s0, s1, ...
    int sharedMarkers = 0;
};

// The body of a document holding a chain of the given length and shape.
inline std::string revoluteChain(int length, const ChainShape& shape = {}) {
    std::ostringstream xml;
    if (shape.listed)
        xml << "<DocumentHeader id=\"h\" traverseRootRefs=\"#view\"/>\n";
    xml << "<Constraint id=\"rev\" type=\"joint\"><JointData type=\"revolute\"/></Constraint>\n";
    if (shape.fixedAtTheStart)
        xml << "<Constraint id=\"fix\" type=\"joint\"><JointData type=\"fixed\"/></Constraint>\n";
    if (shape.sharedMarkers > 0) {
        xml << "<MechanismInstance id=\"ins\">";
        for (int k = 0; k < shape.sharedMarkers; ++k)
            xml << "<Marker id=\"s" << k << "\"/>";
        xml << "</MechanismInstance>\n";
    }
    if (shape.jtOnEveryLink)
        for (int i = 0; i < length; ++i)
            xml << "<ExternalReference id=\"ext" << i
                << "\"><ApplicationRef application=\"JT_property\" label=\"c" << i
                << ".jt\"/></ExternalReference>\n";
    else if (shape.jtAtTheTip)
        xml << "<ExternalReference id=\"ext\"><ApplicationRef application=\"JT_property\" "
               "label=\"tip.jt\"/></ExternalReference>\n";
    xml << "<MechanismRevisionView id=\"view\"";
    if (shape.listed) {
        xml << " gdeInstanceRefs=\"" << (shape.fixedAtTheStart ? "#f" : "");
        for (int i = 0; i + 1 < length; ++i)
            xml << (i || shape.fixedAtTheStart ? " #j" : "#j") << i;
        xml << "\"";
    }
    xml << ">\n";
    for (int i = 0; i < length; ++i) {
        xml << "<MechanismOccurrence id=\"c" << i << "\"";
        if (shape.named)
            xml << " name=\"c" << i << "\"";
        if (shape.sharedMarkers > 0)
            xml << " instanceRefs=\"#ins\"";
        xml << ">";
        if (i > 0 || shape.markersAtTheEnds)
            xml << "<Marker id=\"a" << i << "\"/>";
        if (i + 1 < length || shape.markersAtTheEnds)
            xml << "<Marker id=\"b" << i << "\"/>";
        if (shape.jtOnEveryLink)
            xml << "<GDEReference id=\"impl" << i << "\" type=\"implementation\" pathRefs=\"#ext"
                << i << "\"/>";
        else if (shape.jtAtTheTip && i + 1 == length)
            xml << "<GDEReference id=\"impl\" type=\"implementation\" pathRefs=\"#ext\"/>";
        xml << "</MechanismOccurrence>\n";
    }
    xml << "</MechanismRevisionView>\n";
    if (shape.fixedAtTheStart)
        xml << "<ConstraintInstance id=\"f\" instancedRef=\"#fix\"><ConstraintTargetRef id=\"tf\" "
               "targetRef=\"#a0\"/></ConstraintInstance>\n";
    for (int i = 0; i + 1 < length; ++i)
        xml << "<ConstraintInstance id=\"j" << i
            << "\" instancedRef=\"#rev\"><ConstraintTargetRef id=\"t" << i << "\" targetRef=\"#b"
            << i << "\"/><ConstraintTargetRef id=\"u" << i << "\" targetRef=\"#a" << i + 1
            << "\"/></ConstraintInstance>\n";
    return xml.str();
}

} // namespace telmur_test
