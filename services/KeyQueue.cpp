#include "services/KeyQueue.h"

namespace attractor::services {

bool KeyQueue::push(QueuedKey key) {
  const std::scoped_lock lock(mutex_);
  if (count_ == kDepth) {
    return false;
  }
  ring_[(head_ + count_) % kDepth] = key;
  ++count_;
  return true;
}

std::optional<QueuedKey> KeyQueue::pop() {
  const std::scoped_lock lock(mutex_);
  if (count_ == 0) {
    return std::nullopt;
  }
  const QueuedKey key = ring_[head_];
  head_ = (head_ + 1) % kDepth;
  --count_;
  return key;
}

bool KeyQueue::empty() const {
  const std::scoped_lock lock(mutex_);
  return count_ == 0;
}

void KeyQueue::clear() {
  const std::scoped_lock lock(mutex_);
  count_ = 0;
}

}  // namespace attractor::services
