#pragma once
// The speaker through an SDL audio device. Speaker changes arrive stamped
// with machine time; the audio callback renders them a fixed latency (a
// block and a little more) behind the machine's clock, running the tone
// timer up to the end of each block first, so timer and thread jitter never
// reach the sound.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "machine/Machine.h"
#include "machine/sound/SpeakerBlock.h"
#include "machine/sound/SpeakerFeed.h"
#include "machine/sound/SpeakerSynth.h"

namespace attractor::machine {

class SdlSpeaker {
 public:
  using Clock = SpeakerDeviceClock;
  // nullptr with a reason when no audio device opens.
  static std::unique_ptr<SdlSpeaker> open(Clock clock, bool speakerFilter, std::string& error);
  ~SdlSpeaker();
  SdlSpeaker(const SdlSpeaker&) = delete;
  SdlSpeaker& operator=(const SdlSpeaker&) = delete;

  // Any thread, in time order.
  void push(const SpeakerChange& change);

 private:
  // An end at once fades the wave out over this long.
  static constexpr double kFadeSeconds = 0.004;

  explicit SdlSpeaker(Clock clock);
  static void callback(void* self, std::uint8_t* stream, int bytes);
  void fill(float* out, std::size_t count);

  Clock clock_;
  std::unique_ptr<SpeakerSynth> synth_;
  SpeakerFeed feed_;  // the settings, placed in the device's samples
  std::uint32_t device_ = 0;
  std::int64_t blockNanos_ = 0;  // one block of the device's samples

  std::mutex fadeMutex_;
  std::condition_variable fadeSeen_;
  bool fadeWanted_ = false;
  bool fadeStarted_ = false;  // audio thread only
  bool fadeFinished_ = false;
};

}  // namespace attractor::machine
