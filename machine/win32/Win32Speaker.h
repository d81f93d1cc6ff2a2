#pragma once
// The speaker through waveOut: a thread of its own refills each block the
// device gives back from a SpeakerBlockQueue, in the order the device plays
// them, and the queue renders the speaker's changes a fixed latency behind
// the machine's clock.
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
#include "machine/sound/SpeakerBlockQueue.h"

namespace attractor::machine {

class Win32Speaker {
 public:
  using Clock = SpeakerBlockQueue::Clock;
  static constexpr std::size_t kBlockSamples = 1024;
  static constexpr std::size_t kBlocks = 4;
  // How a block goes to the device: waveOutWrite, or a test's stand-in,
  // which gives a block back by setting its WHDR_DONE and calling
  // blockGivenBack(), as the device's event does.
  using Write = std::function<void(WAVEHDR&)>;

  // nullptr with a reason when no wave device opens.
  static std::unique_ptr<Win32Speaker> open(Clock clock, bool speakerFilter, std::string& error);
  static std::unique_ptr<Win32Speaker> openOn(Write write, Clock clock, bool speakerFilter);
  // The sound plays on to this moment and fades out before the device goes.
  ~Win32Speaker();
  Win32Speaker(const Win32Speaker&) = delete;
  Win32Speaker& operator=(const Win32Speaker&) = delete;

  // Any thread, in time order.
  void push(const SpeakerChange& change) { queue_->push(change); }
  // A stand-in device's side: a block is back.
  void blockGivenBack() { SetEvent(blockDone_); }

 private:
  static constexpr int kSampleRate = 48000;

  Win32Speaker();
  void start(Write write, Clock clock, bool speakerFilter);
  void run();
  void queue(WAVEHDR& header);

  Write write_;
  std::unique_ptr<SpeakerBlockQueue> queue_;
  HWAVEOUT device_ = nullptr;
  HANDLE blockDone_ = nullptr;
  std::array<WAVEHDR, kBlocks> headers_{};
  std::array<std::vector<std::int16_t>, kBlocks> samples_;
  std::atomic<bool> ending_{false};
  std::thread thread_;
};

}  // namespace attractor::machine
