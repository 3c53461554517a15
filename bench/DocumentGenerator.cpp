// Synthetic documents of a given size, for benchmarks.
#include "DocumentGenerator.h"

#include <fstream>
#include <sstream>

namespace telmur_bench {

// Writes a synthetic mechanism as XML text and works out how many occurrences give a wanted number
// of elements. Occurrence 0 is the base, and joint i ties occurrence i to the parent computed
// here: with a branching of 3, occurrences 1 to 3 hang on 0 and occurrence 4 on 1. The parts of
// the document refer to one another by ids built from the same index, so an id changed in one
// writer must change in the others. The text and file forms both go through writeDocument, and the
// size estimate counts the start tags of generated samples.
std::size_t parentOf(std::size_t i, const GeneratorOptions& options) {
    if (i == 0)
        return 0;
    if (options.shape == Shape::Chain || options.branching == 0)
        return i - 1;
    return (i - 1) / options.branching;
}

namespace {

// Every fifth joint slides, the others turn.
bool isTranslational(std::size_t i) {
    return i % 5 == 0;
}

// Adds four elements, plus one for the world frame of the base, two for a tool frame and one for a
// part reference. The "-in" and "-out" markers are the ends that writeJoint connects.
void writeOccurrence(std::ostream& out, std::size_t i, bool jtPart) {
    out << "    <MechanismOccurrence id=\"o" << i << "\" name=\"Link" << i << "\">\n";
    if (i == 0)
        out << "      <Marker id=\"mk-world\" name=\"World frame\" type=\"baseFrame\"/>\n";
    // The offset cycles through seven values, 0 to 0.06: occurrence 9 gets 0.02.
    out << "      <Marker id=\"mk" << i << "-in\" type=\"referenceFrame\"/>\n"
        << "      <Marker id=\"mk" << i << "-out\" type=\"referenceFrame\">\n"
        << "        <Transform type=\"translate\">0 " << (i % 7) * 0.01 << " 0.25</Transform>\n"
        << "      </Marker>\n";
    if (i % 10 == 0)
        out << "      <Marker id=\"mk" << i << "-tool\" type=\"toolCentrePointFrame\">\n"
            << "        <Transform>1 0 0 0 0 0 -1 0 0 1 0 0 0.1 0 0.05 1</Transform>\n"
            << "      </Marker>\n";
    // The target "#ext" with the same index is written by writeDocument, under the same jtParts
    // option.
    if (jtPart)
        out << "      <GDEReference id=\"impl" << i << "\" type=\"implementation\" pathRefs=\"#ext"
            << i << "\"/>\n";
    out << "    </MechanismOccurrence>\n";
}

// Joins the parent's "-out" marker to the "-in" marker of occurrence i, so both occurrences must
// be in the document. The freedom, limits and unit follow from the joint kind and have to agree
// with it.
void writeJoint(std::ostream& out, std::size_t i, std::size_t parent) {
    bool slides = isTranslational(i);
    out << "  <ConstraintInstance id=\"j" << i << "\" name=\"Joint" << i << "\" instancedRef=\"#"
        << (slides ? "slide-joint" : "rev-joint") << "\">\n"
        << "    <PropertyGroup id=\"j" << i << "-props\">\n"
        << "      <JointLimits id=\"lim" << i << "\" degreeOfFreedom=\"" << (slides ? "z" : "rz")
        << "\">\n"
        << "        <RangeWithUnit lowerLimit=\"" << (slides ? "0" : "-3.14159")
        << "\" upperLimit=\"" << (slides ? "0.5" : "3.14159") << "\" unit=\""
        << (slides ? "m" : "rad") << "\"/>\n"
        << "      </JointLimits>\n"
        << "    </PropertyGroup>\n";
    // Even joints get a driver, two elements more than odd ones.
    if (i % 2 == 0)
        out << "    <DriverData id=\"drv" << i << "\">\n"
            << "      <DriverComponent id=\"drv" << i << "-c\" type=\"motor\" degreeOfFreedom=\""
            << (slides ? "z" : "rz") << "\" velocity=\"1.5\" acceleration=\"0.75\"/>\n"
            << "    </DriverData>\n";
    out << "    <ConstraintTargetRef id=\"j" << i << "-parent\" targetRef=\"#mk" << parent
        << "-out\"/>\n"
        << "    <ConstraintTargetRef id=\"j" << i << "-child\" targetRef=\"#mk" << i << "-in\"/>\n"
        << "  </ConstraintInstance>\n";
}

} // namespace

void writeDocument(std::ostream& out, const GeneratorOptions& options) {
    const std::size_t n = options.occurrences;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<Document xmlns=\"urn:telmur:schema:6.0\">\n"
        << "  <DocumentHeader id=\"header\" traverseRootRefs=\"#view\"/>\n"
        << "  <Mechanism id=\"mech\" name=\"Synthetic\"/>\n"
        << "  <MechanismRevision id=\"rev\" name=\"Synthetic\" revision=\"A\" "
           "masterRef=\"#mech\"/>\n"
        << "  <MechanismRevisionView id=\"view\" name=\"Synthetic\" revisionRef=\"#rev\"\n"
        << "                         gdeInstanceRefs=\"#fix";
    // The base has no joint of its own, so the list starts at 1. The ids point forward to the
    // instances that writeJoint writes at the end, and the line breaks only keep the attribute
    // readable.
    for (std::size_t i = 1; i < n; ++i)
        out << (i % 16 == 0 ? "\n                           #j" : " #j") << i;
    out << "\">\n";
    for (std::size_t i = 0; i < n; ++i)
        writeOccurrence(out, i, options.jtParts);
    out << "  </MechanismRevisionView>\n";
    for (std::size_t i = 0; i < (options.jtParts ? n : 0); ++i)
        out << "  <ExternalReference id=\"ext" << i << "\" location=\"parts/link" << i
            << ".jt\" format=\"JT\">\n"
            << "    <ApplicationRef application=\"JT_property\" label=\"parts/link" << i
            << ".jt\"/>\n"
            << "  </ExternalReference>\n";
    // The joint instances share these definitions: writeJoint names "rev-joint" or "slide-joint",
    // and the "fix" instance ties the world marker down.
    out << "  <Constraint id=\"rev-joint\" type=\"joint\"><JointData type=\"revolute\"/>"
           "</Constraint>\n"
        << "  <Constraint id=\"slide-joint\" type=\"joint\"><JointData type=\"translational\"/>"
           "</Constraint>\n"
        << "  <Constraint id=\"fix-joint\" type=\"joint\"><JointData type=\"fixed\"/>"
           "</Constraint>\n"
        << "  <ConstraintInstance id=\"fix\" instancedRef=\"#fix-joint\">\n"
        << "    <ConstraintTargetRef id=\"fix-world\" targetRef=\"#mk-world\"/>\n"
        << "  </ConstraintInstance>\n";
    for (std::size_t i = 1; i < n; ++i)
        writeJoint(out, i, parentOf(i, options));
    out << "</Document>\n";
}

// Counts each '<' followed by an ASCII letter, which leaves out end tags and the XML declaration:
// "<a><b/></a>" gives 2.
std::size_t countElements(const std::string& text) {
    std::size_t count = 0;
    // Comparing i + 1 with the size keeps an empty text from wrapping below zero and the
    // look-ahead inside the text.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const char c = text[i + 1];
        if (text[i] == '<' && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            ++count;
    }
    return count;
}

std::size_t countElementsInFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return countElements(text.str());
}

std::size_t occurrencesForElements(std::size_t elements, const GeneratorOptions& options) {
    // Every occurrence adds the same elements on average over a period of ten, beside a fixed
    // part; two sample documents give both.
    GeneratorOptions sample = options;
    // Both samples hold whole periods of ten and differ by 100 occurrences, so the variation
    // within a period cancels out.
    sample.occurrences = 10;
    const std::size_t small = countElements(generateDocument(sample));
    sample.occurrences = 110;
    const std::size_t large = countElements(generateDocument(sample));
    const double perOccurrence = double(large - small) / 100.0;
    // With parts, the small sample has 148 elements and each occurrence adds 14.2, which leaves a
    // fixed part of 6; 1426 wanted elements then give 1420 / 14.2 = 100 occurrences.
    const double fixed = double(small) - 10.0 * perOccurrence;
    const double wanted = (double(elements) - fixed) / perOccurrence;
    // The bound is tested before the cast because a negative double has no defined conversion to
    // an unsigned type.
    return wanted < 1.0 ? 1 : static_cast<std::size_t>(wanted + 0.5);
}

std::string generateDocument(const GeneratorOptions& options) {
    std::ostringstream out;
    writeDocument(out, options);
    return out.str();
}

bool writeDocumentFile(const std::string& path, const GeneratorOptions& options) {
    std::ofstream out(path, std::ios::binary);
    if (!out)
        return false;
    writeDocument(out, options);
    // Pushes the buffered text out first, so that a late write error shows in the state returned
    // below.
    out.flush();
    return static_cast<bool>(out);
}

} // namespace telmur_bench
