// telmur-bench-road: the whole road of an import, stage by stage, against pugixml's load_file of
// the same file, on generated chains and branching trees of about 1 000 to 1 000 000 elements.
//
// Documents: telmur-gen's mechanism, as a chain without JT parts (with parts, a link's JSON
// repeats the JT paths of its whole subtree, and a chain's output grows with the square of its
// length) and as a tree of three children per occurrence with a JT part on each.
//
// Stages, each cumulative and each freeing everything it made before it ends:
//   pugixml   pugixml's load_file of the file, the reference;
//   load      TELMUR_Data: the SDK's Load with its load result;
//   model     + the TELMUR_Document, built and resolved;
//   analysis  + getNamesOfPotentialHierarchyRoots, TELMUR_MechanismRoot::create and the root's
//             addJtReferencePaths, as telmur-import runs them;
//   json      + the JSON of the document and of the root in one host document, written compact to
//             a file: the whole road.
// Counters: Elements and FileMB of the document; vsPugixml, the stage's time over load_file's
// (interleaved pairs, the median; goal for json: at most 5, for load: at most 1.5 with a warm
// heap); nsPerElement (goal for json: at 1 000 000 at most 1.3 times that at 10 000);
// PeakPerFileByte, the memory the stage adds at its peak over the file size, measured as the
// peak resident size of a new process of this program that runs the stage once, less that of
// one that does nothing (goals: json at most 6, load at most 4).
//
// The heap: TELMUR_BENCH_HEAP=fresh (the default) gives every round its memory from the system
// anew, as a host's one-shot import in a new process does; warm keeps freed memory.
#include "BenchSupport.h"
#include "DocumentGenerator.h"

#include <telmur/Mechanism.h>
#include <telmur/Model.h>
#include <telmur/SDK.h>

#include <Halvoran/HostAPI.h>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

using telmur_bench::GeneratorOptions;
using telmur_bench::Shape;

enum class Stage { Pugixml, Load, Model, Analysis, Json };

struct DocumentFile {
    std::string path;
    std::size_t elements = 0;
    double bytes = 0;
};

// The documents of this run, generated on first use into a scratch folder removed at exit.
class Documents {
public:
    const DocumentFile& get(std::size_t elements, Shape shape) {
        const auto key = std::make_pair(elements, shape);
        auto found = m_files.find(key);
        if (found != m_files.end())
            return found->second;
        GeneratorOptions options;
        options.shape = shape;
        options.jtParts = shape == Shape::Tree;
        options.occurrences = telmur_bench::occurrencesForElements(elements, options);
        const std::string text = telmur_bench::generateDocument(options);
        DocumentFile file;
        file.path = (m_scratch.dir() / ((shape == Shape::Tree ? "tree-" : "chain-") +
                                        std::to_string(elements) + ".xml"))
                        .string();
        file.elements = telmur_bench::countElements(text);
        file.bytes = double(text.size());
        if (std::FILE* out = std::fopen(file.path.c_str(), "wb")) {
            const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
            if (std::fclose(out) != 0 || !written)
                file.path.clear();
        } else {
            file.path.clear();
        }
        return m_files.emplace(key, file).first->second;
    }

    std::string output() const { return (m_scratch.dir() / "road.json").string(); }

private:
    telmur_bench::ScratchFolder m_scratch{"telmur-bench-road"};
    std::map<std::pair<std::size_t, Shape>, DocumentFile> m_files;
};

Documents& documents() {
    static Documents s_documents;
    return s_documents;
}

bool pugixmlLoad(const std::string& path) {
    pugi::xml_document document;
    return static_cast<bool>(document.load_file(path.c_str()));
}

// The document's and the root's JSON in one host document, written compact to `output`.
bool writeJson(const TELMUR_Document& document, const TELMUR_MechanismRoot* root,
               const std::string& output) {
    Halvoran::JsonDocument json;
    if (JsonObj* node = Halvoran::addObject(json.root(), "Document"))
        document.writeToJson(*node);
    if (root)
        if (JsonObj* node = Halvoran::addObject(json.root(), "MechanismRoot"))
            root->writeToJson(*node);
    // A new file each time: replacing the contents of an existing one makes some file systems
    // flush it at close, which is not the road's cost.
    std::remove(output.c_str());
    std::FILE* out = std::fopen(output.c_str(), "wb");
    if (!out)
        return false;
    const bool written = json.write(out, false);
    return std::fclose(out) == 0 && written;
}

// One run of the stage on the file; false when something on the way failed.
bool runStage(Stage stage, const std::string& path, const std::string& output) {
    if (stage == Stage::Pugixml)
        return pugixmlLoad(path);
    TELMUR_Result loadResult;
    auto data = std::make_unique<TELMUR_Data>(path.c_str(), &loadResult.asSDKResult());
    if (!loadResult.isOK() || !data->isDocument())
        return false;
    if (stage == Stage::Load)
        return true;
    TELMUR_Result collector;
    auto document = std::make_unique<TELMUR_Document>(*data, &collector.asSDKResult());
    if (stage == Stage::Model)
        return true;
    ACL_StringVector names;
    TELMUR_MechanismRoot::getNamesOfPotentialHierarchyRoots(*document, names);
    std::unique_ptr<TELMUR_MechanismRoot> root(TELMUR_MechanismRoot::create(*document));
    if (!root)
        return false;
    TELMUR_ApplicationRefPathVector paths;
    root->addJtReferencePaths(paths);
    if (stage == Stage::Analysis)
        return true;
    return writeJson(*document, root.get(), output);
}

double secondsOf(Stage stage, const std::string& path, const std::string& output) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(runStage(stage, path, output));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

const char* const kStageNames[] = {"pugixml", "load", "model", "analysis", "json"};
constexpr const char* kRunOnce = "--run-once";

// The peak resident size of a new process of this program that runs the stage once on the file
// (`kRunOnce STAGE FILE OUTPUT`), or does nothing (STAGE "none"), in bytes; 0 when it cannot be
// measured. The process reports its own VmHWM on its standard output: the peak that wait4 reports
// would include the memory of this process, which the child shares until it starts anew.
double peakBytesOfProcess(const char* stage, const std::string& path, const std::string& output) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    char* const argv[] = {const_cast<char*>("telmur-bench-road"),
                          const_cast<char*>(kRunOnce),
                          const_cast<char*>(stage),
                          const_cast<char*>(path.c_str()),
                          const_cast<char*>(output.c_str()),
                          nullptr};
    pid_t child = 0;
    const bool started =
        posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    std::string report;
    char buffer[64];
    for (ssize_t got; started && (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, std::size_t(got));
    close(pipeEnds[0]);
    int status = 0;
    if (!started || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return 0;
    return std::strtod(report.c_str(), nullptr);
}

// The peak resident size of this process so far, in bytes (VmHWM).
double ownPeakBytes() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    double kilobytes = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            kilobytes = std::strtod(line + 6, nullptr);
    std::fclose(status);
    return kilobytes * 1024.0;
}

// The body of a process started by peakBytesOfProcess.
int runOnce(const char* stageName, const char* path, const char* output) {
    for (std::size_t i = 0; i < std::size(kStageNames); ++i)
        if (std::strcmp(stageName, kStageNames[i]) == 0)
            if (runStage(Stage(i), path, output))
                return std::printf("%.0f\n", ownPeakBytes()) > 0 ? 0 : 1;
    if (std::strcmp(stageName, "none") == 0)
        return std::printf("%.0f\n", ownPeakBytes()) > 0 ? 0 : 1;
    return 2;
}

void Road(benchmark::State& state, Stage stage) {
    const Shape shape = state.range(1) ? Shape::Tree : Shape::Chain;
    const DocumentFile& file = documents().get(std::size_t(state.range(0)), shape);
    const std::string output = documents().output();
    if (file.path.empty()) {
        state.SkipWithError("cannot write the document");
        return;
    }
    if (!runStage(stage, file.path, output)) {
        state.SkipWithError("the stage fails on the document");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(runStage(stage, file.path, output));

    // Interleaved pairs, so that both meet the same machine state; the medians.
    const int pairs = file.elements > 200000 ? 3 : 9;
    std::vector<double> ratios, perElement;
    for (int i = 0; i < pairs; ++i) {
        const double reference = secondsOf(Stage::Pugixml, file.path, output);
        const double seconds = secondsOf(stage, file.path, output);
        ratios.push_back(seconds / reference);
        perElement.push_back(seconds / double(file.elements) * 1e9);
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(perElement.begin(), perElement.end());
    const double idle = peakBytesOfProcess("none", file.path, output);
    const double peak = peakBytesOfProcess(kStageNames[int(stage)], file.path, output);
    state.counters["Elements"] = double(file.elements);
    state.counters["FileMB"] = file.bytes / 1e6;
    state.counters["vsPugixml"] = ratios[ratios.size() / 2];
    state.counters["nsPerElement"] = perElement[perElement.size() / 2];
    state.counters["PeakPerFileByte"] = peak > idle && idle > 0 ? (peak - idle) / file.bytes : 0;
}

void documentSizes(benchmark::internal::Benchmark* bench) {
    for (int tree = 0; tree <= 1; ++tree)
        for (int n : {1000, 10000, 100000, 1000000})
            bench->Args({n, tree});
    bench->ArgNames({"N", "tree"})->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(Road, pugixml, Stage::Pugixml)->Apply(documentSizes);
BENCHMARK_CAPTURE(Road, load, Stage::Load)->Apply(documentSizes);
BENCHMARK_CAPTURE(Road, model, Stage::Model)->Apply(documentSizes);
BENCHMARK_CAPTURE(Road, analysis, Stage::Analysis)->Apply(documentSizes);
BENCHMARK_CAPTURE(Road, json, Stage::Json)->Apply(documentSizes);

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], kRunOnce) == 0) {
        telmur_bench::configureHeap("fresh");
        return runOnce(argv[2], argv[3], argv[4]);
    }
    return telmur_bench::runBenchmarks(argc, argv, "fresh");
}
