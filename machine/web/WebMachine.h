#pragma once
// The machine in a web page, in the SDL machine's parts: the clock and the
// waits (WebClock), the keys (WebKeys), the picture (WebPresenter) and the
// speaker (WebSpeaker). The logic runs on the page's one thread; its waits
// yield to the browser (ASYNCIFY), and at each turn of the page the machine
// hands over the picture, takes the keys and feeds the sound.
#include <cstdint>
#include <memory>
#include <string_view>

#include "machine/Machine.h"
#include "machine/web/WebClock.h"
#include "machine/web/WebPresenter.h"
#include "machine/web/WebSpeaker.h"

namespace attractor::machine {

class WebMachine final : public Machine {
 public:
  WebMachine(double timeOfDaySeconds, bool speakerFilter);

  DisplayMemory& display() override { return *display_; }
  void setEventSink(MachineEvents* sink) override { sink_ = sink; }
  [[nodiscard]] std::int64_t nowNanos() override { return clock_.nowNanos(); }
  [[nodiscard]] double timeOfDayAtStartSeconds() const override { return timeOfDay_; }
  void sleepUntil(std::int64_t nanos) override { clock_.sleepUntil(nanos, longestTurnNanos()); }
  // Keys, taps and clicks are handed over at the turns of a wait.
  [[nodiscard]] bool eventsOnlyInWaits() const override { return true; }
  void setSpeaker(const SpeakerChange& change) override { speaker_.push(change); }
  void inputState(InputState state, std::string_view label) override;

  // After the program ended: the canvas keeps its last screen until a key
  // or a click, then the machine starts afresh for the next run.
  void waitForRestart();

  // The page's sound asks for the speaker's settings (it keeps its own
  // time, also while the page's timers sleep in a hidden tab).
  void feedSound() { speaker_.feed(clock_.nowNanos(), sink_); }

 private:
  // The page's turn: the picture at most once a display frame, then the
  // browser for about `waitMs` (less when a key, a tap or a click comes),
  // then its keys and the sound.
  void turn(int waitMs);
  // How long a turn of a wait may be: short while the tone timer may change
  // the speaker (fed at the turns), else up to the next change of a blink
  // shown, else long (a still menu; an input ends it at once).
  std::int64_t longestTurnNanos();

  // The page's pictures follow the display's 60 frames a second.
  static constexpr std::int64_t kFrameNanos = 16'000'000;

  std::unique_ptr<DisplayMemory> display_ = std::make_unique<DisplayMemory>();
  MachineEvents* sink_ = nullptr;
  double timeOfDay_ = 0;
  WebClock clock_;
  WebPresenter presenter_;
  WebSpeaker speaker_;
  std::int64_t lastPresent_ = -1'000'000'000;  // on the page's clock
  bool answering_ = false;                     // the last turn ended early for an input
};

}  // namespace attractor::machine
