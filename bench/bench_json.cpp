// telmur-bench-json: the host's JSON document on the output of generated branching mechanisms
// of 1 000, 10 000 and 100 000 occurrences (three children per occurrence, telmur-gen --tree):
// the document model and the mechanism root written into a host document, as telmur-import
// writes them.
//
// JsonBuild: one round of filling a host document through the library's writers and
// destroying it. Counters: Bytes, the compact text's size; HeapPerByte, the heap the filled
// document holds per byte of compact text.
// JsonWrite: writing a filled document to /dev/null, compact and indented. Counter: Bytes, the
// text's size.
// JsonStream: filling a host document that streams its text to /dev/null as it is built, compact
// and indented: the work of JsonBuild and JsonWrite in one pass. Counters: Bytes; HeapPerByte,
// the heap the document holds at the end of filling, per byte of text.
// JsonHeld: the same streamed into held text (Halvoran::JsonTextSink, as for a pipe: past 4 MiB
// in an unnamed temporary file of the benchmark's temporary folder), then written out to
// /dev/null, compact or re-indented. Counters: Bytes, the text written; HeapPerByte, the heap
// held at the end of filling, per byte of compact text.
// RapidJsonRewrite: for comparison, RapidJSON parsing the compact text into its own document
// and writing it back to /dev/null.
//
// The heap is "warm" by default (see BenchSupport.h): CPU work only.
#include "BenchSupport.h"
#include "DocumentGenerator.h"
#include "HeapProbe.h"

#include <telmur/Mechanism.h>
#include <telmur/Model.h>
#include <telmur/SDK.h>

#include <Halvoran/HostAPI.h>

#include <rapidjson/document.h>
#include <rapidjson/filewritestream.h>
#include <rapidjson/writer.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

// One generated, loaded mechanism with its document model and root; the last one is kept
// between the calls the benchmark library makes for one size.
class Loaded {
public:
    explicit Loaded(std::size_t occurrences) : m_occurrences(occurrences) {
        const char* tmp = std::getenv("TELMUR_BENCH_TMP");
        const std::filesystem::path dir(tmp && *tmp ? tmp : std::filesystem::temp_directory_path());
        m_path = (dir / ("telmur-bench-json-" + std::to_string(::getpid()) + ".xml")).string();
        telmur_bench::GeneratorOptions options;
        options.occurrences = occurrences;
        options.shape = telmur_bench::Shape::Tree;
        if (!telmur_bench::writeDocumentFile(m_path, options))
            return;
        m_data = std::make_unique<TELMUR_Data>(m_path.c_str(), &m_result.asSDKResult());
        if (!m_data->isDocument())
            return;
        m_document = std::make_unique<TELMUR_Document>(*m_data, nullptr);
        m_root.reset(TELMUR_MechanismRoot::create(*m_document));
    }
    ~Loaded() {
        m_root.reset();
        m_document.reset();
        m_data.reset();
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;

    bool ok() const { return m_root != nullptr; }

    // The document model and the mechanism root, as telmur-import writes them.
    void fill(Halvoran::JsonDocument& json) const {
        Halvoran::writeString(json.root(), "File", m_path.c_str());
        if (JsonObj* node = Halvoran::addObject(json.root(), "Document"))
            m_document->writeToJson(*node);
        if (JsonObj* node = Halvoran::addObject(json.root(), "MechanismRoot"))
            m_root->writeToJson(*node);
    }

    static const Loaded& get(std::size_t occurrences) {
        static std::unique_ptr<Loaded> last;
        if (!last || last->m_occurrences != occurrences) {
            last.reset();
            last = std::make_unique<Loaded>(occurrences);
        }
        return *last;
    }

private:
    std::size_t m_occurrences;
    std::string m_path;
    TELMUR_Result m_result;
    std::unique_ptr<TELMUR_Data> m_data;
    std::unique_ptr<TELMUR_Document> m_document;
    std::unique_ptr<TELMUR_MechanismRoot> m_root;
};

// /dev/null for the writers, closed at the end of the benchmark.
struct Sink {
    std::FILE* file = std::fopen("/dev/null", "wb");
    ~Sink() {
        if (file)
            std::fclose(file);
    }
};

// The mechanism of the benchmark's size, when it loads and the sink is open; null, with the
// benchmark skipped, when not.
const Loaded* prepared(benchmark::State& state, const Sink& sink) {
    const Loaded& loaded = Loaded::get(static_cast<std::size_t>(state.range(0)));
    if (!loaded.ok() || !sink.file) {
        state.SkipWithError("the mechanism does not load");
        return nullptr;
    }
    return &loaded;
}

void JsonBuild(benchmark::State& state) {
    const Loaded& loaded = Loaded::get(static_cast<std::size_t>(state.range(0)));
    if (!loaded.ok()) {
        state.SkipWithError("the mechanism does not load");
        return;
    }
    std::uint64_t bytes = 0;
    std::size_t heap = 0;
    {
        const std::size_t before = telmur_bench::HeapProbe::current();
        Halvoran::JsonDocument json;
        loaded.fill(json);
        heap = telmur_bench::HeapProbe::current() - before;
        bytes = json.size(false);
    }
    for (auto _ : state) {
        Halvoran::JsonDocument json;
        loaded.fill(json);
        benchmark::DoNotOptimize(json.size(false));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["Bytes"] = static_cast<double>(bytes);
    if (telmur_bench::HeapProbe::available())
        state.counters["HeapPerByte"] = static_cast<double>(heap) / static_cast<double>(bytes);
}

void JsonWrite(benchmark::State& state) {
    const bool indented = state.range(1) != 0;
    Sink sink;
    const Loaded* ready = prepared(state, sink);
    if (!ready)
        return;
    const Loaded& loaded = *ready;
    Halvoran::JsonDocument json;
    loaded.fill(json);
    const std::uint64_t bytes = json.size(indented);
    for (auto _ : state)
        if (!json.write(sink.file, indented))
            state.SkipWithError("the document was not written");
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["Bytes"] = static_cast<double>(bytes);
}

void JsonStream(benchmark::State& state) {
    const bool indented = state.range(1) != 0;
    Sink sink;
    const Loaded* ready = prepared(state, sink);
    if (!ready)
        return;
    const Loaded& loaded = *ready;
    std::uint64_t bytes = 0;
    std::size_t heap = 0;
    for (auto _ : state) {
        const std::size_t before = telmur_bench::HeapProbe::current();
        Halvoran::JsonDocument json;
        if (!json.stream(sink.file, indented)) {
            state.SkipWithError("the document cannot stream");
            break;
        }
        loaded.fill(json);
        heap = std::max(heap, telmur_bench::HeapProbe::current() - before);
        if (!json.finish())
            state.SkipWithError("the document was not streamed");
        bytes = json.size(indented);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["Bytes"] = static_cast<double>(bytes);
    if (telmur_bench::HeapProbe::available() && bytes)
        state.counters["HeapPerByte"] = static_cast<double>(heap) / static_cast<double>(bytes);
}

void JsonHeld(benchmark::State& state) {
    const bool indented = state.range(1) != 0;
    Sink sink;
    const Loaded* ready = prepared(state, sink);
    if (!ready)
        return;
    const Loaded& loaded = *ready;
    const char* tmp = std::getenv("TELMUR_BENCH_TMP");
    const std::string folder =
        tmp && *tmp ? std::string(tmp) : std::filesystem::temp_directory_path().string();
    std::uint64_t bytes = 0;
    std::uint64_t compact = 0;
    std::size_t heap = 0;
    for (auto _ : state) {
        const std::size_t before = telmur_bench::HeapProbe::current();
        Halvoran::JsonDocument json;
        Halvoran::JsonTextSink held(folder);
        if (!json.stream(held)) {
            state.SkipWithError("the document cannot stream");
            break;
        }
        loaded.fill(json);
        heap = std::max(heap, telmur_bench::HeapProbe::current() - before);
        if (!json.finish() || !held.writeTo(sink.file, indented) || std::fflush(sink.file) != 0)
            state.SkipWithError("the document was not written");
        bytes = json.size(indented);
        compact = json.size(false);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["Bytes"] = static_cast<double>(bytes);
    if (telmur_bench::HeapProbe::available() && compact)
        state.counters["HeapPerByte"] = static_cast<double>(heap) / static_cast<double>(compact);
}

void RapidJsonRewrite(benchmark::State& state) {
    Sink sink;
    const Loaded* ready = prepared(state, sink);
    if (!ready)
        return;
    const Loaded& loaded = *ready;
    std::string text;
    {
        Halvoran::JsonDocument json;
        loaded.fill(json);
        text = json.toString(false);
    }
    for (auto _ : state) {
        rapidjson::Document parsed;
        parsed.Parse(text.c_str(), text.size());
        char buffer[64 * 1024];
        rapidjson::FileWriteStream out(sink.file, buffer, sizeof buffer);
        rapidjson::Writer<rapidjson::FileWriteStream> writer(out);
        if (parsed.HasParseError() || !parsed.Accept(writer))
            state.SkipWithError("RapidJSON could not rewrite the text");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
    state.counters["Bytes"] = static_cast<double>(text.size());
}

void sizes(benchmark::internal::Benchmark* bench) {
    for (int n : {1000, 10000, 100000})
        bench->Arg(n);
    bench->ArgName("N")->Unit(benchmark::kMillisecond);
}

void writeSizes(benchmark::internal::Benchmark* bench) {
    for (int n : {1000, 10000, 100000})
        for (int indented : {0, 1})
            bench->Args({n, indented});
    bench->ArgNames({"N", "indented"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(JsonBuild)->Apply(sizes);
BENCHMARK(JsonWrite)->Apply(writeSizes);
BENCHMARK(JsonStream)->Apply(writeSizes);
BENCHMARK(JsonHeld)->Apply(writeSizes);
BENCHMARK(RapidJsonRewrite)->Apply(sizes);

} // namespace

int main(int argc, char** argv) {
    return telmur_bench::runBenchmarks(argc, argv, "warm");
}
