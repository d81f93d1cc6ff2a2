/*
 * Each change to the ring runs under the mutex and stores the new size in count_ before the lock
 * is released, so that empty() can answer without locking.
 */
#include "services/text/KeyQueue.h"

namespace attractor::services {

bool KeyQueue::push(QueuedKey key) {
  const std::scoped_lock lock(mutex_);
  const bool queued = ring_.push(key);
  count_.store(ring_.size(), std::memory_order_release);
  return queued;
}

std::optional<QueuedKey> KeyQueue::pop() {
  const std::scoped_lock lock(mutex_);
  const auto key = ring_.pop();
  count_.store(ring_.size(), std::memory_order_release);
  return key;
}

void KeyQueue::clear() {
  const std::scoped_lock lock(mutex_);
  ring_.clear();
  count_.store(0, std::memory_order_release);
}

}  // namespace attractor::services
