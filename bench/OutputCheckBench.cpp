// The simulator's check of its outputs before a run, over more and more
// dump lines: one look at each name, so the time grows with their number
// alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "programs/sim/OutputFiles.h"

namespace {

void checkOutputs(benchmark::State& state) {
  const auto folder = std::filesystem::temp_directory_path() / ("output-check-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::vector<attractor::sim::NamedOutput> outputs;
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    outputs.push_back({"line " + std::to_string(i + 1) + "'s text", (folder / (std::to_string(i) + ".txt")).string()});
  }
  const std::string script = (folder / "session.script").string();
  for (auto _ : state) {
    benchmark::DoNotOptimize(attractor::sim::refusedOutput(script, outputs));
  }
  state.SetComplexityN(state.range(0));
  std::filesystem::remove_all(folder);
}
BENCHMARK(checkOutputs)->RangeMultiplier(8)->Range(1 << 10, 1 << 18)->Unit(benchmark::kMillisecond);

}  // namespace
