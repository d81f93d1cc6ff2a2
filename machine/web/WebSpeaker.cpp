#include "machine/web/WebSpeaker.h"

#include <emscripten.h>

#include <limits>

// The page's sound (web/sound.js): its device's rate (0 while there is no
// sound, -1 while it starts, rests or wakes) and place, the settings for
// its renderer, and a call to wake it.
// NOLINTBEGIN
// clang-format off
EM_JS(void, attractor_sound_filter, (int filter), { Module.attractorSound.setFilter(filter !== 0); });
EM_JS(double, attractor_sound_rate, (), {
  return Module.attractorSound ? Module.attractorSound.sampleRate() : 0;
});
EM_JS(double, attractor_sound_position, (), { return Module.attractorSound.position(); });
EM_JS(void, attractor_sound_change, (double sample, int divisor), {
  Module.attractorSound.change(sample, divisor);
});
EM_JS(void, attractor_sound_flush, (), { Module.attractorSound.flush(); });
EM_JS(void, attractor_sound_wanted, (), { Module.attractorSound.wake(); });
// clang-format on
// NOLINTEND

namespace attractor::machine {

WebSpeaker::WebSpeaker(bool speakerFilter) {
  attractor_sound_filter(speakerFilter ? 1 : 0);
}

void WebSpeaker::push(const SpeakerChange& change) {
  feed_.push(change);
}

void WebSpeaker::feed(std::int64_t nowNanos, MachineEvents* sink) {
  if (sink != nullptr) {
    // Never past the machine's clock: the logic has not got there yet.
    sink->runToneTimer(nowNanos);
  }
  const double rate = attractor_sound_rate();
  if (rate < 0) {
    // The device starts, rests or wakes: the settings wait for it, and its
    // first block takes a fresh hold, as a new device's does.
    feed_.stop();
    if (feed_.hasPending()) {
      attractor_sound_wanted();
    }
    return;
  }
  if (rate == 0) {
    feed_.clear();
    return;
  }
  if (!feed_.started() || rate != sampleRate_) {
    feed_.start(rate, kLatencyNanos, kShortestBaselineNanos);
    sampleRate_ = rate;
  }
  // Every setting made so far goes at once, far ahead of the device.
  constexpr std::int64_t kEverything = std::numeric_limits<std::int64_t>::max();
  feed_.follow(nowNanos, static_cast<std::int64_t>(attractor_sound_position()), kEverything);
  bool posted = false;
  SpeakerFeed::Placed placed{};
  while (feed_.next(kEverything, placed)) {
    attractor_sound_change(placed.sample, placed.divisor);
    posted = true;
  }
  if (posted) {
    attractor_sound_flush();
  }
}

}  // namespace attractor::machine
