#pragma once
// A kept session: what a machine handed the logic, written as lines of the
// simulator's script language so that the simulator replays it.
//   session 1            the format's version, the first line of a session
//   program NAME         attractor or attractor-layers
//   clock SECONDS        the time of day at machine time 0
//   speed FACTOR|max     the pace the logic ran at
//   wait SECONDS         (the script's own) let virtual time pass
//   input TOKEN...       key presses (MMCCSSFF, see pressToken) and "close",
//                        handed to the logic together at this moment
//   late K SECONDS       the K-th clock reading at this moment found the
//                        clock that much later (the logic had fallen behind)
//   end COUNT CHECKSUM   the number of session lines before it and their
//                        checksum; a session without it was cut short
// The checksum covers what the lines mean (each at its moment), not how the
// waits are split, so dump lines may be added between them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/keyboard/PcKeyboard.h"

namespace attractor::machine {

inline constexpr int kSessionVersion = 1;

// One delivery to the logic: presses, and whether the window was closed.
struct SessionInput {
  std::vector<KeyPress> presses;
  bool close = false;
};

// A session's input and late readings at their moments, as replay needs them.
struct TimedInput {
  std::int64_t atNanos = 0;
  SessionInput input;
};
struct SessionLate {
  std::int64_t atNanos = 0;  // the clock when it was read
  int ordinal = 0;           // which reading since the clock moved to atNanos
  std::int64_t lateNanos = 0;
};

// A press as eight hex digits: make code, character code, scan code, and
// flags (1 Shift, 2 Ctrl, 4 Alt, 8 queues).
std::string pressToken(const KeyPress& press);
std::optional<KeyPress> pressFromToken(std::string_view token);

// Whole nanoseconds as seconds with up to nine decimals ("0.5", "12.000000001").
std::string secondsText(std::int64_t nanos);

// The running count and checksum of a session's lines (FNV-1a, 64 bits,
// over each line's moment and meaning).
class SessionChecksum {
 public:
  void add(std::int64_t atNanos, std::string_view canonicalLine);
  [[nodiscard]] std::int64_t count() const { return count_; }
  [[nodiscard]] std::string digest() const;

 private:
  std::uint64_t hash_ = 14695981039346656037ULL;
  std::int64_t count_ = 0;
};

// Writes a session's lines in time order, with the waits between them.
class SessionWriter {
 public:
  SessionWriter(std::string_view program, std::int64_t startNanosOfDay, std::string_view speed);
  void input(std::int64_t atNanos, const SessionInput& input);
  void late(std::int64_t atNanos, int ordinal, std::int64_t lateNanos);
  // The text so far, waiting on to `untilNanos` (the moment it is kept) and
  // closed by its end line.
  [[nodiscard]] std::string finished(std::int64_t untilNanos) const;

 private:
  void line(std::int64_t atNanos, const std::string& text);

  std::string text_;
  std::int64_t writtenUpTo_ = 0;
  SessionChecksum checksum_;
};

// The canonical form of each session line, shared by writer and reader.
std::string inputLine(const SessionInput& input);
std::string lateLine(int ordinal, std::int64_t lateNanos);

}  // namespace attractor::machine
