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
//   check COUNT CHECKSUM as the end line, in a journal (a session written as
//                        it is played) after the lines of each flush
//   end COUNT CHECKSUM   the number of session lines before it and their
//                        checksum; a session without it was cut short
// The checksum covers what the lines mean (each at its moment), not how the
// waits are split, so dump lines may be added between them. A session cut
// short (a journal after a crash) replays up to its last whole line.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/keyboard/PcKeyboard.h"

namespace attractor::machine {

inline constexpr int kSessionVersion = 1;

// The words that begin a session's lines, and the script's own wait.
inline constexpr std::string_view kSessionWord = "session";
inline constexpr std::string_view kProgramWord = "program";
inline constexpr std::string_view kClockWord = "clock";
inline constexpr std::string_view kSpeedWord = "speed";
inline constexpr std::string_view kWaitWord = "wait";
inline constexpr std::string_view kInputWord = "input";
inline constexpr std::string_view kLateWord = "late";
inline constexpr std::string_view kCheckWord = "check";
inline constexpr std::string_view kEndWord = "end";
// The last token of an input line when the window was closed.
inline constexpr std::string_view kCloseToken = "close";
// The programs a session is kept by.
inline constexpr std::string_view kProgramPlain = "attractor";
inline constexpr std::string_view kProgramLayers = "attractor-layers";

// The simulator's dumps of the screen (WORD FILE), which may stand between
// a session's lines: a replay in the window passes over them.
enum class DumpKind { text, attrs, pixels, shot };
std::optional<DumpKind> dumpKindFor(std::string_view word);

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

// Writes a session's lines in time order, with the waits between them, and
// beside them its journal: the same lines handed out as they come, so that
// a program that ends without keeping the session leaves all of it but
// the last flush.
class SessionWriter {
 public:
  SessionWriter(std::string_view program, std::int64_t startNanosOfDay, std::string_view speed);
  void input(std::int64_t atNanos, const SessionInput& input);
  void late(std::int64_t atNanos, int ordinal, std::int64_t lateNanos);
  // The text so far, waiting on to `untilNanos` (the moment it is kept) and
  // closed by its end line.
  [[nodiscard]] std::string finished(std::int64_t untilNanos) const;
  // The journal's text since the last call: the lines that came, each after
  // its wait, then a wait on to `untilNanos` and, when lines came, a check
  // line. The journal's texts one after another are a session cut short.
  // `untilNanos` lies no later than the lines still to come.
  [[nodiscard]] std::string journalSince(std::int64_t untilNanos);
  // The journal's last text: what came since the last call, a wait on to
  // `untilNanos` and the end line, after which the journal is the session.
  [[nodiscard]] std::string journalEnd(std::int64_t untilNanos);

 private:
  // Lines with the waits between them.
  struct Timed {
    std::string text;
    std::int64_t upTo = 0;
    void waitTo(std::int64_t atNanos);
    void line(std::int64_t atNanos, std::string_view line);
  };
  void line(std::int64_t atNanos, const std::string& text);

  Timed session_;
  Timed journal_;
  bool journalChecked_ = true;
  SessionChecksum checksum_;
};

// The canonical form of each session line, shared by writer and reader.
std::string inputLine(const SessionInput& input);
std::string lateLine(int ordinal, std::int64_t lateNanos);
// An end or check line (`word`) for the lines the checksum has counted.
std::string countLine(std::string_view word, const SessionChecksum& checksum);

}  // namespace attractor::machine
