// telmur-bench-sdk: the SDK's Load of synthetic documents (a chain and a tree
// of 1 000, 10 000 and 100 000 mechanism occurrences) against pugixml's own
// load_file of the same files, and the SDK's peak heap relative to file size.
//
// Counters of SdkLoad: FileMB; vsPugixml, the SDK's time over pugixml's
// load_file for the same file, each timed in blocks of its own (goal: at most 2);
// PeakPerFileByte, the SDK's peak heap during Load over the file size (goal:
// at most 5). Pugixml shows its own PeakPerFileByte for comparison.
//
// The heap: glibc adapts its mmap and trim thresholds to what a program did
// before, so the same load_file took 1 ms or 3.4 ms depending on the benchmark
// that ran first. The thresholds are therefore fixed. By default
// (TELMUR_BENCH_HEAP=warm) freed memory is kept for the next load, which
// leaves the CPU work alone and gives steady figures; TELMUR_BENCH_HEAP=fresh
// hands large blocks back to the system, so that loads fault their memory in
// anew as a one-shot import in a new process does (noisier: pugixml's own
// time then depends on how its freed pages happen to lie).
#include "BenchSupport.h"
#include "DocumentGenerator.h"
#include "HeapProbe.h"

#include "telmur60.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

using telmur_bench::GeneratorOptions;
using telmur_bench::HeapProbe;
using telmur_bench::Shape;

// The generated files of this run, removed at exit.
class DocumentFiles {
public:
    ~DocumentFiles() {
        std::error_code ignored;
        if (!dir_.empty())
            std::filesystem::remove_all(dir_, ignored);
    }

    const std::string& get(std::size_t occurrences, Shape shape) {
        auto key = std::make_pair(occurrences, shape);
        auto found = files_.find(key);
        if (found != files_.end())
            return found->second;
        if (dir_.empty()) {
            const char* root = std::getenv("TELMUR_BENCH_TMP");
            dir_ = std::filesystem::path(root && *root ? root
                                                       : std::filesystem::temp_directory_path()) /
                   ("telmur-bench-" + std::to_string(::getpid()));
            std::filesystem::create_directories(dir_);
        }
        GeneratorOptions options;
        options.occurrences = occurrences;
        options.shape = shape;
        std::string path = (dir_ / ((shape == Shape::Tree ? "tree-" : "chain-") +
                                    std::to_string(occurrences) + ".xml"))
                               .string();
        if (!telmur_bench::writeDocumentFile(path, options))
            path.clear();
        return files_.emplace(key, path).first->second;
    }

private:
    std::filesystem::path dir_;
    std::map<std::pair<std::size_t, Shape>, std::string> files_;
};

DocumentFiles& files() {
    static DocumentFiles s_files;
    return s_files;
}

const std::string& fileFor(const benchmark::State& state) {
    return files().get(static_cast<std::size_t>(state.range(0)),
                       state.range(1) ? Shape::Tree : Shape::Chain);
}

double fileSize(const std::string& path) {
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    return error ? 0.0 : static_cast<double>(size);
}

bool sdkLoad(const std::string& path) {
    telmur_api::Array<telmur_api::Handle> roots;
    telmur_api::Result result =
        telmur_api::Load(telmur_api::String(path), telmur_api::Configuration(), roots);
    bool ok = result.Ok() && roots.Size() == 1;
    for (telmur_api::Handle& root : roots)
        root.Destroy();
    return ok;
}

bool pugixmlLoad(const std::string& path) {
    pugi::xml_document document;
    return static_cast<bool>(document.load_file(path.c_str()));
}

template <typename Load> double secondsOf(Load load, const std::string& path) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(load(path));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <typename Load> double medianSeconds(Load load, const std::string& path, int runs) {
    load(path); // settles the heap for this loader
    std::vector<double> seconds;
    for (int i = 0; i < runs; ++i)
        seconds.push_back(secondsOf(load, path));
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

template <typename Load> double peakPerByte(Load load, const std::string& path) {
    if (!HeapProbe::available())
        return 0;
    HeapProbe::resetPeak();
    std::size_t before = HeapProbe::current();
    load(path);
    return static_cast<double>(HeapProbe::peak() - before) / fileSize(path);
}

void setFileCounters(benchmark::State& state, const std::string& path) {
    double size = fileSize(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(size) * state.iterations());
    state.counters["FileMB"] = size / 1e6;
}

void PugixmlLoadFile(benchmark::State& state) {
    const std::string& path = fileFor(state);
    if (path.empty()) {
        state.SkipWithError("cannot write the document");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(pugixmlLoad(path));
    setFileCounters(state, path);
    state.counters["PeakPerFileByte"] = peakPerByte(pugixmlLoad, path);
}

void SdkLoad(benchmark::State& state) {
    const std::string& path = fileFor(state);
    if (path.empty() || !sdkLoad(path)) {
        state.SkipWithError("the document does not load");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(sdkLoad(path));
    setFileCounters(state, path);
    // Blocks of consecutive loads by each, so that each meets the heap as its
    // own previous load left it (as in the timed loops); the median of a block
    // after its first load, the blocks twice over.
    const int runs = fileSize(path) > 2e7 ? 3 : 15;
    std::vector<double> ratios;
    for (int round = 0; round < 2; ++round) {
        double pugixml = medianSeconds(pugixmlLoad, path, runs);
        double sdk = medianSeconds(sdkLoad, path, runs);
        ratios.push_back(sdk / pugixml);
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["vsPugixml"] = ratios.front();
    state.counters["PeakPerFileByte"] = peakPerByte(sdkLoad, path);
}

void documentSizes(benchmark::internal::Benchmark* bench) {
    for (int tree = 0; tree <= 1; ++tree)
        for (int n : {1000, 10000, 100000})
            bench->Args({n, tree});
    bench->ArgNames({"N", "tree"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(PugixmlLoadFile)->Apply(documentSizes);
BENCHMARK(SdkLoad)->Apply(documentSizes);

} // namespace

int main(int argc, char** argv) {
    return telmur_bench::runBenchmarks(argc, argv, "warm");
}
