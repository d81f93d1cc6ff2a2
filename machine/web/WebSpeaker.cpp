#include "machine/web/WebSpeaker.h"

#include <emscripten.h>

#include <algorithm>

#include "machine/sound/SpeakerSynth.h"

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
  pending_.push(change);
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
    timeline_.reset();
    if (pending_.front() != nullptr) {
      attractor_sound_wanted();
    }
    return;
  }
  if (rate == 0) {
    pending_.clear();
    return;
  }
  if (!timeline_ || rate != sampleRate_) {
    timeline_ = std::make_unique<SpeakerTimeline>(rate, kLatencyNanos);
    sampleRate_ = rate;
  }
  const double position = attractor_sound_position();
  const SpeakerChange* first = pending_.front();
  // Quiet once the last stop and its fade have been played.
  const bool quiet = first == nullptr && !sounding_ && position > lastSample_ + 2 * SpeakerSynth::kRampSeconds * rate;
  timeline_->follow(nowNanos, static_cast<std::int64_t>(position), quiet,
                    first != nullptr ? std::optional(first->atNanos) : std::nullopt);
  if (first == nullptr) {
    return;
  }
  while (const auto change = pending_.pop()) {
    lastSample_ = std::max(timeline_->sampleAt(change->atNanos), position);
    sounding_ = change->divisor != 0;
    attractor_sound_change(lastSample_, change->divisor);
  }
  attractor_sound_flush();
}

}  // namespace attractor::machine
