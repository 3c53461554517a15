// The tree builder against the contract's steps (the tests' oracle, plain scans) on many small
// random mechanisms (shared markers, markers held twice, joints with 0 to 5 markers, joints
// whose markers are one, targets that are no markers, loops) and on mechanisms whose parts have
// long marker lists, built as a root builds its hierarchies; and the JSON and JT reference paths
// of the trees against their definition.
#include "Fixture.h"
#include "ScanningOracle.h"

#include "mechanism/TreeBuilder.h"

#include <random>

using links_test::listsOf;
using links_test::Mechanism;
using links_test::OracleLink;
using links_test::OwnedLink;
using links_test::treeOf;

namespace {

struct RandomMechanism {
    std::string components, joints, instances, extra;
};

RandomMechanism randomMechanism(std::mt19937& random) {
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    RandomMechanism m;
    std::vector<std::string> markers;
    const int instanceCount = pick(3);
    for (int i = 0; i < instanceCount; ++i) {
        m.instances += (i ? "; I" : "I") + std::to_string(i) + ":";
        for (int k = pick(3) + 1; k > 0; --k) {
            markers.push_back("i" + std::to_string(i) + "m" + std::to_string(k));
            m.instances += " " + markers.back();
        }
    }
    const char* labels[] = {"p", "q", "r", "absent", "unlabelled"};
    const int componentCount = pick(7) + 2;
    for (int c = 0; c < componentCount; ++c) {
        m.components += (c ? "; C" : "C") + std::to_string(c) + ":";
        for (int k = pick(5); k > 0; --k) {
            markers.push_back("c" + std::to_string(c) + "m" + std::to_string(k));
            m.components += " " + markers.back();
        }
        for (int k = pick(3); k > 0; --k) {
            m.components += " @" + std::string(labels[pick(5)]);
            if (pick(2))
                m.components += "," + std::string(labels[pick(5)]);
        }
        if (instanceCount && pick(2)) {
            m.components += " |";
            for (int k = pick(3) + 1; k > 0; --k)
                m.components += " I" + std::to_string(pick(instanceCount));
        }
    }
    if (markers.empty())
        return m;
    const char* types[] = {"revolute", "revolute", "translational", "fixed", "spherical", "none"};
    for (int j = pick(12); j > 0; --j) {
        const std::string type = types[pick(6)];
        int count = type == "fixed" ? 1 : 2;
        if (pick(8) == 0)
            count = pick(6);
        m.joints += type;
        std::string first;
        for (int k = 0; k < count; ++k) {
            std::string target =
                markers[static_cast<std::size_t>(pick(static_cast<int>(markers.size())))];
            if (k == 1 && pick(10) == 0)
                target = first; // a joint whose two markers are one
            if (pick(20) == 0)
                target = pick(2) ? "C0" : "nowhere";
            if (k == 0)
                first = target;
            m.joints += " " + target;
        }
        m.joints += "; ";
    }
    return m;
}

// The hierarchies as a root makes them: every fixed joint's holders, or else every component
// alone; built from the last to the first over one working list, by the builder (roots) or by
// the contract's steps (oracles, copies of the same unresolved roots).
struct Forest {
    std::vector<OwnedLink> roots;
    std::vector<std::unique_ptr<OracleLink>> oracles;
    std::vector<bool> built;
    std::string order;
    int placed = 0;
};

Forest unresolvedRoots(const Mechanism& mechanism) {
    Forest forest;
    for (const TELMUR_MechanismConstraint* c : mechanism.constraints())
        if (c->isValidSupportedJoint() && c->getJointType() == TELMURTypes::JointType::Fixed)
            for (const TELMUR_MechanismComponent* component : mechanism.components())
                if (component->hasMarker(c->getMarker(0)))
                    forest.roots.emplace_back(TELMUR_MechanismLink::create(c, component));
    if (forest.roots.empty())
        for (const TELMUR_MechanismComponent* component : mechanism.components())
            forest.roots.emplace_back(TELMUR_MechanismLink::create(component));
    for (const OwnedLink& root : forest.roots)
        forest.oracles.push_back(OracleLink::of(*root));
    forest.built.resize(forest.roots.size());
    return forest;
}

ACL_PointerVector<TELMUR_MechanismComponent> workingList(const Mechanism& mechanism) {
    ACL_PointerVector<TELMUR_MechanismComponent> working;
    for (const TELMUR_MechanismComponent* component : mechanism.components())
        working.push_back(const_cast<TELMUR_MechanismComponent*>(component));
    return working;
}

// The forests of the builder and of the oracle, with the same outcomes, order of candidates
// and number placed.
void resolveBothWays(const Mechanism& mechanism, Forest& built, Forest& oracle) {
    built = unresolvedRoots(mechanism);
    oracle = unresolvedRoots(mechanism);
    ACL_PointerVector<TELMUR_MechanismComponent> working = workingList(mechanism);
    TELMUR_MechanismLink::TreeBuilder builder(mechanism.constraints(), working, built.placed);
    for (std::size_t i = built.roots.size(); i-- > 0;)
        built.built[i] =
            builder.build(*built.roots[i]) == TELMUR_MechanismLink::TreeBuilder::Outcome::Built;
    built.order = links_test::orderOf(working);
    ACL_PointerVector<TELMUR_MechanismComponent> scanned = workingList(mechanism);
    for (std::size_t i = oracle.oracles.size(); i-- > 0;)
        oracle.built[i] =
            oracle.oracles[i]->resolve(mechanism.constraints(), scanned, oracle.placed);
    oracle.order = links_test::orderOf(scanned);
    EXPECT_EQ(built.built, oracle.built);
    EXPECT_EQ(built.order, oracle.order);
    EXPECT_EQ(built.placed, oracle.placed);
    for (std::size_t i = 0; i < built.roots.size(); ++i)
        EXPECT_EQ(listsOf(*built.roots[i]), listsOf(*oracle.oracles[i]));
}

// The labels of a path vector, as the JSON writes them.
std::vector<std::vector<std::string>> labelsOf(const TELMUR_ApplicationRefPathVector& paths) {
    std::vector<std::vector<std::string>> out;
    for (const TELMUR_ApplicationRefPath& path : paths) {
        out.emplace_back();
        for (const TELMURWrapper_ApplicationRef* reference : path)
            out.back().push_back(reference ? reference->getLabel().c_str() : "");
    }
    return out;
}

// Checks a link's JSON against its definition: keys, the list, and the JT reference paths of
// its subtree as the link's own addJtReferencePaths collects them into a fresh vector.
void expectJsonMatches(const TELMUR_MechanismLink& link, const rapidjson::Value& json) {
    std::string keys = "ClassType";
    if (link.getEntranceMarker())
        keys += " EntranceMarker";
    if (link.getConstraint())
        keys += " Constraint";
    if (link.getBindingMarker())
        keys += " BindingMarker";
    const TELMUR_MechanismLink::Elements& elements = link.getElements();
    if (!elements.isEmpty())
        keys += TELMUR_MechanismLink::isLink(elements[0]) ? " Children" : " ExitMarkers";
    keys += " JtReferences";
    ASSERT_EQ(links_test::keysOf(json), keys);
    if (!elements.isEmpty()) {
        const rapidjson::Value& list =
            json[TELMUR_MechanismLink::isLink(elements[0]) ? "Children" : "ExitMarkers"];
        ASSERT_EQ(list.Size(), static_cast<unsigned>(elements.size()));
        for (int i = 0; i < elements.size(); ++i) {
            if (TELMUR_MechanismLink::isLink(elements[i]))
                expectJsonMatches(static_cast<const TELMUR_MechanismLink&>(*elements[i]),
                                  list[static_cast<unsigned>(i)]);
            else
                EXPECT_STREQ(
                    list[static_cast<unsigned>(i)].GetString(),
                    static_cast<const TELMURWrapper_Marker*>(elements[i])->getID().c_str());
        }
    }
    TELMUR_ApplicationRefPathVector paths;
    link.addJtReferencePaths(paths);
    std::vector<std::vector<std::string>> written;
    for (const rapidjson::Value& path : json["JtReferences"].GetArray()) {
        written.emplace_back();
        for (const rapidjson::Value& label : path.GetArray())
            written.back().push_back(label.GetString());
    }
    EXPECT_EQ(written, labelsOf(paths)) << treeOf(link);
}

// The paths of a subtree by their definition: each component's paths, parents before
// children, into one vector.
void addPathsByDefinition(const TELMUR_MechanismLink& link,
                          TELMUR_ApplicationRefPathVector& paths) {
    link.getComponent()->addJtReferencePaths(paths);
    ACL_PointerVector<const TELMUR_MechanismLink> children;
    link.getChildren(children);
    for (const TELMUR_MechanismLink* child : children)
        addPathsByDefinition(*child, paths);
}

TEST(LinkEquivalence, TheBuilderGivesWhatTheContractsStepsGive) {
    std::mt19937 random(20260522);
    int builtTrees = 0, failedTrees = 0, children = 0;
    for (int round = 0; round < 2000; ++round) {
        const RandomMechanism shape = randomMechanism(random);
        SCOPED_TRACE(shape.components + " / " + shape.joints + " / " + shape.instances);
        Mechanism mechanism(shape.components, shape.joints, shape.instances);
        Forest indexed, oracle;
        resolveBothWays(mechanism, indexed, oracle);
        for (std::size_t i = 0; i < indexed.roots.size(); ++i) {
            (indexed.built[i] ? builtTrees : failedTrees)++;
            if (!indexed.built[i])
                continue;
            ACL_PointerVector<const TELMUR_MechanismLink> list;
            indexed.roots[i]->getChildren(list);
            children += list.size();
            expectJsonMatches(*indexed.roots[i], links_test::jsonOf(*indexed.roots[i]));
            TELMUR_ApplicationRefPathVector walked, defined;
            indexed.roots[i]->addJtReferencePaths(walked);
            addPathsByDefinition(*indexed.roots[i], defined);
            EXPECT_EQ(labelsOf(walked), labelsOf(defined));
        }
    }
    // The random mechanisms reach both outcomes and real trees.
    EXPECT_GT(builtTrees, 100);
    EXPECT_GT(failedTrees, 20);
    EXPECT_GT(children, 100);
}

// Mechanisms whose parts have long marker lists that few joints touch: instances of up to 40
// markers, some with the markers of a part view besides, placed by several components (some
// twice); joints on own markers and on a few of the parts' markers, binding markers among them.
RandomMechanism longListMechanism(std::mt19937& random) {
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    RandomMechanism m;
    std::vector<std::string> own, shared;
    const int instanceCount = pick(3) + 1;
    for (int i = 0; i < instanceCount; ++i) {
        const std::string name = "I" + std::to_string(i);
        const bool viewed = pick(2) == 0;
        m.extra += "<MechanismInstance id=\"" + name + "\"" +
                   (viewed ? " partRef=\"#V" + std::to_string(i) + "\"" : "") + ">";
        for (int k = pick(41); k > 0; --k) {
            shared.push_back("i" + std::to_string(i) + "m" + std::to_string(k));
            m.extra += "<Marker id=\"" + shared.back() + "\"/>";
        }
        m.extra += "</MechanismInstance>\n";
        if (!viewed)
            continue;
        m.extra += "<MechanismRevisionView id=\"V" + std::to_string(i) + "\">";
        for (int k = pick(21); k > 0; --k) {
            shared.push_back("v" + std::to_string(i) + "m" + std::to_string(k));
            m.extra += "<Marker id=\"" + shared.back() + "\"/>";
        }
        m.extra += "</MechanismRevisionView>\n";
    }
    const int componentCount = pick(6) + 2;
    for (int c = 0; c < componentCount; ++c) {
        m.components += (c ? "; C" : "C") + std::to_string(c) + ":";
        for (int k = pick(4); k > 0; --k) {
            own.push_back("c" + std::to_string(c) + "m" + std::to_string(k));
            m.components += " " + own.back();
        }
        if (pick(4) != 0) {
            m.components += " |";
            for (int k = pick(2) + 1; k > 0; --k)
                m.components += " I" + std::to_string(pick(instanceCount));
        }
    }
    const auto target = [&]() -> const std::string& {
        const bool fromShared = !shared.empty() && (own.empty() || pick(4) == 0);
        const std::vector<std::string>& from = fromShared ? shared : own;
        return from[static_cast<std::size_t>(pick(static_cast<int>(from.size())))];
    };
    if (own.empty() && shared.empty())
        return m;
    const char* types[] = {"revolute", "revolute", "translational", "fixed"};
    for (int j = pick(10) + 1; j > 0; --j) {
        const std::string type = types[pick(4)];
        m.joints += type + " " + target();
        if (type != "fixed")
            m.joints += " " + target();
        m.joints += "; ";
    }
    return m;
}

TEST(LinkEquivalence, LongPartListsThatFewJointsTouchGiveWhatTheContractsStepsGive) {
    std::mt19937 random(20261225);
    int builtTrees = 0, failedTrees = 0, children = 0;
    for (int round = 0; round < 1500; ++round) {
        const RandomMechanism shape = longListMechanism(random);
        SCOPED_TRACE(shape.components + " / " + shape.joints);
        Mechanism mechanism(shape.components, shape.joints, "", shape.extra);
        Forest indexed, oracle;
        resolveBothWays(mechanism, indexed, oracle);
        for (std::size_t i = 0; i < indexed.roots.size(); ++i) {
            (indexed.built[i] ? builtTrees : failedTrees)++;
            ACL_PointerVector<const TELMUR_MechanismLink> list;
            indexed.roots[i]->getChildren(list);
            children += list.size();
        }
    }
    EXPECT_GT(builtTrees, 100);
    EXPECT_GT(failedTrees, 20);
    EXPECT_GT(children, 300);
}

TEST(LinkEquivalence, PathsOfASubtreeAreRepeatedAboveAndKeepTheirFirstOccurrence) {
    // A → B → C and A → D: B and D share the part path p; C has p,q and an absent entry.
    Mechanism mechanism("A: a1 a2 @r; B: b1 b2 @p; C: c1 @p,q @absent,unlabelled; D: d1 @p",
                        "revolute a1 b1; revolute b2 c1; revolute a2 d1");
    OwnedLink root(TELMUR_MechanismLink::create(mechanism.component("A")));
    ACL_PointerVector<TELMUR_MechanismComponent> working;
    for (const TELMUR_MechanismComponent* component : mechanism.components())
        working.push_back(const_cast<TELMUR_MechanismComponent*>(component));
    int placed = 0;
    ASSERT_TRUE(root->resolveChildren(mechanism.constraints(), working, placed));
    ASSERT_EQ(treeOf(*root), "A(B(C) D)");
    const rapidjson::Document json = links_test::jsonOf(*root);
    const auto pathsOf = [](const rapidjson::Value& link) {
        std::string text;
        for (const rapidjson::Value& path : link["JtReferences"].GetArray()) {
            text += "[";
            for (const rapidjson::Value& label : path.GetArray())
                text += std::string(label.GetString()) + ",";
            text += "]";
        }
        return text;
    };
    EXPECT_EQ(pathsOf(json), "[r,][p,][p,q,][,,]");
    EXPECT_EQ(pathsOf(json["Children"][0]), "[p,][p,q,][,,]");
    EXPECT_EQ(pathsOf(json["Children"][0]["Children"][0]), "[p,q,][,,]");
    EXPECT_EQ(pathsOf(json["Children"][1]), "[p,]");
}

} // namespace
