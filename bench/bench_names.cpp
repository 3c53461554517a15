// The exports' unique names: a name asked for n times costs n steps in all (each repeat takes
// the next free suffix without trying those before it), in a scope of names and among the
// URDF file names. Items per second stay the same from 1 000 to 100 000 repeats when the cost
// is linear; they would fall a hundredfold if every repeat tried the suffixes before it.
#include "Text.h"
#include "Writers.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void BM_NameScopeRepeats(benchmark::State& state) {
    const auto repeats = static_cast<int>(state.range(0));
    for (auto _ : state) {
        telmur_export::NameScope scope("link", "link");
        std::vector<std::string> warnings;
        warnings.reserve(static_cast<std::size_t>(repeats));
        for (int i = 0; i < repeats; ++i)
            benchmark::DoNotOptimize(scope.claim("link", warnings));
    }
    state.SetItemsProcessed(state.iterations() * repeats);
}
BENCHMARK(BM_NameScopeRepeats)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_UrdfFileNameRepeats(benchmark::State& state) {
    const auto repeats = static_cast<int>(state.range(0));
    telmur_export::JointTree tree;
    // Names that differ only in case share one series of suffixes.
    for (int i = 0; i < repeats; ++i)
        tree.trees.push_back({i % 2 ? "Arm" : "arm", 0, 0});
    for (auto _ : state) {
        std::vector<std::string> warnings;
        benchmark::DoNotOptimize(telmur_export::urdfFileNames(tree, warnings));
    }
    state.SetItemsProcessed(state.iterations() * repeats);
}
BENCHMARK(BM_UrdfFileNameRepeats)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
