// A root written into a host document with a size limit: every link of a chain writes the JT
// paths of its whole subtree, so the full text would grow with the square of the chain; the
// writers stop at the host's first refusal, and the document is left over its limit, holding no
// more than the limit allows.
#include "Fixture.h"
#include "support/Chains.h"

#include <sys/resource.h>

using namespace root_test;

namespace {

constexpr int kLinks = 20000;

TEST(RootOutputLimit, WritersStopAtTheHostsFirstRefusal) {
    // A chain held by a fixed joint at c0, every component with a JT part of its own.
    const Model model(telmur_test::revoluteChain(
        kLinks, {.markersAtTheEnds = true, .jtOnEveryLink = true, .fixedAtTheStart = true}));
    const OwnedRoot root(TELMUR_MechanismRoot::create(model.document()));
    ASSERT_TRUE(root);
    // The full text would be some 4 GB; writing must end long before a minute of CPU time.
    rlimit old{};
    getrlimit(RLIMIT_CPU, &old);
    rlimit bounded = old;
    bounded.rlim_cur = 60;
    setrlimit(RLIMIT_CPU, &bounded);
    for (const bool indented : {false, true}) {
        SCOPED_TRACE(indented ? "indented" : "compact");
        constexpr std::uint64_t limit = 1u << 20;
        Halvoran::JsonDocument json;
        json.setLimit(limit, indented);
        root->writeToJson(json.root());
        EXPECT_TRUE(json.overLimit());
        EXPECT_LE(json.size(indented), limit);
        EXPECT_EQ(json.toString(indented), "");
    }
    setrlimit(RLIMIT_CPU, &old);
}

} // namespace
