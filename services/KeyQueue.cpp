/*
 * Keeps key presses in a ring, oldest at head_, with one mutex around each change.
 */
#include "services/KeyQueue.h"

namespace attractor::services {

bool KeyQueue::push(QueuedKey key) {
  const std::scoped_lock lock(mutex_);
  // A full queue refuses the new key rather than overwrite the oldest.
  if (count_ == kDepth) {
    return false;
  }
  ring_[(head_ + count_.load(std::memory_order_relaxed)) % kDepth] = key;
  count_.fetch_add(1, std::memory_order_release);
  return true;
}

std::optional<QueuedKey> KeyQueue::pop() {
  const std::scoped_lock lock(mutex_);
  if (count_ == 0) {
    return std::nullopt;
  }
  const QueuedKey key = ring_[head_];
  head_ = (head_ + 1) % kDepth;
  count_.fetch_sub(1, std::memory_order_release);
  return key;
}

void KeyQueue::clear() {
  const std::scoped_lock lock(mutex_);
  // head_ may stay where it is: count_ alone says which entries are live.
  count_.store(0, std::memory_order_release);
}

}  // namespace attractor::services
