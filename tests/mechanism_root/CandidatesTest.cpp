// The candidate search through the marker index finds exactly what the plain walk over the
// components finds, on random mechanisms with shared markers, unsupported joints, joints with
// zero to five markers, markers on no component and markers joined to themselves; and it
// falls back to the walk when its memory cannot be had.
#include "Fixture.h"
#include "support/AllocatorBalance.h"

#include "mechanism/RootCandidates.h"

#include <random>
#include <sstream>

using namespace root_test;
namespace rc = TELMUR_RootCandidates;

namespace {

// A random mechanism in the notation of links_test::mechanismXml.
struct RandomMechanism {
    std::string components, joints, instances;
};

RandomMechanism randomMechanism(std::mt19937& random, bool withFixed) {
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    RandomMechanism m;
    std::vector<std::string> markers;
    // Shared instances: their markers belong to every component that refers to them.
    const int instanceCount = pick(4);
    for (int i = 0; i < instanceCount; ++i) {
        m.instances += (i ? "; I" : "I") + std::to_string(i) + ":";
        for (int k = pick(3); k > 0; --k) {
            const std::string id = "i" + std::to_string(i) + "m" + std::to_string(k);
            m.instances += " " + id;
            markers.push_back(id);
        }
    }
    const int componentCount = 2 + pick(10);
    for (int c = 0; c < componentCount; ++c) {
        m.components += (c ? "; C" : "C") + std::to_string(c) + ":";
        for (int k = pick(4); k > 0; --k) {
            const std::string id = "c" + std::to_string(c) + "m" + std::to_string(k);
            m.components += " " + id;
            markers.push_back(id);
        }
        if (instanceCount > 0 && pick(2) == 0) {
            const int first = pick(instanceCount), second = pick(instanceCount);
            m.components += " | I" + std::to_string(first);
            if (second != first)
                m.components += " I" + std::to_string(second);
        }
    }
    // A marker of no component.
    m.instances += std::string(m.instances.empty() ? "" : "; ") + "Loose: loose";
    markers.push_back("loose");
    const char* const types[] = {"revolute", "translational", "fixed", "spherical"};
    const int jointCount = 1 + pick(10);
    for (int j = 0; j < jointCount; ++j) {
        const std::string type = types[pick(4)];
        m.joints += (j ? "; " : "") + type;
        // Mostly the right number of markers, sometimes 0, 1, 3 or 5.
        int count = type == "fixed" ? 1 : 2;
        if (pick(6) == 0)
            count = std::vector<int>{0, 1, 3, 5}[pick(4)];
        std::string first;
        for (int k = 0; k < count; ++k) {
            std::string id = markers.empty() ? "nowhere" : markers[pick(int(markers.size()))];
            if (k == 1 && pick(12) == 0)
                id = first; // a joint from a marker to itself
            if (pick(20) == 0)
                id = "nowhere"; // unresolved
            if (k == 0)
                first = id;
            m.joints += " " + id;
        }
    }
    if (!withFixed) {
        // Replace the fixed joints by revolute ones.
        for (std::size_t at; (at = m.joints.find("fixed")) != std::string::npos;)
            m.joints.replace(at, 5, "revolute");
    }
    return m;
}

std::string describe(const rc::Candidates& candidates) {
    std::ostringstream text;
    for (const rc::Candidate& c : candidates)
        text << (c.constraint ? c.constraint->getID().c_str() : "-") << ":"
             << c.component->getOccurrence()->getID().c_str() << " ";
    return text.str();
}

TEST(RootCandidateSearch, TheIndexFindsWhatTheWalkFinds) {
    std::mt19937 random(20240611);
    int withCandidates = 0;
    for (int round = 0; round < 300; ++round) {
        const RandomMechanism m = randomMechanism(random, round % 2 == 0);
        SCOPED_TRACE(m.components + " / " + m.joints + " / " + m.instances);
        const links_test::Mechanism mechanism(m.components, m.joints, m.instances);
        rc::Candidates indexed, scanned;
        rc::find(mechanism.constraints(), mechanism.components(), indexed, rc::Lookup::Indexed);
        rc::find(mechanism.constraints(), mechanism.components(), scanned, rc::Lookup::Scanning);
        ASSERT_EQ(describe(indexed), describe(scanned));
        withCandidates += indexed.isEmpty() ? 0 : 1;
    }
    // The generator reaches both outcomes often.
    EXPECT_GT(withCandidates, 50);
    EXPECT_LT(withCandidates, 290);
}

TEST(RootCandidateSearch, WithoutMemoryForTheIndexItWalks) {
    const links_test::Mechanism mechanism("A: a1; B: b0 b1; C: c0",
                                          "revolute a1 b0; revolute b1 c0");
    rc::Candidates scanned;
    rc::find(mechanism.constraints(), mechanism.components(), scanned, rc::Lookup::Scanning);
    ASSERT_EQ(describe(scanned), "-:A -:C ");
    const std::int64_t before = BaseDLL::testing::liveBlocks();
    // Each allocation of the search fails in turn, until one search gets through.
    for (std::int64_t skip = 0;; ++skip) {
        ASSERT_LT(skip, 100);
        rc::Candidates indexed;
        indexed.reserve(4); // the result's own buffer is not what fails
        telmur_test::FailingAllocations failing(1, skip);
        rc::find(mechanism.constraints(), mechanism.components(), indexed);
        failing.stop();
        EXPECT_EQ(describe(indexed), describe(scanned)) << skip;
        if (failing.fired() == 0) {
            EXPECT_GT(skip, 0) << "the search allocates its index";
            break;
        }
    }
    EXPECT_EQ(BaseDLL::testing::liveBlocks(), before);
}

TEST(RootCandidateSearch, AComponentWithHundredsOfMarkersAndAStarOfJoints) {
    // A hub with 300 markers, each joined to a leaf: every leaf is a candidate, the hub is
    // reached from the last leaf first and takes all the others.
    std::string components = "Hub:";
    std::string joints;
    for (int i = 0; i < 300; ++i) {
        components += " h" + std::to_string(i);
        joints +=
            (i ? "; revolute h" : "revolute h") + std::to_string(i) + " l" + std::to_string(i);
    }
    for (int i = 0; i < 300; ++i)
        components += "; L" + std::to_string(i) + ": l" + std::to_string(i);
    const Model model(components, joints);
    ACL_StringVector names;
    TELMUR_MechanismRoot::getNamesOfPotentialHierarchyRoots(model.document(), names);
    ASSERT_EQ(names.size(), 300);
    EXPECT_STREQ(names[299].c_str(), "L299");
    const OwnedRoot root(TELMUR_MechanismRoot::create(model.document()));
    ASSERT_TRUE(root);
    // L299's tree holds the hub and the other 299 leaves; every other leaf's tree then fails
    // at the placed hub.
    ASSERT_EQ(root->getHierarchies().size(), 1);
    const TELMUR_MechanismLink& top = *root->getHierarchies()[0];
    EXPECT_EQ(links_test::nameOf(top), "L299");
    ACL_PointerVector<const TELMUR_MechanismLink> hub;
    top.getChildren(hub);
    ASSERT_EQ(hub.size(), 1);
    ACL_PointerVector<const TELMUR_MechanismLink> leaves;
    hub[0]->getChildren(leaves);
    EXPECT_EQ(leaves.size(), 299);
}

} // namespace
