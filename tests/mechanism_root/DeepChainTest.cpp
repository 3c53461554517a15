// A chain of 100 000 components joined by revolute joints, without a fixed joint: found,
// resolved, written and destroyed by the root on a thread with a small stack, so that any
// recursion per level of depth would overflow it.
#include "Fixture.h"
#include "support/Chains.h"

#include <pthread.h>

using namespace root_test;

namespace {

constexpr int kLength = 100000;

// Runs f on a thread with a stack of the given size.
template <class F> void onSmallStack(std::size_t bytes, F f) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, bytes);
    pthread_t thread;
    const auto run = [](void* argument) -> void* {
        (*static_cast<F*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, &f), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

TEST(RootDeepChain, AHundredThousandLevelsOnASmallStack) {
    // c0 has only marker b0, the last component only its marker a.
    const Model model(telmur_test::revoluteChain(kLength));
    const std::int64_t before = BaseDLL::testing::liveBlocks();
    std::string text;
    int levels = -1;
    std::size_t names = 0;
    onSmallStack(512 * 1024, [&] {
        ACL_StringVector candidates;
        TELMUR_MechanismRoot::getNamesOfPotentialHierarchyRoots(model.document(), candidates);
        names = static_cast<std::size_t>(candidates.size());
        TELMUR_MechanismRoot* root = TELMUR_MechanismRoot::create(model.document());
        if (!root)
            return;
        // The last candidate (c(n-1)) is resolved first and takes the whole chain; c0's own
        // hierarchy then fails.
        links_test::firstChildTip(root->getHierarchies()[0], levels);
        TELMUR_ApplicationRefPathVector paths;
        root->addJtReferencePaths(paths);
        Halvoran::JsonDocument json;
        root->writeToJson(json.root());
        text = json.toString(false);
        delete root;
    });
    EXPECT_EQ(names, 2u);
    ASSERT_EQ(levels, kLength - 1);
    EXPECT_EQ(BaseDLL::testing::liveBlocks(), before);

    // Read without building a tree of the text: one "Children" member per level below the
    // top, and the deepest link bound at c0's marker.
    std::size_t children = 0;
    for (std::size_t at = 0; (at = text.find("\"Children\":[", at)) != std::string::npos; ++at)
        ++children;
    EXPECT_EQ(children, std::size_t(kLength - 1));
    EXPECT_NE(text.rfind("\"BindingMarker\":\"b0\""), std::string::npos);
    EXPECT_EQ(text.find("\"Hierarchies\":[{\"ClassType\":\"MechanismLink\",\"Children\""),
              text.find("\"Hierarchies\""));
}

} // namespace
