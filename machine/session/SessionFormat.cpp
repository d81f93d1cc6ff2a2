/*
 * Turns presses, late readings and checksums into the lines of a session, and press tokens back
 * into presses. SessionWriter passes each session line through its private line method into the
 * whole text, the journal and the checksum together, so both texts can close with the same count
 * and digest although their waits are split differently. Each Timed text remembers in upTo how far
 * its waits have come. Asking for the finished session changes nothing, while taking journal text
 * empties it.
 */
#include "machine/session/SessionFormat.h"

#include <charconv>
#include <cstdio>
#include <utility>

namespace attractor::machine {

namespace {

constexpr std::uint8_t kFlagShift = 1;
constexpr std::uint8_t kFlagCtrl = 2;
constexpr std::uint8_t kFlagAlt = 4;
constexpr std::uint8_t kFlagQueues = 8;
constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

}  // namespace

std::optional<DumpKind> dumpKindFor(std::string_view word) {
  constexpr std::pair<std::string_view, DumpKind> kinds[] = {
      {"text", DumpKind::text}, {"attrs", DumpKind::attrs}, {"pixels", DumpKind::pixels}, {"shot", DumpKind::shot}};
  for (const auto& [name, kind] : kinds) {
    if (word == name) {
      return kind;
    }
  }
  return std::nullopt;
}

std::string pressToken(const KeyPress& press) {
  const auto flags =
      static_cast<unsigned>((press.modifiers.shift ? kFlagShift : 0) | (press.modifiers.ctrl ? kFlagCtrl : 0) |
                            (press.modifiers.alt ? kFlagAlt : 0) | (press.queues ? kFlagQueues : 0));
  // Eight digits and the terminating null. Codes 1e, 41 and 1e with Shift and queues set (1 + 8)
  // give "1e411e09".
  char text[9];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x", press.makeCode, press.charCode, press.scanCode, flags);
  return text;
}

std::optional<KeyPress> pressFromToken(std::string_view token) {
  // The loop below reads exactly four pairs, so any other length would run past the token or leave
  // part of it unread.
  if (token.size() != 8) {
    return std::nullopt;
  }
  std::uint8_t bytes[4] = {};
  for (std::size_t i = 0; i < 4; ++i) {
    const char* first = token.data() + 2 * i;
    const auto [end, error] = std::from_chars(first, first + 2, bytes[i], 16);
    // from_chars stops without an error at the first character that is no hex digit: "1g" reads as
    // 1 but ends one character early.
    if (error != std::errc{} || end != first + 2) {
      return std::nullopt;
    }
  }
  if ((bytes[3] & ~(kFlagShift | kFlagCtrl | kFlagAlt | kFlagQueues)) != 0) {
    return std::nullopt;
  }
  KeyPress press;
  press.makeCode = bytes[0];
  press.charCode = bytes[1];
  press.scanCode = bytes[2];
  press.modifiers = Modifiers{(bytes[3] & kFlagShift) != 0, (bytes[3] & kFlagCtrl) != 0, (bytes[3] & kFlagAlt) != 0};
  press.queues = (bytes[3] & kFlagQueues) != 0;
  return press;
}

std::string secondsText(std::int64_t nanos) {
  std::string text = std::to_string(nanos / kNanosPerSecond);
  // 1'500'000'000 gives "1", then ".500000000" cut to ".5". A part of 0 is skipped, since trimming
  // its zeros would leave a bare point.
  if (const std::int64_t part = nanos % kNanosPerSecond; part != 0) {
    char decimals[12];
    std::snprintf(decimals, sizeof decimals, ".%09lld", static_cast<long long>(part));
    std::string_view digits(decimals);
    text += digits.substr(0, digits.find_last_not_of('0') + 1);
  }
  return text;
}

void SessionChecksum::add(std::int64_t atNanos, std::string_view canonicalLine) {
  constexpr std::uint64_t kPrime = 1099511628211ULL;
  // The absolute moment goes in, not the wait before the line, and the newline keeps neighbouring
  // lines apart.
  const std::string text = std::to_string(atNanos) + ' ' + std::string(canonicalLine) + '\n';
  for (const char c : text) {
    // Without the cast, a byte from 0x80 up could be sign-extended and change the upper bits of
    // the hash. The product wraps at 64 bits, as the checksum intends.
    hash_ = (hash_ ^ static_cast<unsigned char>(c)) * kPrime;
  }
  ++count_;
}

std::string SessionChecksum::digest() const {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash_));
  return text;
}

std::string inputLine(const SessionInput& input) {
  std::string text(kInputWord);
  for (const KeyPress& press : input.presses) {
    text += ' ' + pressToken(press);
  }
  if (input.close) {
    text += ' ';
    text += kCloseToken;
  }
  return text;
}

std::string lateLine(int ordinal, std::int64_t lateNanos) {
  return std::string(kLateWord) + ' ' + std::to_string(ordinal) + ' ' + secondsText(lateNanos);
}

std::string countLine(std::string_view word, const SessionChecksum& checksum) {
  return std::string(word) + ' ' + std::to_string(checksum.count()) + ' ' + checksum.digest();
}

void SessionWriter::Timed::waitTo(std::int64_t atNanos) {
  // With upTo at 2 s, a line at 2.5 s gets "wait 0.5" before it. A moment not after upTo adds no
  // wait, so lines must come in time order for their place in the text to match the moment in the
  // checksum.
  if (atNanos > upTo) {
    text += std::string(kWaitWord) + ' ' + secondsText(atNanos - upTo) + '\n';
    upTo = atNanos;
  }
}

void SessionWriter::Timed::line(std::int64_t atNanos, std::string_view line) {
  waitTo(atNanos);
  text += line;
  text += '\n';
}

SessionWriter::SessionWriter(std::string_view program, std::int64_t startNanosOfDay, std::string_view speed) {
  const std::string_view comment =
      "# A kept session: attractor-sim replays it (add shot, text, attrs or pixels lines between its lines).\n";
  // Set directly, not through line, so the comment is not counted; the four lines below are, and
  // the count stands at 4 before the first input.
  session_.text = comment;
  journal_.text = comment;
  line(0, std::string(kSessionWord) + ' ' + std::to_string(kSessionVersion));
  line(0, std::string(kProgramWord) + ' ' + std::string(program));
  line(0, std::string(kClockWord) + ' ' + secondsText(startNanosOfDay));
  line(0, std::string(kSpeedWord) + ' ' + std::string(speed));
}

void SessionWriter::line(std::int64_t atNanos, const std::string& text) {
  session_.line(atNanos, text);
  journal_.line(atNanos, text);
  journalChecked_ = false;
  checksum_.add(atNanos, text);
}

void SessionWriter::input(std::int64_t atNanos, const SessionInput& input) {
  line(atNanos, inputLine(input));
}

void SessionWriter::late(std::int64_t atNanos, int ordinal, std::int64_t lateNanos) {
  line(atNanos, lateLine(ordinal, lateNanos));
}

std::string SessionWriter::finished(std::int64_t untilNanos) const {
  // The last wait is no session line: the moment of keeping is where a
  // replay's dump lines for "now" go.
  Timed rest{"", session_.upTo};
  rest.waitTo(untilNanos);
  rest.line(untilNanos, countLine(kEndWord, checksum_));
  return session_.text + rest.text;
}

std::string SessionWriter::journalSince(std::int64_t untilNanos) {
  // A line at 1 s, a flush at 3 s and a line at 5 s give the journal waits of 1, 2 and 2 where the
  // session has 1 and 4.
  journal_.waitTo(untilNanos);
  if (!journalChecked_) {
    // Placed at upTo, which the wait has just reached, so no further wait is written before it.
    journal_.line(journal_.upTo, countLine(kCheckWord, checksum_));
    journalChecked_ = true;
  }
  // Only the text is emptied; upTo stays, so the next piece continues from this moment.
  return std::exchange(journal_.text, {});
}

std::string SessionWriter::journalEnd(std::int64_t untilNanos) {
  journal_.waitTo(untilNanos);
  journal_.line(journal_.upTo, countLine(kEndWord, checksum_));
  // Keeps a later flush from adding a check line after the end line when no new lines have come.
  journalChecked_ = true;
  return std::exchange(journal_.text, {});
}

}  // namespace attractor::machine
