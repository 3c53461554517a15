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

// The names of the potential hierarchy roots, joined by spaces.
inline std::string candidateNames(const TELMUR_Document& document) {
    ACL_StringVector names;
    TELMUR_MechanismRoot::getNamesOfPotentialHierarchyRoots(document, names);
    std::string text;
    for (const ACL_String& name : names)
        text += (text.empty() ? "" : " ") + std::string(name.c_str());
    return text;
}

// The trees that create builds, as treesOf writes them.
inline std::string createdTrees(const TELMUR_Document& document) {
    const OwnedRoot root(TELMUR_MechanismRoot::create(document));
    return treesOf(root.get());
}

} // namespace root_test
