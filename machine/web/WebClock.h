#pragma once
// The page's clock and the logic's waits on it. The page has one thread, so
// a wait is a yield to the browser: it unwinds the logic's stack (ASYNCIFY),
// lets the page draw, take keys and feed the sound, and comes back when the
// browser's timer fires.
#include <cstdint>
#include <functional>

namespace attractor::machine {

class WebClock {
 public:
  // yield: hands the page its turn for about this many milliseconds (less
  // when a key, a tap or a click ends it early).
  explicit WebClock(std::function<void(int)> yield);

  // Nanoseconds of the page's clock since the machine started.
  [[nodiscard]] std::int64_t realNanos() const;
  // The machine's clock: the page's, but up to kMostBehindNanos behind it.
  // A wait ends at the time it asked for, not when the browser's timer came
  // back (later, by a few milliseconds), so the pace loses nothing to the
  // browser's timers.
  [[nodiscard]] std::int64_t nowNanos();
  // A wait, taken in turns of the page of at most `longestTurnNanos` (but
  // at least kShortestSleepNanos) until it is over.
  void sleepUntil(std::int64_t nanos, std::int64_t longestTurnNanos);
  // A yield of its own (the restart wait): the next run may take a whole frame.
  void yielded() { lastYield_ = realNanos(); }

  // However busy, the logic lets the page have its turn this often: keys,
  // pictures and sound go on at least once a display frame.
  static constexpr std::int64_t kLongestRunNanos = 12'000'000;
  // The shortest wait in the browser: about a display frame, so that each
  // turn can bring a picture (at most one a frame is shown) and no turn is
  // spent only on unwinding the logic's stack and coming back.
  static constexpr std::int64_t kShortestSleepNanos = 16'000'000;
  // The longest while the speaker may change: a long wait (the exit's tones)
  // is taken in turns of this long, since each turn feeds the speaker,
  // whose settings must reach the device well within its 60 ms lead.
  static constexpr std::int64_t kLongestSleepNanos = 20'000'000;
  // The longest otherwise (a still menu): a key, a tap or a click ends the
  // turn at once anyway.
  static constexpr std::int64_t kLongestQuietSleepNanos = 100'000'000;
  // The machine's clock never falls further behind the page's than this.
  static constexpr std::int64_t kMostBehindNanos = 50'000'000;

 private:
  std::function<void(int)> yield_;
  double startMs_ = 0;
  std::int64_t clock_ = 0;
  std::int64_t lastYield_ = 0;  // on the page's clock
};

}  // namespace attractor::machine
