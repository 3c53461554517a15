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
//   json      + the JSON of the document and of the root in one host document, streamed compact
//             to a file as it is built: the whole road.
// The timed loop runs the stage again and again in this process. The counters come from new
// processes of this program that each run pugixml's load_file or the stage once, in turn, as a
// one-shot import does (the medians): Elements and FileMB of the document; vsPugixml, the
// stage's time over load_file's (goal for json: at most 5); nsPerElement (goal for json: at
// 1 000 000 at most 1.3 times that at 10 000); PeakPerFileByte, the memory the stage adds at its
// peak over the file size: the process's peak resident size less that of one that does nothing
// (goals: json at most 6, load at most 4). The goal for load's time, 1.5 times load_file's with a
// warm heap, is read from the timed loops of Road/load and Road/pugixml with
// TELMUR_BENCH_HEAP=warm.
//
// The heap of the timed loops: TELMUR_BENCH_HEAP=fresh (the default) hands large blocks back to
// the system after every round; warm keeps freed memory. Both are settings of the C library's
// allocator, which only builds with sanitizers use: otherwise the program, like telmur-import,
// runs on mimalloc.
#include "BenchSupport.h"
#include "DocumentGenerator.h"

#include <telmur/Mechanism.h>
#include <telmur/Model.h>
#include <telmur/SDK.h>

#include <Halvoran/HostAPI.h>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <malloc.h>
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

// The document's and the root's JSON in one host document, streamed compact to `output` as it
// is built, as telmur-import writes to a file.
bool writeJson(const TELMUR_Document& document, const TELMUR_MechanismRoot* root,
               const std::string& output) {
    // A new file each time: replacing the contents of an existing one makes some file systems
    // flush it at close, which is not the road's cost.
    std::remove(output.c_str());
    std::FILE* out = std::fopen(output.c_str(), "wb");
    if (!out)
        return false;
    Halvoran::JsonDocument json;
    bool written = json.stream(out, false);
    if (written) {
        if (JsonObj* node = Halvoran::addObject(json.root(), "Document"))
            document.writeToJson(*node);
        if (root)
            if (JsonObj* node = Halvoran::addObject(json.root(), "MechanismRoot"))
                root->writeToJson(*node);
        written = json.finish();
    }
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

const char* const kStageNames[] = {"pugixml", "load", "model", "analysis", "json"};
constexpr const char* kRunOnce = "--run-once";

// What a new process reports of one run of a stage.
struct ProcessRun {
    bool ok = false;
    double seconds = 0;   // the stage alone, without the start of the process
    double peakBytes = 0; // the peak resident size of the process (VmHWM)
};

// Runs the stage once in a new process of this program (`kRunOnce STAGE FILE OUTPUT`), or
// nothing (STAGE "none"). A new process meets the heap as a one-shot import does: after another
// run in the same process, pugixml finds memory already faulted in and looks up to twice as
// fast. The process reports its own figures on its standard output; the peak that wait4 reports
// would include the memory of this process, which the child shares until it starts anew.
ProcessRun runInNewProcess(const char* stage, const std::string& path, const std::string& output) {
    ProcessRun run;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return run;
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
    run.ok = started && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
             WEXITSTATUS(status) == 0 &&
             std::sscanf(report.c_str(), "%lf %lf", &run.seconds, &run.peakBytes) == 2;
    return run;
}

// The body of a process started by runInNewProcess: the stage's time and the process's peak.
int runOnce(const char* stageName, const char* path, const char* output) {
    if (!telmur_bench::boundOutput())
        return 1;
    double seconds = 0;
    if (std::strcmp(stageName, "none") != 0) {
        const auto* name =
            std::find_if(std::begin(kStageNames), std::end(kStageNames),
                         [&](const char* n) { return std::strcmp(n, stageName) == 0; });
        if (name == std::end(kStageNames))
            return 2;
        const auto start = std::chrono::steady_clock::now();
        if (!runStage(Stage(name - std::begin(kStageNames)), path, output))
            return 1;
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return std::printf("%.9f %.0f\n", seconds,
                       telmur_bench::peakResidentBytes("/proc/self/status")) > 0
               ? 0
               : 1;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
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

    // The counters come from new processes, pugixml's and the stage's in turn; the medians.
    const int pairs = file.elements > 200000 ? 3 : 9;
    std::vector<double> ratios, perElement, peaks;
    const ProcessRun idle = runInNewProcess("none", file.path, output);
    for (int i = 0; i < pairs; ++i) {
        const ProcessRun reference = runInNewProcess(kStageNames[0], file.path, output);
        const ProcessRun run = runInNewProcess(kStageNames[int(stage)], file.path, output);
        if (!reference.ok || !run.ok)
            continue;
        ratios.push_back(run.seconds / reference.seconds);
        perElement.push_back(run.seconds / double(file.elements) * 1e9);
        peaks.push_back(run.peakBytes - idle.peakBytes);
    }
    if (!idle.ok || ratios.empty()) {
        state.SkipWithError("the stage fails in a new process");
        return;
    }
    state.counters["Elements"] = double(file.elements);
    state.counters["FileMB"] = file.bytes / 1e6;
    state.counters["vsPugixml"] = median(ratios);
    state.counters["nsPerElement"] = median(perElement);
    state.counters["PeakPerFileByte"] = median(peaks) / file.bytes;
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
    if (argc == 5 && std::strcmp(argv[1], kRunOnce) == 0)
        return runOnce(argv[2], argv[3], argv[4]);
    return telmur_bench::runBenchmarks(argc, argv, "fresh");
}
