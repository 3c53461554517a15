// telmur-bench-mechanism: the mechanism analysis of generated mechanisms of 100, 1 000, 10 000
// and 100 000 components, side by side with building the document model of the same file, and
// the root's JSON.
//
// Mechanisms: "chain" (a fixed base and a chain of revolute and translational joints), "tree"
// (a fixed base and a branching tree, three children per link, each on an exit marker of its
// own) and "free" (a chain without fixed joint, whose two ends are the candidate roots). Every
// joint has limits, every other one a driver, every component a JT part, except the chains of
// 10 000 components and more: a link writes the JT paths of its whole subtree, so a chain's JSON
// with JT data grows with the square of its length.
//
// Analysis: getNamesOfPotentialHierarchyRoots, create, the root's addJtReferencePaths and the
// root's deletion, as telmur-import runs them. Counters: Components; ModelMs, the time to build
// and delete the document model of the same file (median of several rounds); vsModel, the
// analysis over that (goal: at most 2); nsPerComponent (goal: at 100 000 at most 2 times that
// at 1 000).
// RootJson: the root's writeToJson into a host document and its compact text written to
// /dev/null. Counters: Bytes, the text's size; nsPerByte (goal: about constant across sizes and
// shapes, that is time proportional to the bytes written).
//
// Hostile shapes, each at two sizes ten times apart (costs must grow with the size, not its
// square): "shared" is a chain whose N components all place one mechanism instance of N markers
// (Analysis counter PeakMB: the heap's peak during one analysis; the markers are shared, never
// copied per component); "names" is a chain whose N components have names the host refuses and
// that all fall into one bucket of a 101-bucket case-insensitive hash (Naming: every component's
// name asked, as a host asks them; nsPerName about constant).
//
// The heap: glibc adapts its mmap and trim thresholds to what ran before; both are fixed high
// so that freed memory is kept for the next round and the figures stay steady.
#include "BenchSupport.h"
#include "HeapProbe.h"

#include <telmur/Mechanism.h>
#include <telmur/SDK.h>

#include <Halvoran/HostAPI.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

// Names: components named so that the host refuses each name and every name falls in one bucket
// of the 101-bucket case-insensitive hash; RefusedNames: names the host refuses in the same way
// but spread as chance spreads them, the yardstick for the first.
enum class Shape { Chain, Tree, Free, Shared, Names, RefusedNames };

struct Case {
    Shape shape;
    std::size_t components;
    bool jt;
};

constexpr std::size_t kBranching = 3;

const char* shapeName(Shape shape) {
    switch (shape) {
    case Shape::Chain:
        return "chain";
    case Shape::Tree:
        return "tree";
    case Shape::Free:
        return "free";
    case Shape::Shared:
        return "shared";
    case Shape::Names:
        return "names";
    case Shape::RefusedNames:
        return "refused-names";
    }
    return "?";
}

std::size_t parentOf(const Case& c, std::size_t i) {
    return c.shape == Shape::Tree ? (i - 1) / kBranching : i - 1;
}

// The exit marker of parent p that component i hangs on.
std::string exitMarker(const Case& c, std::size_t i) {
    const std::size_t slot = c.shape == Shape::Tree ? (i - 1) % kBranching : 0;
    return "mk" + std::to_string(parentOf(c, i)) + "-o" + std::to_string(slot);
}

// N names that the host refuses (a leading digit) and that all share one bucket of the
// 101-bucket case-insensitive hash.
// n names that the host refuses (a leading digit); all in the first bucket when colliding.
std::vector<std::string> refusedNames(std::size_t n, bool colliding) {
    std::vector<std::string> names;
    for (std::size_t k = 0; names.size() < n; ++k) {
        std::string name = "9Part" + std::to_string(k);
        if (!colliding || ACL_String::hashIgnoreCase(name.c_str()) == 0)
            names.push_back(std::move(name));
    }
    return names;
}

void writeMechanism(std::ostream& out, const Case& c) {
    const std::size_t n = c.components;
    const bool fixed = c.shape != Shape::Free;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Document xmlns=\"urn:telmur:schema:6.0\">\n"
           "  <DocumentHeader id=\"header\" traverseRootRefs=\"#view\"/>\n"
           "  <Mechanism id=\"mech\" name=\"Generated\"/>\n"
           "  <MechanismRevision id=\"rev\" name=\"Generated\" revision=\"A\" "
           "masterRef=\"#mech\"/>\n"
           "  <MechanismRevisionView id=\"view\" name=\"Generated\" revisionRef=\"#rev\" "
           "gdeInstanceRefs=\"";
    if (fixed)
        out << "#fix";
    for (std::size_t i = 1; i < n; ++i)
        out << (i == 1 && !fixed ? "#j" : " #j") << i;
    out << "\">\n";
    const std::vector<std::string> names = c.shape == Shape::Names || c.shape == Shape::RefusedNames
                                               ? refusedNames(n, c.shape == Shape::Names)
                                               : std::vector<std::string>();
    for (std::size_t i = 0; i < n; ++i) {
        out << "    <MechanismOccurrence id=\"o" << i << "\" name=\""
            << (names.empty() ? "Link" + std::to_string(i) : names[i]) << "\""
            << (c.shape == Shape::Shared ? " instanceRefs=\"#shared\"" : "") << ">\n";
        if (i == 0 && fixed)
            out << "      <Marker id=\"mk-world\" type=\"baseFrame\"/>\n";
        if (i > 0)
            out << "      <Marker id=\"mk" << i << "-in\" type=\"referenceFrame\"/>\n";
        const std::size_t exits = c.shape == Shape::Tree ? kBranching : (i + 1 < n ? 1 : 0);
        for (std::size_t k = 0; k < exits; ++k)
            out << "      <Marker id=\"mk" << i << "-o" << k << "\" type=\"referenceFrame\">"
                << "<Transform type=\"translate\">0 " << k * 0.1 << " 0.25</Transform></Marker>\n";
        if (c.jt)
            out << "      <GDEReference id=\"impl" << i
                << "\" type=\"implementation\" pathRefs=\"#ext" << i << "\"/>\n";
        out << "    </MechanismOccurrence>\n";
    }
    out << "  </MechanismRevisionView>\n";
    if (c.shape == Shape::Shared) {
        out << "  <MechanismInstance id=\"shared\" name=\"Shared\">\n";
        for (std::size_t k = 0; k < n; ++k)
            out << "    <Marker id=\"sh" << k << "\" type=\"referenceFrame\"/>\n";
        out << "  </MechanismInstance>\n";
    }
    if (c.jt)
        for (std::size_t i = 0; i < n; ++i)
            out << "  <ExternalReference id=\"ext" << i << "\" location=\"parts/link" << i
                << ".jt\" format=\"JT\"><ApplicationRef application=\"JT_property\" "
                   "label=\"parts/link"
                << i << ".jt\"/></ExternalReference>\n";
    out << "  <Constraint id=\"rev-joint\" type=\"joint\"><JointData type=\"revolute\"/>"
           "</Constraint>\n"
           "  <Constraint id=\"slide-joint\" type=\"joint\"><JointData type=\"translational\"/>"
           "</Constraint>\n"
           "  <Constraint id=\"fix-joint\" type=\"joint\"><JointData type=\"fixed\"/>"
           "</Constraint>\n";
    if (fixed)
        out << "  <ConstraintInstance id=\"fix\" instancedRef=\"#fix-joint\">"
               "<ConstraintTargetRef id=\"fix-t\" targetRef=\"#mk-world\"/></ConstraintInstance>\n";
    for (std::size_t i = 1; i < n; ++i) {
        const bool slides = i % 5 == 0;
        out << "  <ConstraintInstance id=\"j" << i << "\" instancedRef=\"#"
            << (slides ? "slide-joint" : "rev-joint") << "\">\n"
            << "    <PropertyGroup id=\"j" << i << "-props\"><JointLimits id=\"lim" << i
            << "\" degreeOfFreedom=\"" << (slides ? "z" : "rz") << "\"><RangeWithUnit lowerLimit=\""
            << (slides ? "0" : "-3.14") << "\" upperLimit=\"" << (slides ? "0.5" : "3.14")
            << "\"/></JointLimits></PropertyGroup>\n";
        if (i % 2 == 0)
            out << "    <DriverData id=\"drv" << i << "\"><DriverComponent id=\"drv" << i
                << "-c\" type=\"constant\" degreeOfFreedom=\"" << (slides ? "z" : "rz")
                << "\" velocity=\"1.5\"/></DriverData>\n";
        out << "    <ConstraintTargetRef id=\"j" << i << "-p\" targetRef=\"#" << exitMarker(c, i)
            << "\"/>\n"
            << "    <ConstraintTargetRef id=\"j" << i << "-c\" targetRef=\"#mk" << i << "-in\"/>\n"
            << "  </ConstraintInstance>\n";
    }
    out << "</Document>\n";
}

// One generated, loaded file with its document model; the last one is kept between the calls
// the benchmark library makes for one case.
class Loaded {
public:
    explicit Loaded(const Case& c) : m_case(c) {
        const char* root = std::getenv("TELMUR_BENCH_TMP");
        const std::filesystem::path dir =
            std::filesystem::path(root && *root ? root : std::filesystem::temp_directory_path());
        m_path = (dir / ("telmur-bench-mechanism-" + std::to_string(::getpid()) + ".xml")).string();
        {
            std::ofstream out(m_path, std::ios::binary);
            writeMechanism(out, c);
        }
        m_data = std::make_unique<TELMUR_Data>(m_path.c_str(), &m_result.asSDKResult());
        m_document = std::make_unique<TELMUR_Document>(*m_data, nullptr);
    }
    ~Loaded() {
        m_document.reset();
        m_data.reset();
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    bool matches(const Case& c) const {
        return c.shape == m_case.shape && c.components == m_case.components && c.jt == m_case.jt;
    }
    const TELMUR_Data& data() const { return *m_data; }
    const TELMUR_Document& document() const { return *m_document; }

    static Loaded& get(const Case& c) {
        static std::unique_ptr<Loaded> last;
        if (!last || !last->matches(c)) {
            last.reset();
            last = std::make_unique<Loaded>(c);
        }
        return *last;
    }

private:
    Case m_case;
    std::string m_path;
    TELMUR_Result m_result;
    std::unique_ptr<TELMUR_Data> m_data;
    std::unique_ptr<TELMUR_Document> m_document;
};

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// What telmur-import asks of the library for one analysis.
void analyse(const TELMUR_Document& document, bool& built) {
    ACL_StringVector names;
    TELMUR_MechanismRoot::getNamesOfPotentialHierarchyRoots(document, names);
    TELMUR_MechanismRoot* root = TELMUR_MechanismRoot::create(document);
    built = root != nullptr;
    if (root) {
        TELMUR_ApplicationRefPathVector paths;
        root->addJtReferencePaths(paths);
        benchmark::DoNotOptimize(paths.size());
    }
    delete root;
}

// The median time of building and deleting the document model of the loaded file.
double modelSeconds(const Loaded& loaded, std::size_t components) {
    const int rounds = components >= 100000 ? 3 : components >= 10000 ? 5 : 11;
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const Clock::time_point start = Clock::now();
        {
            TELMUR_Document document(loaded.data(), nullptr);
            benchmark::DoNotOptimize(document.getAttribOwners().size());
        }
        times.push_back(seconds(Clock::now() - start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void Analysis(benchmark::State& state, Case c) {
    const Loaded& loaded = Loaded::get(c);
    const double model = modelSeconds(loaded, c.components);
    double total = 0;
    bool built = false;
    std::size_t peak = 0;
    for (auto _ : state) {
        const std::size_t before = telmur_bench::HeapProbe::current();
        telmur_bench::HeapProbe::resetPeak();
        const Clock::time_point start = Clock::now();
        analyse(loaded.document(), built);
        total += seconds(Clock::now() - start);
        peak = std::max(peak, telmur_bench::HeapProbe::peak() - before);
    }
    if (telmur_bench::HeapProbe::available())
        state.counters["PeakMB"] = static_cast<double>(peak) / 1e6;
    if (!built)
        state.SkipWithError("no root was built");
    const double each = total / static_cast<double>(state.iterations());
    state.counters["Components"] = static_cast<double>(c.components);
    state.counters["ModelMs"] = model * 1e3;
    state.counters["vsModel"] = each / model;
    state.counters["nsPerComponent"] = each * 1e9 / static_cast<double>(c.components);
}

void RootJson(benchmark::State& state, Case c) {
    const Loaded& loaded = Loaded::get(c);
    std::unique_ptr<TELMUR_MechanismRoot> root(TELMUR_MechanismRoot::create(loaded.document()));
    if (!root) {
        state.SkipWithError("no root was built");
        return;
    }
    std::FILE* sink = std::fopen("/dev/null", "wb");
    std::size_t bytes = 0;
    {
        Halvoran::JsonDocument json;
        root->writeToJson(json.root());
        bytes = json.toString(false).size();
    }
    double total = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        {
            Halvoran::JsonDocument json;
            root->writeToJson(json.root());
            json.write(sink, false);
        }
        total += seconds(Clock::now() - start);
    }
    std::fclose(sink);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["Bytes"] = static_cast<double>(bytes);
    state.counters["nsPerByte"] =
        total * 1e9 / (static_cast<double>(bytes) * static_cast<double>(state.iterations()));
}

// Every component's name, as a host walking the trees asks them.
void Naming(benchmark::State& state, Case c) {
    const Loaded& loaded = Loaded::get(c);
    std::unique_ptr<TELMUR_MechanismRoot> root(TELMUR_MechanismRoot::create(loaded.document()));
    if (!root) {
        state.SkipWithError("no root was built");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (const TELMUR_MechanismComponent* component : root->getComponents())
            benchmark::DoNotOptimize(component->getName().chars());
        total += seconds(Clock::now() - start);
    }
    state.counters["nsPerName"] =
        total * 1e9 / static_cast<double>(c.components) / static_cast<double>(state.iterations());
}

std::vector<Case> cases() {
    std::vector<Case> list;
    for (const std::size_t n : {100, 1000, 10000, 100000})
        list.push_back({Shape::Chain, n, n < 10000});
    for (const std::size_t n : {100, 1000, 10000, 100000})
        list.push_back({Shape::Tree, n, true});
    for (const std::size_t n : {1000, 100000})
        list.push_back({Shape::Free, n, false});
    for (const std::size_t n : {1000, 10000})
        list.push_back({Shape::Shared, n, false});
    return list;
}

std::string caseName(const Case& c) {
    return std::string(shapeName(c.shape)) + "/" + std::to_string(c.components) +
           (c.jt ? "/jt" : "/nojt");
}

} // namespace

int main(int argc, char** argv) {
    for (const Case& c : cases()) {
        benchmark::RegisterBenchmark(("Analysis/" + caseName(c)).c_str(), Analysis, c)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        // The shared shape's JSON lists the N markers of each of its N components: its size
        // grows with the square by its content (85 MB at 1 000, 8.5 GB at 10 000).
        if (c.shape != Shape::Shared)
            benchmark::RegisterBenchmark(("RootJson/" + caseName(c)).c_str(), RootJson, c)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
    for (const Shape shape : {Shape::Names, Shape::RefusedNames})
        for (const std::size_t n : {4000, 40000}) {
            const Case c{shape, n, false};
            benchmark::RegisterBenchmark(("Naming/" + caseName(c)).c_str(), Naming, c)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    return telmur_bench::runBenchmarks(argc, argv, "warm");
}
