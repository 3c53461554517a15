// One mechanism instance placed by every component of a long chain: its markers are shared by
// the components, their parts and the links, never copied per component, so the analysis runs
// within a memory limit far below what one copy per component would take.
#include "Fixture.h"

#include <sys/resource.h>

#include <fstream>
#include <sstream>

using namespace root_test;

namespace {

constexpr int kComponents = 3000;
constexpr int kSharedMarkers = 3000;
// One copy of the instance's markers per component would take kComponents * kSharedMarkers
// pointers, 72 MB; the analysis is allowed a third of that.
constexpr std::size_t kAllowance = 24u << 20;

// A chain c0 ... c(n-1) held by a fixed joint at c0, each component placing the instance "ins"
// of m markers besides its own markers a(i) and b(i).
std::string sharedInstanceChain(int n, int m) {
    std::ostringstream xml;
    xml << "<DocumentHeader id=\"h\" traverseRootRefs=\"#view\"/>\n"
           "<Constraint id=\"rev\" type=\"joint\"><JointData type=\"revolute\"/></Constraint>\n"
           "<Constraint id=\"fix\" type=\"joint\"><JointData type=\"fixed\"/></Constraint>\n"
           "<MechanismInstance id=\"ins\">";
    for (int k = 0; k < m; ++k)
        xml << "<Marker id=\"s" << k << "\"/>";
    xml << "</MechanismInstance>\n<MechanismRevisionView id=\"view\" gdeInstanceRefs=\"#f";
    for (int i = 0; i + 1 < n; ++i)
        xml << " #j" << i;
    xml << "\">\n";
    for (int i = 0; i < n; ++i)
        xml << "<MechanismOccurrence id=\"c" << i << "\" instanceRefs=\"#ins\"><Marker id=\"a" << i
            << "\"/><Marker id=\"b" << i << "\"/></MechanismOccurrence>\n";
    xml << "</MechanismRevisionView>\n<ConstraintInstance id=\"f\" instancedRef=\"#fix\">"
           "<ConstraintTargetRef id=\"tf\" targetRef=\"#a0\"/></ConstraintInstance>\n";
    for (int i = 0; i + 1 < n; ++i)
        xml << "<ConstraintInstance id=\"j" << i
            << "\" instancedRef=\"#rev\"><ConstraintTargetRef id=\"t" << i << "\" targetRef=\"#b"
            << i << "\"/><ConstraintTargetRef id=\"u" << i << "\" targetRef=\"#a" << i + 1
            << "\"/></ConstraintInstance>\n";
    return xml.str();
}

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
    const Model model(sharedInstanceChain(kComponents, kSharedMarkers));
    const std::int64_t before = BaseDLL::testing::liveBlocks();
    int levels = -1;
    int markersOfTheTip = -1;
    {
        AddressSpaceLimit limit(addressSpace() + kAllowance);
        ASSERT_TRUE(limit.isSet());
        TELMUR_MechanismRoot* root = TELMUR_MechanismRoot::create(model.document());
        if (root) {
            levels = 0;
            const TELMUR_MechanismLink* link = root->getHierarchies()[0];
            for (ACL_PointerVector<const TELMUR_MechanismLink> children;; ++levels) {
                children.removeAll();
                link->getChildren(children);
                if (children.isEmpty())
                    break;
                link = children[0];
            }
            markersOfTheTip = link->getComponent()->getNumMarkers();
            delete root;
        }
    }
    EXPECT_EQ(levels, kComponents - 1);
    EXPECT_EQ(markersOfTheTip, kSharedMarkers + 2);
    EXPECT_EQ(BaseDLL::testing::liveBlocks(), before);
}

} // namespace
