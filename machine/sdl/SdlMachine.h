#pragma once
// The real machine: the window (SdlPresenter shows the display in it), the
// host keyboard, the real clock and the sound device. SDL types stay in
// this folder. The main thread runs the window's events; the logic runs on
// its own thread and talks to the machine only through the Machine
// interface.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "machine/HostEventGate.h"
#include "machine/Machine.h"
#include "machine/keyboard/PcKeyboard.h"
#include "machine/keyboard/TypedKeys.h"
#include "machine/sdl/Drawing.h"
#include "machine/sdl/SdlPresenter.h"
#include "machine/sdl/SdlSpeaker.h"
#include "machine/sdl/X11Keyboard.h"

struct SDL_KeyboardEvent;

namespace attractor::machine {

class SdlMachine final : public Machine {
 public:
  // Opens the window, drawn as asked; nullptr with a reason when there is
  // no display.
  static std::unique_ptr<SdlMachine> open(const std::string& title, Drawing drawing, std::string& error);
  ~SdlMachine() override;
  SdlMachine(const SdlMachine&) = delete;
  SdlMachine& operator=(const SdlMachine&) = delete;

  DisplayMemory& display() override { return display_; }
  void setEventSink(MachineEvents* sink) override;
  [[nodiscard]] std::int64_t nowNanos() override;
  [[nodiscard]] double timeOfDayAtStartSeconds() const override { return timeOfDay_; }
  void sleepUntil(std::int64_t nanos) override;
  void setSpeaker(const SpeakerChange& change) override;

  // Opens the sound device; the reason when there is none (the program then
  // runs silently, with the same timing).
  std::string startSpeaker(bool speakerFilter);

  // Main thread: handles the window and presents frames until logicEnded()
  // is called; then, if holdScreen says so, until a key or a close.
  void runWindow(const std::function<bool()>& holdScreen);
  // Any thread: the logic has ended.
  void logicEnded();
  // Before runWindow: the Pause key (without Ctrl) goes to this handler
  // instead (the playback of a kept session pauses with it).
  void onPauseKey(std::function<void()> handler) { pauseKey_ = std::move(handler); }
  // Main thread: full screen and back, as Alt+Enter does.
  void toggleFullScreen() { presenter_->toggleFullScreen(); }
  // The signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) that ended the program, or 0.
  [[nodiscard]] int stoppedBySignal() const { return stoppedBy_; }

 private:
  SdlMachine() = default;
  void handleEvents(int timeoutMs, bool& keyPressed, bool& closed);
  // A key press; false for one that only the window takes (Alt+Enter,
  // Print Screen).
  bool handleKeyDown(const SDL_KeyboardEvent& event);
  // The lock states from the system where it tells them, into SDL's own.
  void takeSystemLocks();

  DisplayMemory display_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  double timeOfDay_ = 0;

  HostEventGate events_;

  std::atomic<bool> logicEnded_{false};
  int stoppedBy_ = 0;  // main thread only
  std::uint32_t wakeEventType_ = 0;

  std::unique_ptr<SdlPresenter> presenter_;
  std::unique_ptr<X11Keyboard> x11Keyboard_;  // null where the window is not on X
  TypedKeys typedKeys_{[this](const HostKeyEvent& event) { events_.deliverKey(event); }};
  std::unique_ptr<SdlSpeaker> speaker_;
  std::function<void()> pauseKey_;  // main thread
};

}  // namespace attractor::machine
