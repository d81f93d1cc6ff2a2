#pragma once
// The speaker through waveOut. Speaker changes arrive stamped with machine
// time; a thread of its own renders them a fixed latency (the blocks queued
// and a little more) behind the machine's clock into each block the device
// gives back, running the tone timer up to the block's end first.
#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "machine/Machine.h"
#include "machine/sound/SpeakerFeed.h"
#include "machine/sound/SpeakerSynth.h"

namespace attractor::machine {

class Win32Speaker {
 public:
  struct Clock {
    std::function<std::int64_t()> nowNanos;
    std::function<void(std::int64_t)> runToneTimer;
  };
  // nullptr with a reason when no wave device opens.
  static std::unique_ptr<Win32Speaker> open(Clock clock, bool speakerFilter, std::string& error);
  ~Win32Speaker();
  Win32Speaker(const Win32Speaker&) = delete;
  Win32Speaker& operator=(const Win32Speaker&) = delete;

  // Any thread, in time order.
  void push(const SpeakerChange& change);

 private:
  static constexpr int kSampleRate = 48000;
  static constexpr std::size_t kBlockSamples = 1024;
  static constexpr std::size_t kBlocks = 4;
  // An end fades the wave out over this long.
  static constexpr double kFadeSeconds = 0.004;

  explicit Win32Speaker(Clock clock);
  void run();
  void fill(WAVEHDR& header);

  Clock clock_;
  std::unique_ptr<SpeakerSynth> synth_;
  SpeakerFeed feed_;
  HWAVEOUT device_ = nullptr;
  HANDLE blockDone_ = nullptr;
  std::array<WAVEHDR, kBlocks> headers_{};
  std::array<std::vector<std::int16_t>, kBlocks> samples_;
  std::vector<float> rendered_;
  std::atomic<bool> ending_{false};
  bool fadeQueuing_ = false;  // the speaker's thread only
  std::thread thread_;
};

}  // namespace attractor::machine
