#pragma once
// The page's speaker. The samples are rendered by the page's sound
// (web/sound.js: an AudioWorklet running SpeakerSynth built on its own);
// here, on the page's thread where the machine's clock is, the settings are
// placed in the device's stream of samples by the same SpeakerFeed as
// the window's, and posted to it as they are made.
#include <cstdint>

#include "machine/Machine.h"
#include "machine/sound/SpeakerFeed.h"

namespace attractor::machine {

class WebSpeaker {
 public:
  // speakerFilter: the small speaker's response, or the raw wave.
  explicit WebSpeaker(bool speakerFilter);

  // From the tone timer, in time order.
  void push(const SpeakerChange& change);
  // At each turn of the page: the tone timer up to the machine's clock,
  // the device's place read, and every setting made so far posted. Without
  // a sound device nothing is kept (the program runs silently).
  void feed(std::int64_t nowNanos, MachineEvents* sink);

 private:
  // The samples sound this far behind the machine's clock: the page posts
  // the settings at its turns, which come at least once a display frame
  // but later when the browser is busy, and the device takes blocks of its
  // own on top.
  static constexpr std::int64_t kLatencyNanos = 60'000'000;
  // The device's place is read from its clock, which moves in its blocks
  // (some browsers' of 10 ms and more, in bursts as it starts): its rate
  // is measured over 5 s at least, the nominal one taken until then (a
  // browser's audio clock keeps close to the page's).
  static constexpr std::int64_t kShortestBaselineNanos = 5'000'000'000;

  SpeakerFeed feed_;
  double sampleRate_ = 0;
};

}  // namespace attractor::machine
