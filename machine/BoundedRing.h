#pragma once
// A fixed ring of items, oldest first, with a named rule for a push that
// finds it full. Not locked: its owner decides who may touch it.
#include <array>
#include <cstddef>
#include <optional>

namespace attractor::machine {

enum class WhenFull {
  dropNewest,  // the item pushed is lost (the BIOS key queue)
  dropOldest,  // the oldest item makes room (a sound device that stalled)
};

template <typename T, std::size_t Capacity, WhenFull Rule>
class BoundedRing {
 public:
  // A template argument, constant; where statics are not thread-safe (the
  // page) clang-tidy takes a value that depends on one as dynamic.
  static constexpr std::size_t kCapacity = Capacity;  // NOLINT(bugprone-dynamic-static-initializers)

  // False when the ring was full: the item, or the oldest one, was lost.
  bool push(const T& item) {
    if (count_ == Capacity) {
      if constexpr (Rule == WhenFull::dropNewest) {
        return false;
      } else {
        read_ = (read_ + 1) % Capacity;
        --count_;
        items_[(read_ + count_) % Capacity] = item;
        ++count_;
        return false;
      }
    }
    items_[(read_ + count_) % Capacity] = item;
    ++count_;
    return true;
  }
  std::optional<T> pop() {
    if (count_ == 0) {
      return std::nullopt;
    }
    const T item = items_[read_];
    read_ = (read_ + 1) % Capacity;
    --count_;
    return item;
  }
  // The oldest item, or nullptr when empty.
  [[nodiscard]] const T* front() const { return count_ == 0 ? nullptr : &items_[read_]; }
  [[nodiscard]] std::size_t size() const { return count_; }
  [[nodiscard]] bool empty() const { return count_ == 0; }
  void clear() {
    read_ = 0;
    count_ = 0;
  }

 private:
  std::array<T, Capacity> items_{};
  std::size_t read_ = 0;
  std::size_t count_ = 0;
};

}  // namespace attractor::machine
