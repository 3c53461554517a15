// telmur-bench-document: the object model of synthetic documents of about 1 000, 10 000,
// 100 000 and 1 000 000 elements, beside the SDK's Load of the same file.
//
// DocumentModel times one round of what a host does with a loaded file: build the
// TELMUR_Document (which wraps every element and runs the resolution pass), write its JSON into
// a host document and from there to a file, and delete the model. The data stays loaded.
// Counters: Elements, the element count of the file; nsPerElement, the round's time per element
// (goal: at 1 000 000 elements at most 1.5 times that at 10 000); vsLoad, the round's time over
// the SDK's Load of the same file, from interleaved runs (goal: at most 4).
//
// The heap is set up as in telmur-bench-sdk, for the same reason (glibc adapts its mmap and trim
// thresholds to what ran before): TELMUR_BENCH_HEAP=fresh (the default) gives every round its
// memory from the system anew, as a host's one-shot import does; TELMUR_BENCH_HEAP=warm keeps
// freed memory for the next round.
#include "BenchSupport.h"
#include "DocumentGenerator.h"

#include <telmur/Model.h>
#include <telmur/SDK.h>

#include <Halvoran/HostAPI.h>
#include <telmur60.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

// Elements per mechanism occurrence in the generator's chain, near enough to size the files;
// the exact count of each file is measured and reported.
constexpr std::size_t kElementsPerOccurrence = 14;

struct DocumentFile {
    std::string path;
    std::size_t elements = 0;
};

// Counts the start tags of a file: its elements.
std::size_t countElements(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::size_t count = 0;
    char previous = 0;
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) {
        const char c = *it;
        if (previous == '<' && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            ++count;
        previous = c;
    }
    return count;
}

// The generated files and outputs of this run, removed at exit.
class Files {
public:
    ~Files() {
        std::error_code ignored;
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir, ignored);
    }

    const std::filesystem::path& dir() {
        if (m_dir.empty()) {
            const char* root = std::getenv("TELMUR_BENCH_TMP");
            m_dir = std::filesystem::path(root && *root ? root
                                                        : std::filesystem::temp_directory_path()) /
                    ("telmur-bench-document-" + std::to_string(::getpid()));
            std::filesystem::create_directories(m_dir);
        }
        return m_dir;
    }

    // The document of about `elements` elements (written on first use); an empty path when it
    // cannot be written.
    const DocumentFile& document(std::size_t elements) {
        auto found = m_documents.find(elements);
        if (found != m_documents.end())
            return found->second;
        telmur_bench::GeneratorOptions options;
        options.occurrences = std::max<std::size_t>(1, elements / kElementsPerOccurrence);
        DocumentFile file;
        file.path = (dir() / ("chain-" + std::to_string(elements) + ".xml")).string();
        if (telmur_bench::writeDocumentFile(file.path, options))
            file.elements = countElements(file.path);
        else
            file.path.clear();
        return m_documents.emplace(elements, file).first->second;
    }

private:
    std::filesystem::path m_dir;
    std::map<std::size_t, DocumentFile> m_documents;
};

Files& files() {
    static Files s_files;
    return s_files;
}

// The SDK's Load of the file, as TELMUR_Data does it; the roots are destroyed again.
bool sdkLoad(const std::string& path) {
    telmur_api::Array<telmur_api::Handle> roots;
    const telmur_api::Result result =
        telmur_api::Load(telmur_api::String(path.c_str()), telmur_api::Configuration(), roots);
    const bool ok = result.Ok() && roots.Size() == 1;
    for (telmur_api::Handle& root : roots)
        root.Destroy();
    return ok;
}

// One round of the model: build with its resolution pass, write the JSON to a file, delete.
bool modelRound(const TELMUR_Data& data, const std::string& output) {
    telmur_api::Result result;
    auto* document = new TELMUR_Document(data, &result);
    bool ok = false;
    {
        Halvoran::JsonDocument json;
        document->writeToJson(json.root());
        if (std::FILE* out = std::fopen(output.c_str(), "wb")) {
            ok = json.write(out, false);
            ok = std::fclose(out) == 0 && ok;
        }
    }
    delete document;
    return ok && result.Ok();
}

template <class Run> double secondsOf(Run run) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(run());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void DocumentModel(benchmark::State& state) {
    const DocumentFile& file = files().document(static_cast<std::size_t>(state.range(0)));
    if (file.path.empty()) {
        state.SkipWithError("cannot write the document");
        return;
    }
    telmur_api::Result loadResult;
    std::unique_ptr<TELMUR_Data> data(new TELMUR_Data(file.path.c_str(), &loadResult));
    const std::string output = (files().dir() / "document.json").string();
    if (!loadResult.Ok() || !data->isDocument() || !modelRound(*data, output)) {
        state.SkipWithError("the document does not load or build");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(modelRound(*data, output));

    // Interleaved pairs, so that both see the same machine state; the medians.
    const int pairs = file.elements > 200000 ? 3 : 9;
    std::vector<double> ratios, perElement;
    for (int i = 0; i < pairs; ++i) {
        const double load = secondsOf([&] { return sdkLoad(file.path); });
        const double model = secondsOf([&] { return modelRound(*data, output); });
        ratios.push_back(model / load);
        perElement.push_back(model / double(file.elements) * 1e9);
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(perElement.begin(), perElement.end());
    state.counters["Elements"] = double(file.elements);
    state.counters["nsPerElement"] = perElement[perElement.size() / 2];
    state.counters["vsLoad"] = ratios[ratios.size() / 2];
}

void SdkLoad(benchmark::State& state) {
    const DocumentFile& file = files().document(static_cast<std::size_t>(state.range(0)));
    if (file.path.empty() || !sdkLoad(file.path)) {
        state.SkipWithError("the document does not load");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(sdkLoad(file.path));
    state.counters["Elements"] = double(file.elements);
}

void documentSizes(benchmark::internal::Benchmark* bench) {
    for (int n : {1000, 10000, 100000, 1000000})
        bench->Arg(n);
    bench->ArgName("N")->Unit(benchmark::kMillisecond);
}

BENCHMARK(SdkLoad)->Apply(documentSizes);
BENCHMARK(DocumentModel)->Apply(documentSizes);

} // namespace

int main(int argc, char** argv) {
    return telmur_bench::runBenchmarks(argc, argv, "fresh");
}
