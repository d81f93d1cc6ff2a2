// The frame tracker once per display frame, as the window and the page run
// it, on the screens of FrameTrackerScenes.h.
#include <benchmark/benchmark.h>

#include "FrameTrackerScenes.h"
#include "machine/display/FrameTracker.h"

namespace {

using attractor::bench::kFrameNanos;
using attractor::machine::DisplayMemory;
using attractor::machine::FrameTracker;

// Updates once a frame after `change` (given the frame's number) altered
// the screen that `setup` made.
template <typename Setup, typename Change>
void timeUpdates(benchmark::State& state, Setup setup, Change change) {
  DisplayMemory display;
  setup(display);
  FrameTracker tracker;
  std::int64_t now = 0;
  tracker.update(display, now);
  int frame = 0;
  for (auto _ : state) {
    change(display, ++frame);
    now += kFrameNanos;
    benchmark::DoNotOptimize(tracker.update(display, now));
  }
}

void unchangedScreen(benchmark::State& state) {
  const bool graphics = state.range(0) != 0;
  timeUpdates(
      state,
      [graphics](DisplayMemory& display) {
        attractor::bench::writeTitle(display);
        if (graphics) {
          attractor::bench::drawPlane(display);
        }
      },
      [](DisplayMemory&, int) {});
}
BENCHMARK(unchangedScreen)->ArgName("graphics")->Arg(0)->Arg(1);

void titleBorderColours(benchmark::State& state) {
  timeUpdates(state, attractor::bench::writeTitle, attractor::bench::colourBorder);
}
BENCHMARK(titleBorderColours);

void runPlotsAFewPixels(benchmark::State& state) {
  const auto pixels = static_cast<int>(state.range(0));
  timeUpdates(state, attractor::bench::drawPlane,
              [pixels](DisplayMemory& display, int frame) { attractor::bench::plotPixels(display, frame, pixels); });
}
BENCHMARK(runPlotsAFewPixels)->ArgName("pixels")->Arg(2)->Arg(16);

}  // namespace
