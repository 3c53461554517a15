// telmur-bench-loops: the loop view and the mobility (buildLoopView, then analyseMobility) of
// generated mechanisms, the document loaded and analysed once beforehand.
//
// Mechanisms: "locked" is a chain of N + 1 bodies, each two joined by two revolute joints about
// parallel axes: N independent loops, each a biconnected block of its own; "chain" is the same
// chain with one joint per pair (no loop: the cost of the view on a tree); "ladder" is two rails
// of N bodies joined by N rungs: N loops that share their joints in one block, whose rank costs
// O(r·c·min(r, c)) for r = 5N constraints on c = 2N coordinates (past 2·10^8 steps, from 215
// rungs, it is not ranked).
// Counters: Joints; nsPerJoint (goal for locked and chain: about constant from 1 000 to 100 000,
// that is time linear in the number of joints).
#include "BenchSupport.h"

#include "LoopView.h"
#include "Mobility.h"

#include <telmur/Mechanism.h>
#include <telmur/SDK.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

enum class Shape { Locked, Chain, Ladder };

const char* shapeName(Shape shape) {
    switch (shape) {
    case Shape::Locked:
        return "locked";
    case Shape::Chain:
        return "chain";
    case Shape::Ladder:
        break;
    }
    return "ladder";
}

struct Mechanism {
    std::ostringstream markers; // the occurrences
    std::ostringstream joints;  // the constraint instances
    std::string refs;
    int count = 0;

    void joint(const std::string& id, const std::string& a, const std::string& b) {
        refs += (refs.empty() ? "#" : " #") + id;
        joints << "<ConstraintInstance id=\"" << id << "\" instancedRef=\"#rev\">"
               << "<ConstraintTargetRef targetRef=\"#" << a << "\"/><ConstraintTargetRef "
               << "targetRef=\"#" << b << "\"/></ConstraintInstance>\n";
        ++count;
    }
};

std::string marker(const std::string& id, double x, double y) {
    return "<Marker id=\"" + id + "\"><Transform type=\"translate\">" + std::to_string(x) + " " +
           std::to_string(y) + " 0</Transform></Marker>";
}

// The document of a shape of n loops (n links for the chain), and its number of joints.
std::string generate(Shape shape, int n, int& jointCount) {
    Mechanism m;
    m.refs = "#fix";
    m.joints << "<ConstraintInstance id=\"fix\" instancedRef=\"#fixed\"><ConstraintTargetRef "
                "targetRef=\"#g0\"/></ConstraintInstance>\n";
    m.count = 1;
    std::ostringstream bodies;
    if (shape == Shape::Ladder) {
        bodies << "<MechanismOccurrence id=\"G\" name=\"G\"><Marker id=\"g0\"/>"
               << marker("gl", 0, 1) << marker("gr", 1, 1) << "</MechanismOccurrence>\n";
        for (int i = 1; i <= n; ++i) {
            const std::string s = std::to_string(i);
            for (const char* side : {"L", "R"})
                bodies << "<MechanismOccurrence id=\"" << side << s << "\" name=\"" << side << s
                       << "\">" << marker(side + s + "-in", 0, 0) << marker(side + s + "-out", 0, 1)
                       << marker(side + s + "-rung", side[0] == 'L' ? 0.5 : -0.5, 0)
                       << "</MechanismOccurrence>\n";
            const std::string previous = std::to_string(i - 1);
            m.joint("l" + s, i == 1 ? "gl" : "L" + previous + "-out", "L" + s + "-in");
            m.joint("r" + s, i == 1 ? "gr" : "R" + previous + "-out", "R" + s + "-in");
            m.joint("rung" + s, "L" + s + "-rung", "R" + s + "-rung");
        }
    } else {
        for (int i = 0; i <= n; ++i) {
            const std::string s = std::to_string(i);
            bodies << "<MechanismOccurrence id=\"B" << s << "\" name=\"B" << s << "\">"
                   << (i == 0 ? "<Marker id=\"g0\"/>" : "") << marker("a-in" + s, 0, 0)
                   << marker("b-in" + s, 0.1, 0) << marker("a-out" + s, 1, 0)
                   << marker("b-out" + s, 1.1, 0) << "</MechanismOccurrence>\n";
            if (i == 0)
                continue;
            const std::string previous = std::to_string(i - 1);
            m.joint("a" + s, "a-out" + previous, "a-in" + s);
            if (shape == Shape::Locked)
                m.joint("b" + s, "b-out" + previous, "b-in" + s);
        }
    }
    jointCount = m.count;
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document "
           "xmlns=\"urn:telmur:schema:6.0\">\n<DocumentHeader id=\"h\" traverseRootRefs=\"#v\"/>\n"
           "<Constraint id=\"rev\" type=\"joint\"><JointData type=\"revolute\"/></Constraint>\n"
           "<Constraint id=\"fixed\" type=\"joint\"><JointData type=\"fixed\"/></Constraint>\n"
           "<MechanismRevisionView id=\"v\" gdeInstanceRefs=\"" +
           m.refs + "\">\n" + bodies.str() + "</MechanismRevisionView>\n" + m.joints.str() +
           "</Document>\n";
}

// A generated document, loaded and analysed once per shape and size.
class Loaded {
public:
    static const Loaded& get(Shape shape, int n) {
        static std::map<std::pair<Shape, int>, std::unique_ptr<Loaded>> cache;
        std::unique_ptr<Loaded>& entry = cache[{shape, n}];
        if (!entry)
            entry.reset(new Loaded(shape, n));
        return *entry;
    }
    ~Loaded() {
        m_analysis.reset();
        m_document.reset();
    }
    const TELMUR_MechanismRoot* root() const { return m_analysis->getRoot(); }
    int joints() const { return m_joints; }

private:
    Loaded(Shape shape, int n) {
        static telmur_bench::ScratchFolder folder("telmur-bench-loops");
        const std::filesystem::path path =
            folder.dir() / (std::string(shapeName(shape)) + std::to_string(n) + ".xml");
        std::ofstream(path) << generate(shape, n, m_joints);
        m_data = std::make_unique<TELMUR_Data>(path.c_str(), &m_result);
        m_document = std::make_unique<TELMUR_Document>(*m_data, &m_result);
        m_analysis = std::make_unique<TELMUR_MechanismAnalysis>(*m_document);
    }

    telmur_api::Result m_result;
    std::unique_ptr<TELMUR_Data> m_data;
    std::unique_ptr<TELMUR_Document> m_document;
    std::unique_ptr<TELMUR_MechanismAnalysis> m_analysis;
    int m_joints = 0;
};

void LoopsAndMobility(benchmark::State& state, Shape shape, int n) {
    const Loaded& loaded = Loaded::get(shape, n);
    if (!loaded.root()) {
        state.SkipWithError("no mechanism was analysed");
        return;
    }
    double total = 0;
    int loops = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const telmur_export::LoopView view = telmur_export::buildLoopView(loaded.root(), {}, "");
        const telmur_export::Mobility mobility = telmur_export::analyseMobility(view);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        loops = mobility.loops;
        benchmark::DoNotOptimize(mobility.rank);
    }
    state.counters["Joints"] = loaded.joints();
    state.counters["Loops"] = loops;
    state.counters["nsPerJoint"] = total * 1e9 / loaded.joints() / state.iterations();
}

} // namespace

int main(int argc, char** argv) {
    for (const Shape shape : {Shape::Locked, Shape::Chain})
        for (const int n : {1000, 10000, 100000})
            benchmark::RegisterBenchmark(
                (std::string("Loops/") + shapeName(shape) + "/" + std::to_string(n)).c_str(),
                LoopsAndMobility, shape, n)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    for (const int n : {25, 50, 100, 200, 400})
        benchmark::RegisterBenchmark(("Loops/ladder/" + std::to_string(n)).c_str(),
                                     LoopsAndMobility, Shape::Ladder, n)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    return telmur_bench::runBenchmarks(argc, argv, "warm");
}
