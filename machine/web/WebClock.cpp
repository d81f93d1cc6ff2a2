#include "machine/web/WebClock.h"

#include <emscripten.h>

#include <algorithm>

namespace attractor::machine {

WebClock::WebClock(std::function<void(int)> yield) : yield_(std::move(yield)), startMs_(emscripten_get_now()) {}

std::int64_t WebClock::realNanos() const {
  return static_cast<std::int64_t>((emscripten_get_now() - startMs_) * 1e6);
}

std::int64_t WebClock::nowNanos() {
  clock_ = std::max(clock_, realNanos() - kMostBehindNanos);
  return clock_;
}

void WebClock::sleepUntil(std::int64_t nanos, std::int64_t longestTurnNanos) {
  const std::int64_t real = realNanos();
  if (nanos > real) {
    // Short waits are joined into longer ones: each return from the
    // browser costs the unwinding of the logic's stack, and its timers
    // come back no sooner than a few milliseconds anyway. The clock stays
    // behind, so the waits that fell in between pass at once after it.
    const std::int64_t wait =
        std::clamp(nanos - real, kShortestSleepNanos, std::max(kShortestSleepNanos, longestTurnNanos));
    yield_(static_cast<int>((wait + 999'999) / 1'000'000));
    lastYield_ = realNanos();
  } else if (real - lastYield_ > kLongestRunNanos) {
    // A logic behind the clock (at max, or on a slow device) never waits:
    // the page has its turn all the same.
    yield_(0);
    lastYield_ = realNanos();
  }
  // The wait is over at its own time, which the page's clock has passed.
  clock_ = std::max(clock_, std::min(nanos, realNanos()));
}

}  // namespace attractor::machine
