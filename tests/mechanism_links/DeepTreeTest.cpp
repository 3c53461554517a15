// A chain of 100 000 links: resolved, walked, written and destroyed without a call per level,
// with everything it took given back.
#include "Fixture.h"
#include "support/Chains.h"

#include <rapidjson/error/en.h>

namespace {

constexpr int kLength = 100000;

TEST(DeepTree, ChainOfAHundredThousandLinks) {
    // Components c0 ... c(n-1), each with markers a (towards its parent) and b (towards its
    // child), joined b to a by revolute joints; the last also carries a JT part. The view lists
    // no instances: the constraints are made from the top-level instances.
    links_test::Mechanism mechanism(telmur_test::revoluteChain(
        kLength, {.listed = false, .markersAtTheEnds = true, .jtAtTheTip = true}));
    ASSERT_EQ(mechanism.components().size(), kLength);
    ACL_PointerVector<TELMUR_MechanismConstraint> constraints;
    for (const TELMURWrapper_AttribOwner* owner : mechanism.document().getAttribOwners())
        if (owner->isKindOf(TELMURWrapper_ConstraintInstance::Class()))
            constraints.push_back(TELMUR_MechanismConstraint::create(
                static_cast<const TELMURWrapper_ConstraintInstance&>(*owner)));
    ASSERT_EQ(constraints.size(), kLength - 1);

    const std::int64_t before = BaseDLL::testing::liveBlocks();
    {
        ACL_PointerVector<TELMUR_MechanismComponent> working;
        for (const TELMUR_MechanismComponent* component : mechanism.components())
            working.push_back(const_cast<TELMUR_MechanismComponent*>(component));
        int placed = 0;
        links_test::OwnedLink root(TELMUR_MechanismLink::create(working[0]));
        ASSERT_TRUE(root->resolveChildren(constraints, working, placed));
        EXPECT_EQ(placed, kLength - 1);

        // Walked level by level: each link has one child, the last none.
        int depth = 0;
        const TELMUR_MechanismLink* link = root.get();
        for (;;) {
            ACL_PointerVector<const TELMUR_MechanismLink> children;
            link->getChildren(children);
            if (children.isEmpty())
                break;
            ASSERT_EQ(children.size(), 1);
            link = children[0];
            ++depth;
        }
        EXPECT_EQ(depth, kLength - 1);
        EXPECT_STREQ(link->getName().c_str(), ("c" + std::to_string(kLength - 1)).c_str());

        // Every link repeats the tip's one path.
        TELMUR_ApplicationRefPathVector paths;
        root->addJtReferencePaths(paths);
        EXPECT_EQ(paths.size(), 1);

        Halvoran::JsonDocument json;
        root->writeToJson(json.root());
        const std::string text = json.toString(false);
        rapidjson::Document parsed;
        parsed.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
        ASSERT_FALSE(parsed.HasParseError()) << rapidjson::GetParseError_En(parsed.GetParseError());
        int levels = 0;
        const rapidjson::Value* node = &parsed;
        for (;;) {
            ASSERT_EQ((*node)["JtReferences"].Size(), 1u);
            EXPECT_STREQ((*node)["JtReferences"][0][0].GetString(), "tip.jt");
            if (!node->HasMember("Children"))
                break;
            node = &(*node)["Children"][0];
            ++levels;
        }
        EXPECT_EQ(levels, kLength - 1);
    }
    EXPECT_EQ(BaseDLL::testing::liveBlocks(), before);
    for (TELMUR_MechanismConstraint* constraint : constraints)
        delete constraint;
}

} // namespace
