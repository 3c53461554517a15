// Test helpers for the mechanism root: inline documents (mechanisms written in a few lines, see
// links_test::mechanismXml) loaded into a full object model, roots owned by the test, and the
// hierarchies of a root rendered as short text.
#pragma once

#include <telmur/Mechanism.h>
#include <telmur/SDK.h>

#include <Halvoran/BaseDLL.h>
#include <Halvoran/HostAPI.h>

#include "mechanism_links/Fixture.h"
#include "support/Fixtures.h"
#include "support/Loaded.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace root_test {

using links_test::mechanismXml;
using telmur_test::keysOf;
using telmur_test::parseJson;

// A loaded document with its object model, also written in the notation of
// links_test::mechanismXml.
class Model : public telmur_test::LoadedModel {
public:
    using LoadedModel::LoadedModel;
    Model(const std::string& components, const std::string& joints,
          const std::string& instances = "", const std::string& extra = "")
        : LoadedModel(mechanismXml(components, joints, instances, extra)) {}
};

using OwnedRoot = std::unique_ptr<TELMUR_MechanismRoot>;

// The hierarchies of a root as text: each tree as links_test::treeOf writes it (occurrence ids,
// children in parentheses), trees separated by " | "; "null" for no root.
inline std::string treesOf(const TELMUR_MechanismRoot* root) {
    if (!root)
        return "null";
    std::string text;
    for (const TELMUR_MechanismLink* link : root->getHierarchies())
        text += (text.empty() ? "" : " | ") + links_test::treeOf(*link);
    return text;
}

// The occurrence ids of the root components of the hierarchies, in order.
inline std::string rootsOf(const TELMUR_MechanismRoot& root) {
    std::string text;
    for (const TELMUR_MechanismLink* link : root.getHierarchies())
        text += (text.empty() ? "" : " ") + links_test::nameOf(*link);
    return text;
}

// Names joined by spaces.
inline std::string joined(const ACL_StringVector& names) {
    std::string text;
    for (const ACL_String& name : names)
        text += (text.empty() ? "" : " ") + std::string(name.c_str());
    return text;
}

// The names of the potential hierarchy roots, joined by spaces.
inline std::string candidateNames(const TELMUR_Document& document) {
    ACL_StringVector names;
    TELMUR_MechanismRoot::getNamesOfPotentialHierarchyRoots(document, names);
    return joined(names);
}

// The trees of an analysis's root when it was built, as treesOf writes them.
inline std::string analysedTrees(const TELMUR_MechanismAnalysis& analysis) {
    return treesOf(analysis.getStatus() == TELMUR_MechanismAnalysis::Status::Built
                       ? analysis.getRoot()
                       : nullptr);
}

// The trees that create builds, as treesOf writes them.
inline std::string createdTrees(const TELMUR_Document& document) {
    const OwnedRoot root(TELMUR_MechanismRoot::create(document));
    return treesOf(root.get());
}

// A mechanism revision view with id p + "view": occurrences A and B (ids p + "A", p + "B")
// held together by a revolute joint, A held by a fixed joint; without occurrences when empty.
inline std::string viewXml(const std::string& p, bool empty = false) {
    std::string xml = "<MechanismRevisionView id=\"" + p + "view\" gdeInstanceRefs=\"#" + p +
                      "fix #" + p + "rev\">";
    if (!empty)
        xml += "<MechanismOccurrence id=\"" + p + "A\"><Marker id=\"" + p + "a0\"/><Marker id=\"" +
               p + "a1\"/></MechanismOccurrence><MechanismOccurrence id=\"" + p +
               "B\"><Marker id=\"" + p + "b0\"/></MechanismOccurrence>";
    xml += "</MechanismRevisionView>\n";
    xml += "<ConstraintInstance id=\"" + p +
           "fix\" instancedRef=\"#fixed\"><ConstraintTargetRef "
           "id=\"" +
           p + "t0\" targetRef=\"#" + p + "a0\"/></ConstraintInstance>\n";
    xml += "<ConstraintInstance id=\"" + p +
           "rev\" instancedRef=\"#revolute\">"
           "<ConstraintTargetRef id=\"" +
           p + "t1\" targetRef=\"#" + p + "a1\"/><ConstraintTargetRef id=\"" + p +
           "t2\" targetRef=\"#" + p + "b0\"/></ConstraintInstance>\n";
    return xml;
}

// The joint definitions that viewXml's constraint instances instance.
inline const char* const kDefinitions =
    "<Constraint id=\"revolute\" type=\"joint\"><JointData type=\"revolute\"/></Constraint>\n"
    "<Constraint id=\"fixed\" type=\"joint\"><JointData type=\"fixed\"/></Constraint>\n";

} // namespace root_test
