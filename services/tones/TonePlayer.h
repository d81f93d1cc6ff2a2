#pragma once
// The tone player's decisions, free of clocks and threads: the 32-entry
// queue, the Stopped/Idle/Playing states and what each firing of the tone
// timer does. ToneGenerator runs it against the clock.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "machine/BoundedRing.h"

namespace attractor::services {

struct QueuedTone {
  std::uint16_t divisor;      // PC timer divisor: the speaker sounds 1193182/divisor Hz
  std::uint32_t lengthUnits;  // in tone units of 1/32 tick, at least 1
};

class TonePlayer {
 public:
  enum class State : std::uint8_t { stopped, idle, playing };
  static constexpr std::size_t kQueueEntries = 32;
  // Idle ticks counted down before the timer stops.
  static constexpr int kIdleTicks = 2;
  // What the speaker does: a divisor to sound, or kSilent.
  static constexpr std::uint16_t kSilent = 0;

  [[nodiscard]] State state() const { return state_; }
  [[nodiscard]] std::size_t waiting() const { return queue_.size(); }
  [[nodiscard]] bool queueFull() const { return queue_.size() == kQueueEntries; }
  [[nodiscard]] std::uint32_t remainingUnits() const { return remaining_; }

  // Stopped -> Idle: the timer starts, the speaker is silent.
  void startTimer();
  // Queues a tone: an Idle player drops what it held and starts the new
  // tone at the next firing. The caller waits while the queue is full.
  void append(QueuedTone tone);
  // Any state -> Stopped, queue emptied. Returns kSilent when the speaker
  // was sounding and has to fall silent.
  std::optional<std::uint16_t> stop();

  // One firing of the tone timer; onTickBoundary when it falls on a clock
  // tick. Returns the speaker's new setting when it changes (each tone
  // taken off the queue is a change, also at the same pitch).
  std::optional<std::uint16_t> fire(bool onTickBoundary);
  // Firings in the middle of a tone only count it down; count must stay
  // below the remaining units.
  void skipFirings(std::uint32_t count) { remaining_ -= count; }

 private:
  // The caller never appends to a full queue, so the rule is never used.
  machine::BoundedRing<QueuedTone, kQueueEntries, machine::WhenFull::dropNewest> queue_;
  std::uint32_t remaining_ = 0;
  int idleCountdown_ = 0;
  bool sounding_ = false;
  State state_ = State::stopped;
};

}  // namespace attractor::services
