// A root written into a host document with a size limit: every link of a chain writes the JT
// paths of its whole subtree, so the full text would grow with the square of the chain; the
// writers stop at the host's first refusal, and the document is left over its limit, holding no
// more than the limit allows.
#include "Fixture.h"

#include <sys/resource.h>

#include <sstream>

using namespace root_test;

namespace {

constexpr int kLinks = 20000;

// A chain c0 ... c(n-1) held by a fixed joint at c0, every component with a JT part of its own.
std::string jtChain(int n) {
    std::ostringstream xml;
    xml << "<DocumentHeader id=\"h\" traverseRootRefs=\"#view\"/>\n"
           "<Constraint id=\"rev\" type=\"joint\"><JointData type=\"revolute\"/></Constraint>\n"
           "<Constraint id=\"fix\" type=\"joint\"><JointData type=\"fixed\"/></Constraint>\n"
           "<MechanismRevisionView id=\"view\" gdeInstanceRefs=\"#f";
    for (int i = 0; i + 1 < n; ++i)
        xml << " #j" << i;
    xml << "\">\n";
    for (int i = 0; i < n; ++i)
        xml << "<MechanismOccurrence id=\"c" << i << "\"><Marker id=\"a" << i
            << "\"/><Marker id=\"b" << i << "\"/><GDEReference id=\"g" << i
            << "\" type=\"implementation\" pathRefs=\"#x" << i << "\"/></MechanismOccurrence>\n";
    xml << "</MechanismRevisionView>\n<ConstraintInstance id=\"f\" instancedRef=\"#fix\">"
           "<ConstraintTargetRef id=\"tf\" targetRef=\"#a0\"/></ConstraintInstance>\n";
    for (int i = 0; i + 1 < n; ++i)
        xml << "<ConstraintInstance id=\"j" << i
            << "\" instancedRef=\"#rev\"><ConstraintTargetRef id=\"t" << i << "\" targetRef=\"#b"
            << i << "\"/><ConstraintTargetRef id=\"u" << i << "\" targetRef=\"#a" << i + 1
            << "\"/></ConstraintInstance>\n";
    for (int i = 0; i < n; ++i)
        xml << "<ExternalReference id=\"x" << i << "\"><ApplicationRef application=\"JT_property\" "
            << "label=\"part" << i << ".jt\"/></ExternalReference>\n";
    return xml.str();
}

TEST(RootOutputLimit, WritersStopAtTheHostsFirstRefusal) {
    const Model model(jtChain(kLinks));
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
