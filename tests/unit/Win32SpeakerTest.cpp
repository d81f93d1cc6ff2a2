// The wave device's thread on a stand-in device, under Wine: blocks queued
// again in the order the device gives them back, however many come back at
// one wake, and an end that does not wait for ever on a device that stopped
// giving blocks back.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "machine/win32/Win32Speaker.h"

namespace attractor::machine {
namespace {

// Keeps each block written, in order; gives blocks back when told.
class StandInDevice {
 public:
  void write(WAVEHDR& header) {
    const std::scoped_lock lock(mutex_);
    written_.push_back(&header);
    wrote_.notify_all();
  }
  // False when fewer than `count` blocks were written within a long bound.
  bool waitForWrites(std::size_t count) {
    std::unique_lock lock(mutex_);
    return wrote_.wait_for(lock, std::chrono::seconds(20), [&] { return written_.size() >= count; });
  }
  [[nodiscard]] std::vector<WAVEHDR*> written() {
    const std::scoped_lock lock(mutex_);
    return written_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable wrote_;
  std::vector<WAVEHDR*> written_;
};

Win32Speaker::Clock steadyClock() {
  const auto start = std::chrono::steady_clock::now();
  return {
      [start] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
      },
      [](std::int64_t) {}};
}

TEST(Win32Speaker, BlocksAreQueuedAgainInTheOrderTheDeviceGivesThemBack) {
  StandInDevice device;
  auto speaker = Win32Speaker::openOn([&](WAVEHDR& header) { device.write(header); }, steadyClock(), false);
  ASSERT_TRUE(device.waitForWrites(Win32Speaker::kBlocks));
  const std::vector<WAVEHDR*> first = device.written();
  // Given back in the order they play: one, two at once, then the last
  // and the first again at once (across the end of the ring).
  const auto giveBack = [&](std::initializer_list<WAVEHDR*> headers, std::size_t writesAfter) {
    for (WAVEHDR* header : headers) {
      header->dwFlags |= WHDR_DONE;
    }
    speaker->blockGivenBack();
    ASSERT_TRUE(device.waitForWrites(writesAfter));
  };
  giveBack({first[0]}, 5);
  giveBack({first[1], first[2]}, 7);
  giveBack({first[3], first[0]}, 9);
  const std::vector<WAVEHDR*> expected{first[0], first[1], first[2], first[3], first[0],
                                       first[1], first[2], first[3], first[0]};
  EXPECT_EQ(device.written(), expected);
  // Each block written is one of the four, whole.
  for (const WAVEHDR* header : first) {
    EXPECT_EQ(header->dwBufferLength, Win32Speaker::kBlockSamples * sizeof(std::int16_t));
  }
}

TEST(Win32Speaker, AnEndDoesNotWaitForEverOnADeviceThatStoppedGivingBlocksBack) {
  StandInDevice device;
  auto speaker = Win32Speaker::openOn([&](WAVEHDR& header) { device.write(header); }, steadyClock(), false);
  ASSERT_TRUE(device.waitForWrites(Win32Speaker::kBlocks));
  std::mutex mutex;
  std::condition_variable endedSignal;
  bool ended = false;
  std::thread ending([&] {
    speaker.reset();
    const std::scoped_lock lock(mutex);
    ended = true;
    endedSignal.notify_all();
  });
  std::unique_lock lock(mutex);
  const bool endedInTime = endedSignal.wait_for(lock, std::chrono::seconds(20), [&] { return ended; });
  lock.unlock();
  if (!endedInTime) {
    // The thread still uses this test's device: the run cannot go on.
    ADD_FAILURE() << "the speaker's end waits for a device that gives no block back";
    std::_Exit(1);
  }
  ending.join();
  EXPECT_EQ(device.written().size(), Win32Speaker::kBlocks);  // nothing came back to be queued again
}

}  // namespace
}  // namespace attractor::machine
