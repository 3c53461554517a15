// telmur-bench-sdk: the SDK's Load of synthetic documents (a chain and a tree
// of 1 000, 10 000 and 100 000 mechanism occurrences) against pugixml's own
// load_file of the same files, and the SDK's peak heap relative to file size.
// Hostile shapes, each at two sizes ten times apart (time per item must not
// grow): ids crafted to share one slot under the id index's former hash
// (libstdc++'s std::hash, its low bits as the slot, linear probing), a
// million attributes on one element and a million references to one target.
//
// Counters of SdkLoad: FileMB; vsPugixml, the SDK's time over pugixml's
// load_file for the same file, each timed in blocks of its own (goal: at most
// 1.5); PeakPerFileByte, the SDK's peak heap during Load over the file size
// (goal: at most 4). Pugixml shows its own PeakPerFileByte for comparison.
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
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <string_view>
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

// Hostile documents, written once per run beside the generated ones.
enum class Hostile { CollidingIds, ManyAttributes, ManyReferences };

// libstdc++'s std::hash of a text of 16 bytes (64-bit size_t), step by step,
// and what undoes each step: used to choose the second half of an id so that
// its hash comes out as wanted.
constexpr std::uint64_t kMul = 0xc6a4a7935bd1e995u;
constexpr std::uint64_t kSeed = 0xc70f6907u;

constexpr std::uint64_t shiftMix(std::uint64_t v) {
    return v ^ (v >> 47); // its own inverse
}

constexpr std::uint64_t inverseOf(std::uint64_t odd) {
    std::uint64_t inverse = odd; // Newton's iteration doubles the good bits each time
    for (int i = 0; i < 5; ++i)
        inverse *= 2 - odd * inverse;
    return inverse;
}

constexpr std::uint64_t kMulInverse = inverseOf(kMul);

std::uint64_t load64(const char* p) {
    std::uint64_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The 8 bytes that, after the fixed first 8 bytes of a 16-byte text, give the
// text the hash wanted.
std::uint64_t secondHalfFor(std::uint64_t wanted, const char* firstHalf) {
    std::uint64_t h1 = (kSeed ^ (16 * kMul)) ^ (shiftMix(load64(firstHalf) * kMul) * kMul);
    h1 *= kMul;
    std::uint64_t h = shiftMix(shiftMix(wanted) * kMulInverse); // the state before finishing
    std::uint64_t data = (h * kMulInverse) ^ h1;
    return shiftMix(data * kMulInverse) * kMulInverse;
}

// Bytes that an id may hold in an attribute value as they are.
bool plainIdByte(unsigned char c) {
    return c > 0x20 && c != '"' && c != '&' && c != '<' && c != '\'' && c != '#';
}

// n distinct ids of 16 bytes whose std::hash has 32 low bits of zero: every
// one of them had the same home slot and the same stored hash in the former
// index, so each insert compared its id with all before it.
std::vector<std::string> collidingIds(std::size_t n) {
    const char* firstHalf = "collide-";
    std::vector<std::string> ids;
    for (std::uint64_t high = 1; ids.size() < n; ++high) {
        std::uint64_t wanted = high << 32;
        std::uint64_t second = secondHalfFor(wanted, firstHalf);
        char bytes[8];
        std::memcpy(bytes, &second, sizeof bytes);
        if (!std::all_of(bytes, bytes + 8, [](char c) { return plainIdByte(c); }))
            continue;
        std::string id = std::string(firstHalf) + std::string(bytes, 8);
        if (std::hash<std::string_view>()(id) != wanted)
            return {}; // not the std::hash this was written for
        ids.push_back(std::move(id));
    }
    return ids; // distinct: distinct hashes
}

bool writeHostile(const std::string& path, Hostile kind, std::size_t n) {
    std::ofstream out(path, std::ios::binary);
    out << "<Document xmlns=\"urn:telmur:schema:6.0\">\n";
    switch (kind) {
    case Hostile::CollidingIds: {
        std::vector<std::string> ids = collidingIds(n);
        if (ids.empty())
            return false;
        for (const std::string& id : ids)
            out << "<Mechanism id=\"" << id << "\"/>\n";
        break;
    }
    case Hostile::ManyAttributes:
        out << "<Mechanism id=\"m\"";
        for (std::size_t i = 0; i < n; ++i)
            out << " a" << i << "=\"v\"";
        out << "/>\n";
        break;
    case Hostile::ManyReferences:
        out << "<Marker id=\"t\"/>\n<DocumentHeader id=\"h\" traverseRootRefs=\"";
        for (std::size_t i = 0; i < n; ++i)
            out << (i % 16 == 15 ? "#t\n" : "#t ");
        out << "\"/>\n";
        break;
    }
    out << "</Document>\n";
    return static_cast<bool>(out);
}

const std::string& hostileFile(Hostile kind, std::size_t n) {
    static std::map<std::pair<Hostile, std::size_t>, std::string> s_paths;
    auto key = std::make_pair(kind, n);
    auto found = s_paths.find(key);
    if (found != s_paths.end())
        return found->second;
    // Beside the generated documents, removed with them.
    std::string path = files().get(1000, Shape::Chain);
    if (!path.empty()) {
        path = (std::filesystem::path(path).parent_path() /
                ("hostile-" + std::to_string(static_cast<int>(kind)) + "-" + std::to_string(n) +
                 ".xml"))
                   .string();
        if (!writeHostile(path, kind, n))
            path.clear();
    }
    return s_paths.emplace(key, path).first->second;
}

// Load of a hostile document: items are ids, attributes or references.
void SdkLoadHostile(benchmark::State& state) {
    auto kind = static_cast<Hostile>(state.range(0));
    auto n = static_cast<std::size_t>(state.range(1));
    const std::string& path = hostileFile(kind, n);
    if (path.empty() || !sdkLoad(path)) {
        state.SkipWithError("the document cannot be written or does not load");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(sdkLoad(path));
    setFileCounters(state, path);
    state.SetItemsProcessed(static_cast<std::int64_t>(n) * state.iterations());
    state.counters["PeakPerFileByte"] = peakPerByte(sdkLoad, path);
}

void hostileSizes(benchmark::internal::Benchmark* bench) {
    bench->Args({static_cast<int>(Hostile::CollidingIds), 10000});
    bench->Args({static_cast<int>(Hostile::CollidingIds), 100000});
    bench->Args({static_cast<int>(Hostile::ManyAttributes), 100000});
    bench->Args({static_cast<int>(Hostile::ManyAttributes), 1000000});
    bench->Args({static_cast<int>(Hostile::ManyReferences), 100000});
    bench->Args({static_cast<int>(Hostile::ManyReferences), 1000000});
    bench->ArgNames({"shape", "N"})->Unit(benchmark::kMillisecond);
}

void documentSizes(benchmark::internal::Benchmark* bench) {
    for (int tree = 0; tree <= 1; ++tree)
        for (int n : {1000, 10000, 100000})
            bench->Args({n, tree});
    bench->ArgNames({"N", "tree"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(PugixmlLoadFile)->Apply(documentSizes);
BENCHMARK(SdkLoad)->Apply(documentSizes);
BENCHMARK(SdkLoadHostile)->Apply(hostileSizes);

} // namespace

int main(int argc, char** argv) {
    return telmur_bench::runBenchmarks(argc, argv, "warm");
}
