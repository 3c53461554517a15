// telmur-bench-goals: the figures of the speed and memory goals, each from whole processes as a
// user runs them (`telmur-import --compact -o FILE`, or into a pipe), as medians of interleaved
// pairs against the yardstick of the figure:
//
//   RoadToFile   telmur-import --compact -o FILE over pugixml's load_file of the file
//                (telmur-pugixml-load), on a tree of 10 000 occurrences: vsLoadFile (goal 4);
//   RoadToPipe   the same with standard output a pipe drained as it is written (goal 5);
//   SdkLoad      the SDK's Load alone (telmur-sdk-load) over load_file (goal 1.2);
//   Peak         telmur-import's peak resident size over the file size, to a file and into a
//                pipe, on the tree and on 1 000 copies of the Romeo humanoid of the URDF corpus
//                (goals 4 and 6);
//   VsUrdfdom    telmur-import on 100 copies of Romeo (urdf2telmur.py --copies) over urdfdom's
//                check_urdf reading the same robot as URDF (bench/urdf_copies.py) (goal 0.5);
//   PerElement   telmur-import's time per element on a tree of 1 000 000 elements over that on
//                one of 10 000, each less the time of a run on one occurrence (goal 1.15).
//
// The documents are made on first use in a scratch folder removed at exit; the humanoid needs
// python3 and the source tree's tools, the urdfdom figure Debian's liburdfdom-tools.
#include "BenchSupport.h"
#include "DocumentGenerator.h"
#include "ProcessRun.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace {

using telmur_bench::median;
using telmur_bench::runProcess;

struct Document {
    std::string path; // empty when it cannot be made
    double bytes = 0;
    double elements = 0;
};

class Documents {
public:
    const Document& tree(std::size_t occurrences, bool countElements) {
        const std::string name = (countElements ? "tree-elements-" : "tree-occurrences-") +
                                 std::to_string(occurrences) + ".xml";
        return make(name, [&](const std::string& path) {
            telmur_bench::GeneratorOptions options;
            options.shape = telmur_bench::Shape::Tree;
            options.occurrences = countElements
                                      ? telmur_bench::occurrencesForElements(occurrences, options)
                                      : occurrences;
            return telmur_bench::writeDocumentFile(path, options);
        });
    }
    // Copies of the humanoid as a TELMUR document.
    const Document& humanoid(int copies) {
        return make("romeo-" + std::to_string(copies) + ".xml", [&](const std::string& path) {
            return shell("python3 " TELMUR_SOURCE_DIR "/tools/urdf2telmur.py --copies " +
                         std::to_string(copies) + " -o " + path + " " + kRomeo);
        });
    }
    // The same copies as one URDF robot.
    const Document& humanoidUrdf(int copies) {
        return make("romeo-" + std::to_string(copies) + ".urdf", [&](const std::string& path) {
            return shell("python3 " TELMUR_SOURCE_DIR "/bench/urdf_copies.py " +
                         std::string(kRomeo) + " " + std::to_string(copies) + " " + path);
        });
    }
    std::string output() const { return (m_scratch.dir() / "output.json").string(); }

private:
    static constexpr const char* kRomeo = TELMUR_SOURCE_DIR "/tests/data/urdf/romeo.urdf";

    static bool shell(const std::string& command) {
        return std::system((command + " 2> /dev/null").c_str()) == 0;
    }
    template <class Make> const Document& make(const std::string& name, Make&& write) {
        auto found = m_documents.find(name);
        if (found != m_documents.end())
            return found->second;
        Document document;
        document.path = (m_scratch.dir() / name).string();
        std::error_code error;
        if (!write(document.path) || !std::filesystem::exists(document.path, error)) {
            document.path.clear();
        } else {
            document.bytes = double(std::filesystem::file_size(document.path, error));
            document.elements = double(telmur_bench::countElementsInFile(document.path));
        }
        return m_documents.emplace(name, document).first->second;
    }
    telmur_bench::ScratchFolder m_scratch{"telmur-bench-goals"};
    std::map<std::string, Document> m_documents;
};

Documents& documents() {
    static Documents s_documents;
    return s_documents;
}

std::vector<std::string> import(const Document& document, const std::string& output) {
    std::vector<std::string> command{TELMUR_IMPORT_PATH, "--compact"};
    if (!output.empty()) {
        command.push_back("-o");
        command.push_back(output);
    }
    command.push_back(document.path);
    return command;
}

// The median over interleaved pairs of mine's time over theirs', run `pairs` times, with the
// largest peak of mine; false when a run failed.
struct Ratio {
    bool ok = true;
    double ratio = 0;
    double seconds = 0; // mine's median
    double peak = 0;
};
Ratio interleaved(const std::vector<std::string>& mine, const std::string& mineOutput,
                  const std::vector<std::string>& theirs, const std::string& theirsOutput,
                  int pairs) {
    Ratio result;
    std::vector<double> ratios, times;
    runProcess(mine, mineOutput); // warm the file cache
    runProcess(theirs, theirsOutput);
    for (int i = 0; i < pairs; ++i) {
        const telmur_bench::ProcessRun a = runProcess(theirs, theirsOutput);
        const telmur_bench::ProcessRun b = runProcess(mine, mineOutput);
        if (!a.ok || !b.ok) {
            result.ok = false;
            return result;
        }
        ratios.push_back(b.seconds / a.seconds);
        times.push_back(b.seconds);
        result.peak = std::max(result.peak, b.peakBytes);
    }
    result.ratio = median(ratios);
    result.seconds = median(times);
    return result;
}

void report(benchmark::State& state, const Ratio& ratio, const char* counter) {
    if (!ratio.ok) {
        state.SkipWithError("a run failed");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(ratio.seconds);
    state.counters[counter] = ratio.ratio;
}

const std::vector<std::string> loadFile(const Document& document) {
    return {TELMUR_PUGIXML_LOAD_PATH, document.path};
}

void RoadToFile(benchmark::State& state) {
    const Document& tree = documents().tree(10000, false);
    if (tree.path.empty())
        return state.SkipWithError("cannot make the document");
    const std::string out = documents().output();
    const Ratio ratio = interleaved(import(tree, out), "", loadFile(tree), "", 15);
    report(state, ratio, "vsLoadFile");
    state.counters["FileMB"] = tree.bytes / 1e6;
    state.counters["PeakPerFileByte"] = ratio.peak / tree.bytes;
}

void RoadToPipe(benchmark::State& state) {
    const Document& tree = documents().tree(10000, false);
    if (tree.path.empty())
        return state.SkipWithError("cannot make the document");
    const Ratio ratio = interleaved(import(tree, ""), "", loadFile(tree), "", 15);
    report(state, ratio, "vsLoadFile");
    state.counters["PeakPerFileByte"] = ratio.peak / tree.bytes;
}

void SdkLoad(benchmark::State& state) {
    const Document& tree = documents().tree(10000, false);
    if (tree.path.empty())
        return state.SkipWithError("cannot make the document");
    const Ratio ratio = interleaved({TELMUR_SDK_LOAD_PATH, tree.path}, "", loadFile(tree), "", 15);
    report(state, ratio, "vsLoadFile");
    state.counters["PeakPerFileByte"] = ratio.peak / tree.bytes;
}

// Peaks of telmur-import to a file and into a pipe, over the file size.
void Peak(benchmark::State& state, bool humanoid) {
    const Document& document =
        humanoid ? documents().humanoid(1000) : documents().tree(10000, false);
    if (document.path.empty())
        return state.SkipWithError("cannot make the document (python3 and tools/ needed)");
    const std::string out = documents().output();
    std::vector<double> file, pipe, times;
    for (int i = 0; i < 3; ++i) {
        const telmur_bench::ProcessRun toFile = runProcess(import(document, out), "");
        const telmur_bench::ProcessRun toPipe = runProcess(import(document, ""), "");
        if (!toFile.ok || !toPipe.ok)
            return state.SkipWithError("a run failed");
        file.push_back(toFile.peakBytes);
        pipe.push_back(toPipe.peakBytes);
        times.push_back(toFile.seconds);
    }
    for (auto _ : state)
        state.SetIterationTime(median(times));
    state.counters["FileMB"] = document.bytes / 1e6;
    state.counters["PeakPerFileByteToFile"] = median(file) / document.bytes;
    state.counters["PeakPerFileByteToPipe"] = median(pipe) / document.bytes;
}

void VsUrdfdom(benchmark::State& state) {
    const Document& telmur = documents().humanoid(100);
    const Document& urdf = documents().humanoidUrdf(100);
    if (telmur.path.empty() || urdf.path.empty())
        return state.SkipWithError("cannot make the documents (python3 and tools/ needed)");
    const std::string out = documents().output();
    const Ratio ratio = interleaved(import(telmur, out), "", {TELMUR_CHECK_URDF_PATH, urdf.path},
                                    (documents().output() + ".urdf.txt"), 11);
    report(state, ratio, "vsUrdfdom");
    state.counters["FileMB"] = telmur.bytes / 1e6;
    state.counters["UrdfMB"] = urdf.bytes / 1e6;
}

void PerElement(benchmark::State& state) {
    const Document& empty = documents().tree(1, false);
    const Document& small = documents().tree(10000, true);
    const Document& large = documents().tree(1000000, true);
    if (empty.path.empty() || small.path.empty() || large.path.empty())
        return state.SkipWithError("cannot make the documents");
    const std::string out = documents().output();
    // A run's own start and end (a document of one occurrence) are no element's time.
    auto timeOf = [&](const Document& document, int runs) {
        std::vector<double> times;
        for (int j = 0; j < runs; ++j)
            times.push_back(runProcess(import(document, out), "").seconds);
        return median(times);
    };
    std::vector<double> ratios;
    runProcess(import(large, out), "");
    for (int i = 0; i < 5; ++i) {
        const double start = timeOf(empty, 5);
        const double smallTime = timeOf(small, 5) - start;
        const double largeTime = timeOf(large, 1) - start;
        ratios.push_back((largeTime / large.elements) / (smallTime / small.elements));
    }
    for (auto _ : state)
        state.SetIterationTime(median(ratios));
    state.counters["Elements"] = large.elements;
    state.counters["PerElementVs10000"] = median(ratios);
}

BENCHMARK(RoadToFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(RoadToPipe)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SdkLoad)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peak, tree, false)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Peak, humanoid, true)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(VsUrdfdom)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PerElement)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return telmur_bench::runBenchmarks(argc, argv, "warm");
}
