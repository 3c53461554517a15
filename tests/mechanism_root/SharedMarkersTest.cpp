// One mechanism instance placed by every component of a long chain: its markers are shared by
// the components, their parts and the links, never copied per component, so the analysis runs
// within a memory limit far below what one copy per component would take.
#include "Fixture.h"
#include "support/Chains.h"

#include <sys/resource.h>

#include <fstream>

using namespace root_test;

namespace {

constexpr int kComponents = 3000;
constexpr int kSharedMarkers = 3000;
// One copy of the instance's markers per component would take kComponents * kSharedMarkers
// pointers, 72 MB; the analysis is allowed a third of that.
constexpr std::size_t kAllowance = 24u << 20;

// The process's address space in bytes, from /proc.
std::size_t addressSpace() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Lowers the soft limit of the address space for its life, then restores it.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(std::size_t bytes) {
        getrlimit(RLIMIT_AS, &m_old);
        rlimit limited = m_old;
        limited.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_AS, &limited) == 0;
    }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &m_old); }
    bool isSet() const { return m_set; }

private:
    rlimit m_old{};
    bool m_set = false;
};

TEST(RootSharedMarkers, AnInstancePlacedByEveryComponentIsNeverCopied) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address space limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address space limit";
#endif
#endif
    // A chain held by a fixed joint at c0, each component placing the instance "ins" of
    // kSharedMarkers markers besides its own markers a(i) and b(i).
    const Model model(telmur_test::revoluteChain(
        kComponents,
        {.markersAtTheEnds = true, .fixedAtTheStart = true, .sharedMarkers = kSharedMarkers}));
    const std::int64_t before = BaseDLL::testing::liveBlocks();
    int levels = -1;
    int markersOfTheTip = -1;
    {
        AddressSpaceLimit limit(addressSpace() + kAllowance);
        ASSERT_TRUE(limit.isSet());
        TELMUR_MechanismRoot* root = TELMUR_MechanismRoot::create(model.document());
        if (root) {
            const TELMUR_MechanismLink* tip =
                links_test::firstChildTip(root->getHierarchies()[0], levels);
            markersOfTheTip = tip->getComponent()->getNumMarkers();
            delete root;
        }
    }
    EXPECT_EQ(levels, kComponents - 1);
    EXPECT_EQ(markersOfTheTip, kSharedMarkers + 2);
    EXPECT_EQ(BaseDLL::testing::liveBlocks(), before);
}

} // namespace
