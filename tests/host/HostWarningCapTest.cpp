// The cap on the export warnings printed on standard error: at most 40 per output, then one
// line with the count of the others; -q prints none. The warnings' own texts are not looked at:
// a chain whose every joint has limits in a unit that no format knows gives one warning per
// joint in each output, and only the lines of each output are counted.
#include "HostRun.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

namespace {

using telmur_test::Ran;
using telmur_test::runTool;
using telmur_test::TempDir;

constexpr int kCap = 40;

// c0 ... c(joints), joined by the revolute joints j0 ... j(joints - 1), limited in "grad".
std::string chain(int joints) {
    std::ostringstream xml;
    xml << "<DocumentHeader id=\"h\" traverseRootRefs=\"#v\"/>\n"
        << "<Constraint id=\"rev\" type=\"joint\"><JointData type=\"revolute\"/></Constraint>\n"
        << "<MechanismRevisionView id=\"v\" gdeInstanceRefs=\"";
    for (int i = 0; i < joints; ++i)
        xml << (i ? " #j" : "#j") << i;
    xml << "\">\n";
    for (int i = 0; i <= joints; ++i)
        xml << "<MechanismOccurrence id=\"c" << i << "\" name=\"c" << i << "\">"
            << (i > 0 ? "<Marker id=\"a" + std::to_string(i) + "\"/>" : "")
            << (i < joints ? "<Marker id=\"b" + std::to_string(i) + "\"/>" : "")
            << "</MechanismOccurrence>\n";
    xml << "</MechanismRevisionView>\n";
    for (int i = 0; i < joints; ++i)
        xml << "<ConstraintInstance id=\"j" << i << "\" instancedRef=\"#rev\"><PropertyGroup id=\"p"
            << i << "\"><JointLimits id=\"l" << i
            << "\" degreeOfFreedom=\"rz\"><RangeWithUnit id=\"r" << i
            << "\" lowerLimit=\"-1\" upperLimit=\"1\" unit=\"grad\"/></JointLimits></PropertyGroup>"
            << "<ConstraintTargetRef id=\"t" << i << "\" targetRef=\"#b" << i
            << "\"/><ConstraintTargetRef id=\"u" << i << "\" targetRef=\"#a" << i + 1
            << "\"/></ConstraintInstance>\n";
    return telmur_test::document(xml.str());
}

const char* const kOutputs[] = {"urdf", "sdf", "mjcf"};

// The warning lines of each export ("urdf" for those of the URDF files) for a chain of that
// many joints, in the order printed.
std::map<std::string, std::vector<std::string>> warningsOf(int joints, const char* options = "") {
    const TempDir dir;
    const std::string document = dir / "chain.xml";
    telmur_test::writeFile(document, chain(joints));
    const Ran run =
        runTool(std::string(options) + " -o /dev/null --urdf " + (dir / "u") + " --sdf " +
                (dir / "m.sdf") + " --mjcf " + (dir / "m.xml") + " " + document);
    EXPECT_EQ(run.status, 0) << run.err;
    std::map<std::string, std::vector<std::string>> lines;
    std::istringstream err(run.err);
    for (std::string line; std::getline(err, line);) {
        const std::size_t at = line.find(": warning: ");
        const std::string output = at == std::string::npos ? "" : line.substr(0, at);
        const std::string name = output == dir / "m.sdf"            ? "sdf"
                                 : output == dir / "m.xml"          ? "mjcf"
                                 : output.rfind(dir / "u/", 0) == 0 ? "urdf"
                                                                    : "other";
        lines[name].push_back(line);
    }
    return lines;
}

TEST(HostWarningCap, AtMostFortyPerOutputThenTheCountOfTheOthers) {
    // The warnings of each output for a few joints, all printed: each joint adds one.
    auto two = warningsOf(2);
    auto three = warningsOf(3);
    EXPECT_EQ(two.count("other"), 0u);
    std::map<std::string, int> fixed; // the warnings that do not come from a joint
    for (const char* output : kOutputs) {
        ASSERT_EQ(three[output].size(), two[output].size() + 1) << output;
        fixed[output] = static_cast<int>(two[output].size()) - 2;
        ASSERT_LT(fixed[output], kCap - 2) << output;
    }
    for (const char* output : kOutputs) {
        // Exactly 40, one over, and many over.
        for (const int joints : {kCap - fixed[output], kCap + 1 - fixed[output], 75}) {
            const int warnings = joints + fixed[output];
            SCOPED_TRACE(std::string(output) + ", " + std::to_string(warnings) + " warnings");
            const std::vector<std::string> lines = warningsOf(joints)[output];
            const int shown = std::min(warnings, kCap);
            ASSERT_EQ(lines.size(), static_cast<std::size_t>(shown + (warnings > kCap)));
            // The first 40 are warnings of their own; the line after them counts the others.
            EXPECT_EQ(std::set<std::string>(lines.begin(), lines.begin() + shown).size(),
                      static_cast<std::size_t>(shown));
            if (warnings > kCap) {
                std::istringstream words(lines.back().substr(lines.back().find(": warning: ")));
                std::set<std::string> found;
                for (std::string word; words >> word;)
                    found.insert(word);
                EXPECT_EQ(found.count(std::to_string(warnings - kCap)), 1u) << lines.back();
            }
        }
    }
    // -q prints none of them.
    EXPECT_TRUE(warningsOf(75, "-q").empty());
}

} // namespace
