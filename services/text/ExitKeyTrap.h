#pragma once
// The exit-key trap: a handler of the logic, run between two statements
// after its key was pressed. The interception sets pending from the input
// thread; the logic tests and clears the flags, so they are atomics.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "machine/keyboard/PcKeyboard.h"

namespace attractor::services {

class ExitKeyTrap {
 public:
  // The physical key behind a trap number (1..10 F1..F10, 11..14 the cursor
  // keys, 30 and 31 F11 and F12; the rest have none).
  static std::optional<std::uint8_t> makeCodeForTrapKey(int key);

  void registerHandler(int key, std::function<void()> handler);
  void arm(int key);

  // Interception side: true when the press belongs to the trap and is taken
  // away from the key queue (it sets pending). The trap's keys have no
  // character: a press at the same place that types one (the keypad's 8
  // with Num Lock on, at cursor up's place) is not the trap's.
  bool takesPress(const machine::KeyPress& press);

  [[nodiscard]] bool pending() const { return pending_.load(std::memory_order_relaxed); }
  // When the trap fires, clears pending and armed, sets running and returns
  // the handler to call; otherwise nullptr.
  const std::function<void()>* beginRun();
  // The handler returned: the trap is armed again.
  void endRun();

  [[nodiscard]] bool armed() const { return armed_.load(); }
  [[nodiscard]] bool running() const { return running_.load(); }

 private:
  std::function<void()> handler_;
  std::atomic<int> makeCode_{-1};
  std::atomic<bool> armed_{false};
  std::atomic<bool> pending_{false};
  std::atomic<bool> running_{false};
};

}  // namespace attractor::services
