// The frame tracker's update on the screens of FrameTrackerScenes.h without
// the benchmark library, so that the page's WebAssembly under node can be
// timed as well as the native build. Prints, for a still text screen, a
// still graphics screen, the title's border and a run plotting 2 pixels a
// frame, the nanoseconds of one update (the median of five rounds).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "FrameTrackerScenes.h"
#include "machine/display/FrameTracker.h"

namespace {

using attractor::machine::DisplayMemory;

enum class Scene { stillText, stillPlane, titleBorder, run };

double nanosAnUpdate(Scene scene) {
  DisplayMemory display;
  attractor::bench::writeTitle(display);
  if (scene == Scene::stillPlane || scene == Scene::run) {
    attractor::bench::drawPlane(display);
  }
  attractor::machine::FrameTracker tracker;
  std::int64_t now = 0;
  tracker.update(display, now);
  constexpr int kFrames = 2000;
  int redrawn = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int frame = 1; frame <= kFrames; ++frame) {
    if (scene == Scene::titleBorder) {
      attractor::bench::colourBorder(display, frame);
    } else if (scene == Scene::run) {
      attractor::bench::plotPixels(display, frame, 2);
    }
    now += attractor::bench::kFrameNanos;
    redrawn += tracker.update(display, now) ? 1 : 0;
  }
  const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
  // Kept, so that the updates are not dropped.
  if (redrawn > kFrames) {
    std::puts("(more frames than updates)");
  }
  return spent.count() / kFrames;
}

double median(Scene scene) {
  std::vector<double> rounds;
  for (int i = 0; i < 5; ++i) {
    rounds.push_back(nanosAnUpdate(scene));
  }
  std::sort(rounds.begin(), rounds.end());
  return rounds[rounds.size() / 2];
}

}  // namespace

int main() {
  std::printf("%.0f %.0f %.0f %.0f\n", median(Scene::stillText), median(Scene::stillPlane), median(Scene::titleBorder),
              median(Scene::run));
  return 0;
}
