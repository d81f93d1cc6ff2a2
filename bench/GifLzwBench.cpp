// The GIF recording's coder on the pixels of a run's frame: long runs of
// the unchanged value with a point of colour here and there (one in
// `range(0)` pixels), given row by row as the recording gives them (the
// unchanged margins of each row as runs) and as whole rows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "programs/sim/GifLzw.h"

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 270;
constexpr std::uint8_t kUnchanged = 16;

std::vector<std::uint8_t> frameWithPoints(int pointsIn) {
  std::mt19937 random(33);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth * kHeight), kUnchanged);
  for (auto& p : pixels) {
    if (random() % static_cast<unsigned>(pointsIn) == 0) {
      p = static_cast<std::uint8_t>(random() % 16);
    }
  }
  return pixels;
}

void codeFrame(benchmark::State& state, bool marginsAsRuns) {
  const std::vector<std::uint8_t> pixels = frameWithPoints(static_cast<int>(state.range(0)));
  // Each row's first and last pixel past its unchanged margins.
  std::vector<std::pair<int, int>> spans;
  for (int y = 0; y < kHeight; ++y) {
    const std::uint8_t* row = pixels.data() + static_cast<std::ptrdiff_t>(y) * kWidth;
    int from = 0;
    int to = kWidth;
    while (marginsAsRuns && from < to && row[from] == kUnchanged) {
      ++from;
    }
    while (marginsAsRuns && to > from && row[to - 1] == kUnchanged) {
      --to;
    }
    spans.emplace_back(from, to);
  }
  attractor::sim::GifLzw lzw(5);
  std::size_t bytes = 0;
  for (auto _ : state) {
    lzw.start();
    for (int y = 0; y < kHeight; ++y) {
      const auto [from, to] = spans[static_cast<std::size_t>(y)];
      lzw.putRun(kUnchanged, from);
      lzw.put(pixels.data() + static_cast<std::ptrdiff_t>(y) * kWidth + from, to - from);
      lzw.putRun(kUnchanged, kWidth - to);
    }
    bytes = lzw.finish().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight);
}

void codeFrameByRows(benchmark::State& state) {
  codeFrame(state, false);
}
BENCHMARK(codeFrameByRows)->ArgName("pointsIn")->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

void codeFrameWithMarginsAsRuns(benchmark::State& state) {
  codeFrame(state, true);
}
BENCHMARK(codeFrameWithMarginsAsRuns)->ArgName("pointsIn")->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
