#pragma once
// The real machine on Windows: the window (Win32Presenter shows the display
// in it), the keyboard through its key messages, the performance counter's
// clock and the wave device. Windows types stay in this folder. The first
// thread runs the window's messages; the logic runs on its own thread and
// talks to the machine only through the Machine interface.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "machine/HostEventGate.h"
#include "machine/Machine.h"
#include "machine/keyboard/TypedKeys.h"
#include "machine/win32/Win32Presenter.h"
#include "machine/win32/Win32Speaker.h"

namespace attractor::machine {

class Win32Machine final : public Machine {
 public:
  // Opens the window; nullptr with a reason when it cannot.
  static std::unique_ptr<Win32Machine> open(const std::string& title, std::string& error);
  ~Win32Machine() override;
  Win32Machine(const Win32Machine&) = delete;
  Win32Machine& operator=(const Win32Machine&) = delete;

  DisplayMemory& display() override { return display_; }
  void setEventSink(MachineEvents* sink) override;
  [[nodiscard]] std::int64_t nowNanos() override;
  [[nodiscard]] double timeOfDayAtStartSeconds() const override { return timeOfDay_; }
  void sleepUntil(std::int64_t nanos) override;
  void setSpeaker(const SpeakerChange& change) override;

  // Opens the wave device; the reason when there is none (the program then
  // runs silently, with the same timing).
  std::string startSpeaker(bool speakerFilter);
  // First thread: handles the window's messages and presents frames until
  // logicEnded() is called; then, if holdScreen says so, until a key or a
  // close.
  void runWindow(const std::function<bool()>& holdScreen);
  // Any thread: the logic has ended.
  void logicEnded();
  // Before runWindow: the Pause key (without Ctrl) goes to this handler.
  void onPauseKey(std::function<void()> handler) { pauseKey_ = std::move(handler); }
  void toggleFullScreen() { presenter_->toggleFullScreen(); }
  // The signal of the console's stop that ended the program, or 0
  // (ConsoleStop.h).
  [[nodiscard]] int stoppedBySignal() const { return stoppedBy_; }

 private:
  Win32Machine() = default;
  static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void pumpMessages(DWORD timeoutMs);
  // False for a key only the window takes (Alt+Enter, Pause, Print Screen).
  bool keyDown(WPARAM virtualKey, LPARAM lParam);
  void typed(wchar_t unit);

  DisplayMemory display_;
  LARGE_INTEGER frequency_{};
  LARGE_INTEGER start_{};
  double timeOfDay_ = 0;

  HostEventGate events_;

  std::atomic<bool> logicEnded_{false};
  int stoppedBy_ = 0;  // first thread only
  bool keyPressed_ = false;
  bool closed_ = false;
  bool printScreenDown_ = false;
  wchar_t highSurrogate_ = 0;

  std::unique_ptr<Win32Presenter> presenter_;
  TypedKeys typedKeys_{[this](const HostKeyEvent& event) { events_.deliverKey(event); }};
  std::unique_ptr<Win32Speaker> speaker_;
  std::function<void()> pauseKey_;
};

}  // namespace attractor::machine
