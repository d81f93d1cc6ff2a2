#pragma once
// The BIOS key queue: 15 presses deep, oldest first; a press that finds it
// full is lost. The interception fills it from the machine's input thread
// while the logic empties it, so it is locked.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "machine/BoundedRing.h"

namespace attractor::services {

struct QueuedKey {
  std::uint8_t charCode;
  std::uint8_t scanCode;
};

class KeyQueue {
 public:
  static constexpr std::size_t kDepth = 15;

  bool push(QueuedKey key);  // false when the queue was full
  std::optional<QueuedKey> pop();
  // Without the lock: the logic polls an empty queue all the time.
  [[nodiscard]] bool empty() const { return count_.load(std::memory_order_acquire) == 0; }
  void clear();

 private:
  mutable std::mutex mutex_;
  machine::BoundedRing<QueuedKey, kDepth, machine::WhenFull::dropNewest> ring_;
  std::atomic<std::size_t> count_{0};  // the ring's size, changed under the lock
};

}  // namespace attractor::services
