// The frame tracker once per display frame, as the window and the page run
// it: on a screen that does not change, on a title-like text screen whose
// note border changes colour, and in a run where a few pixels are plotted.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "machine/DisplayMemory.h"
#include "machine/FrameTracker.h"

namespace {

using attractor::machine::DisplayMemory;
using attractor::machine::DisplayMode;
using attractor::machine::FrameTracker;
using attractor::machine::kPlaneHeight;
using attractor::machine::kPlaneWidth;
using attractor::machine::kTextColumns;
using attractor::machine::TextCell;

constexpr std::int64_t kFrameNanos = 1'000'000'000LL / 60;

// A text screen with a few lines of words, the cursor hidden as at the title.
void writeTitle(DisplayMemory& display) {
  display.setCursorVisible(false);
  constexpr const char* kLines[] = {"The Remarkable Warbling Chaos Pairs!", "Hit any key to start"};
  int row = 7;
  for (const char* line : kLines) {
    for (int column = 0; line[column] != '\0'; ++column) {
      display.setCell(row * kTextColumns + 20 + column, TextCell{static_cast<std::uint8_t>(line[column]), 0x0E});
    }
    row += 8;
  }
}

// A graphics screen with a curve drawn across it.
void drawPlane(DisplayMemory& display) {
  display.setMode(DisplayMode::graphics);
  for (int x = 0; x < kPlaneWidth; ++x) {
    display.setPixel(x, (x * 7) % kPlaneHeight, static_cast<std::uint8_t>(1 + x % 15));
  }
}

void unchangedScreen(benchmark::State& state) {
  DisplayMemory display;
  writeTitle(display);
  if (state.range(0) != 0) {
    drawPlane(display);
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

// The title's note border: 41 cells take a new colour every frame.
void titleBorderColours(benchmark::State& state) {
  DisplayMemory display;
  writeTitle(display);
  FrameTracker tracker;
  std::int64_t now = 0;
  tracker.update(display, now);
  std::uint8_t colour = 9;
  for (auto _ : state) {
    colour = static_cast<std::uint8_t>(colour == 15 ? 9 : colour + 1);
    for (int i = 0; i < 41; ++i) {
      display.setCell(3 * kTextColumns + 19 + i, TextCell{0xCD, colour});
    }
    now += kFrameNanos;
    benchmark::DoNotOptimize(tracker.update(display, now));
  }
}
BENCHMARK(titleBorderColours);

// A run: the two orbiters plot a few pixels between frames.
void runPlotsAFewPixels(benchmark::State& state) {
  DisplayMemory display;
  drawPlane(display);
  FrameTracker tracker;
  std::int64_t now = 0;
  tracker.update(display, now);
  int step = 0;
  for (auto _ : state) {
    for (int i = 0; i < state.range(0); ++i, ++step) {
      display.setPixel((step * 13) % kPlaneWidth, (step * 29) % kPlaneHeight, static_cast<std::uint8_t>(1 + step % 15));
    }
    now += kFrameNanos;
    benchmark::DoNotOptimize(tracker.update(display, now));
  }
}
BENCHMARK(runPlotsAFewPixels)->ArgName("pixels")->Arg(2)->Arg(16);

}  // namespace
