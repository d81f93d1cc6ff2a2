// The frame tracker once per display frame, as the window and the page run
// it, on the screens of FrameTrackerScenes.h.
#include <benchmark/benchmark.h>

#include "FrameTrackerScenes.h"
#include "machine/FrameTracker.h"

namespace {

using attractor::bench::kFrameNanos;
using attractor::machine::DisplayMemory;
using attractor::machine::FrameTracker;

void unchangedScreen(benchmark::State& state) {
  DisplayMemory display;
  attractor::bench::writeTitle(display);
  if (state.range(0) != 0) {
    attractor::bench::drawPlane(display);
  }
  FrameTracker tracker;
  std::int64_t now = 0;
  tracker.update(display, now);
  for (auto _ : state) {
    now += kFrameNanos;
    benchmark::DoNotOptimize(tracker.update(display, now));
  }
}
BENCHMARK(unchangedScreen)->ArgName("graphics")->Arg(0)->Arg(1);

void titleBorderColours(benchmark::State& state) {
  DisplayMemory display;
  attractor::bench::writeTitle(display);
  FrameTracker tracker;
  std::int64_t now = 0;
  tracker.update(display, now);
  int frame = 0;
  for (auto _ : state) {
    attractor::bench::colourBorder(display, ++frame);
    now += kFrameNanos;
    benchmark::DoNotOptimize(tracker.update(display, now));
  }
}
BENCHMARK(titleBorderColours);

void runPlotsAFewPixels(benchmark::State& state) {
  DisplayMemory display;
  attractor::bench::drawPlane(display);
  FrameTracker tracker;
  std::int64_t now = 0;
  tracker.update(display, now);
  int frame = 0;
  for (auto _ : state) {
    attractor::bench::plotPixels(display, ++frame, static_cast<int>(state.range(0)));
    now += kFrameNanos;
    benchmark::DoNotOptimize(tracker.update(display, now));
  }
}
BENCHMARK(runPlotsAFewPixels)->ArgName("pixels")->Arg(2)->Arg(16);

}  // namespace
