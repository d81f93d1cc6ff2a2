#pragma once
// The machine in a web page: the canvas shows the display, the page's key
// events are the keyboard, performance.now() is the clock and Web Audio the
// speaker. The logic runs on the page's one thread; its waits yield to the
// browser (ASYNCIFY), so the page draws, takes keys and plays sound while
// the logic waits, and the logic's clock moves on when it comes back.
#include <cstdint>
#include <memory>

#include "machine/FrameTracker.h"
#include "machine/Machine.h"

namespace attractor::machine {

class SpeakerSynth;

class WebMachine final : public Machine {
 public:
  explicit WebMachine(double timeOfDaySeconds, bool speakerFilter);
  ~WebMachine() override;
  WebMachine(const WebMachine&) = delete;
  WebMachine& operator=(const WebMachine&) = delete;

  DisplayMemory& display() override { return *display_; }
  void setEventSink(MachineEvents* sink) override { sink_ = sink; }
  // The page's clock, but up to kMostBehind behind it: a wait ends at the
  // time it asked for, not when the browser's timer came back (later, by a
  // few milliseconds), so the pace loses nothing to the browser's timers.
  [[nodiscard]] std::int64_t nowNanos() const override;
  [[nodiscard]] double timeOfDayAtStartSeconds() const override { return timeOfDay_; }
  void sleepUntil(std::int64_t nanos) override;
  void setSpeaker(const SpeakerChange& change) override;

  // After the program ended: the canvas keeps its last screen until a key
  // or a click, then the machine starts afresh for the next run.
  void waitForRestart();

  // The page's audio: the next samples of the speaker (called from the
  // page while the logic waits).
  void renderSound(float* out, int count, double sampleRate);

 private:
  [[nodiscard]] std::int64_t realNanos() const;
  void yieldToBrowser(std::int64_t waitNanos);
  void deliverKeys();
  void presentIfChanged();

  std::unique_ptr<DisplayMemory> display_ = std::make_unique<DisplayMemory>();
  MachineEvents* sink_ = nullptr;
  double startMs_ = 0;
  mutable std::int64_t clock_ = 0;
  std::int64_t lastYield_ = 0;  // on the page's clock
  std::int64_t lastPresent_ = -1'000'000'000;
  double timeOfDay_ = 0;
  bool speakerFilter_ = false;

  FrameTracker tracker_;
  std::vector<std::uint8_t> rgba_;

  std::unique_ptr<SpeakerSynth> synth_;
  std::int64_t soundStartNanos_ = 0;  // machine time of the synth's sample 0
};

}  // namespace attractor::machine
