// telmur-bench-process: `telmur-import FILE` as a whole process against the work of the
// well-kept libraries alone, telmur-pugixml-rapidjson (pugixml's load_file of FILE, then
// RapidJSON parsing telmur-import's output and writing it again), on generated chains and
// branching trees of about 1 000 to 1 000 000 elements, indented and compact.
//
// Documents as in telmur-bench-road: a chain without JT parts, a tree of three children per
// occurrence with a JT part on each. Each program's standard output goes to a new file.
// Counters: Elements, FileMB; OutputMB, telmur-import's output; vsReference, the program's wall
// time over the reference's, from interleaved pairs, the median (goal for telmur_import: at
// most 1); PeakMB and PeakPerFileByte, the program's peak resident size (VmHWM, read from
// /proc as it exits: the process is traced only to stop it there).
#include "BenchSupport.h"
#include "DocumentGenerator.h"
#include "ProcessRun.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

namespace {

using telmur_bench::GeneratorOptions;
using telmur_bench::runProcess;
using telmur_bench::Shape;

enum class Program { TelmurImport, Reference };

struct Case {
    std::string document;
    std::string json; // telmur-import's output, which the reference parses
    std::size_t elements = 0;
    double documentBytes = 0;
    double jsonBytes = 0;
};

class Cases {
public:
    // The document of about `elements` elements of the shape, and telmur-import's output for it
    // in the form asked; an empty document path when either cannot be made.
    const Case& get(std::size_t elements, Shape shape, bool compact) {
        const auto key = std::make_tuple(elements, shape, compact);
        auto found = m_cases.find(key);
        if (found != m_cases.end())
            return found->second;
        const std::string name =
            std::string(shape == Shape::Tree ? "tree-" : "chain-") + std::to_string(elements);
        Case c;
        c.document = (m_scratch.dir() / (name + ".xml")).string();
        c.json = (m_scratch.dir() / (name + (compact ? "-compact" : "") + ".json")).string();
        GeneratorOptions options;
        options.shape = shape;
        options.jtParts = shape == Shape::Tree;
        options.occurrences = telmur_bench::occurrencesForElements(elements, options);
        std::error_code error;
        if (!std::filesystem::exists(c.document, error) &&
            !telmur_bench::writeDocumentFile(c.document, options))
            c.document.clear();
        if (!c.document.empty() &&
            !runProcess(command(Program::TelmurImport, c, compact), c.json).ok)
            c.document.clear();
        if (!c.document.empty()) {
            c.documentBytes = double(std::filesystem::file_size(c.document, error));
            c.jsonBytes = double(std::filesystem::file_size(c.json, error));
            c.elements = telmur_bench::countElementsInFile(c.document);
        }
        return m_cases.emplace(key, c).first->second;
    }

    static std::vector<std::string> command(Program program, const Case& c, bool compact) {
        std::vector<std::string> words;
        if (program == Program::TelmurImport) {
            words.push_back(TELMUR_IMPORT_PATH);
            if (compact)
                words.push_back("--compact");
            words.push_back(c.document);
        } else {
            words.push_back(TELMUR_REFERENCE_PATH);
            if (compact)
                words.push_back("--compact");
            words.push_back(c.document);
            words.push_back(c.json);
        }
        return words;
    }

    std::string output() const { return (m_scratch.dir() / "output.json").string(); }

private:
    telmur_bench::ScratchFolder m_scratch{"telmur-bench-process"};
    std::map<std::tuple<std::size_t, Shape, bool>, Case> m_cases;
};

Cases& cases() {
    static Cases s_cases;
    return s_cases;
}

void Process(benchmark::State& state, Program program) {
    const bool compact = state.range(2) != 0;
    const Case& c = cases().get(std::size_t(state.range(0)),
                                state.range(1) ? Shape::Tree : Shape::Chain, compact);
    if (c.document.empty()) {
        state.SkipWithError("cannot make the document or telmur-import's output for it");
        return;
    }
    const std::string output = cases().output();
    const std::vector<std::string> mine = Cases::command(program, c, compact);
    const std::vector<std::string> reference = Cases::command(Program::Reference, c, compact);
    double peak = 0;
    for (auto _ : state) {
        const telmur_bench::ProcessRun run = runProcess(mine, output);
        if (!run.ok) {
            state.SkipWithError("the program failed");
            return;
        }
        peak = std::max(peak, run.peakBytes);
        state.SetIterationTime(run.seconds);
    }

    const int pairs = c.elements > 200000 ? 3 : 7;
    std::vector<double> ratios;
    for (int i = 0; i < pairs; ++i) {
        const telmur_bench::ProcessRun theirs = runProcess(reference, output);
        const telmur_bench::ProcessRun ours = runProcess(mine, output);
        if (theirs.ok && ours.ok)
            ratios.push_back(ours.seconds / theirs.seconds);
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["Elements"] = double(c.elements);
    state.counters["FileMB"] = c.documentBytes / 1e6;
    state.counters["OutputMB"] = c.jsonBytes / 1e6;
    state.counters["vsReference"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    state.counters["PeakMB"] = peak / 1e6;
    state.counters["PeakPerFileByte"] = peak / c.documentBytes;
}

void sizesAndForms(benchmark::internal::Benchmark* bench) {
    for (int compact = 0; compact <= 1; ++compact)
        for (int tree = 0; tree <= 1; ++tree)
            for (int n : {1000, 10000, 100000, 1000000})
                bench->Args({n, tree, compact});
    bench->ArgNames({"N", "tree", "compact"})->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(Process, telmur_import, Program::TelmurImport)->Apply(sizesAndForms);
BENCHMARK_CAPTURE(Process, pugixml_rapidjson, Program::Reference)->Apply(sizesAndForms);

} // namespace

int main(int argc, char** argv) {
    return telmur_bench::runBenchmarks(argc, argv, "warm");
}
