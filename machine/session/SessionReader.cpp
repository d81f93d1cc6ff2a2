/*
 * Turns the text of a kept session into settings, timed inputs and late readings, or into a
 * refusal tied to a line. The text is split into lines and words, and the reader takes them in
 * order as a small state machine: session line, settings, then waits and events, then the end
 * line. Waits alone move its clock, and each event is stamped with the clock's value. Accepted
 * lines other than waits, checks and the end also feed a running checksum, which check and end
 * lines are compared with. The playback function at the bottom drives the reader through a whole
 * text.
 */
#include "machine/session/SessionReader.h"

#include <charconv>
#include <sstream>

#include "machine/session/SessionNumbers.h"

namespace attractor::machine {

namespace {

constexpr std::string_view kSeparators = " \t";

// The whole text has to be consumed, so "12x" and an empty text give nothing, as does a number too
// large for an int.
std::optional<int> countIn(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc{} || ptr != end || value < 0) {
    return std::nullopt;
  }
  return value;
}

std::vector<std::string> argumentsOf(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    words.push_back(word);
  }
  return words;
}

// Cast to an integer first, since to_string of the double would put "1000000.000000" into the
// messages.
std::string longestWaits() {
  return std::to_string(static_cast<std::int64_t>(kLongestSessionSeconds));
}

bool isSettingWord(std::string_view word) {
  return word == kProgramWord || word == kClockWord || word == kSpeedWord;
}

// The wait word is left out on purpose: waits are also taken outside a session, so they must not
// meet the checks that session words do.
bool isSessionWord(std::string_view word) {
  return word == kSessionWord || isSettingWord(word) || word == kInputWord || word == kLateWord || word == kCheckWord ||
         word == kEndWord;
}

}  // namespace

std::vector<TextLine> linesOf(std::string_view text) {
  std::vector<TextLine> lines;
  int number = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const bool whole = end != std::string_view::npos;
    lines.push_back({++number, text.substr(0, end), whole});
    text.remove_prefix(whole ? end + 1 : text.size());
  }
  return lines;
}

// For "type", two blanks and "a", `rest` is "a" while `typed` keeps the second blank. A # starts a
// comment only as the line's first character after blanks; later ones stay in the rest.
std::optional<LineWords> wordsOf(std::string_view line) {
  if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  const auto first = line.find_first_not_of(kSeparators);
  if (first == std::string_view::npos || line[first] == '#') {
    return std::nullopt;
  }
  const auto wordEnd = line.find_first_of(kSeparators, first);
  LineWords words{std::string(line.substr(first, wordEnd - first)), "", ""};
  if (wordEnd != std::string_view::npos) {
    const auto restStart = line.find_first_not_of(kSeparators, wordEnd);
    words.rest = restStart == std::string_view::npos ? "" : std::string(line.substr(restStart));
    words.typed = std::string(line.substr(wordEnd + 1));
  }
  return words;
}

std::string cutShortNote(int line) {
  return "the session is cut short at line " + std::to_string(line) +
         " (its end line is missing): it is replayed up to there";
}

// What a line set before it was refused is not undone, so the caller has to stop reading here.
SessionReader::Outcome SessionReader::refuse(std::string why) {
  refusal_ = std::move(why);
  return Outcome::refused;
}

bool SessionReader::cutHere(const LineWords& line) const {
  if (line.word != kEndWord && line.word != kCheckWord) {
    return true;
  }
  // An end or check line whose words are the start of the right one's was
  // cut inside; any other reads (and is refused) as it stands.
  std::string written = line.word;
  for (const std::string& argument : argumentsOf(line.rest)) {
    written += ' ' + argument;
  }
  // If the right line starts "end 12", a last line "end 1" counts as cut, while "end 13" is read
  // and refused. A full end line that lacks only its line break is not shorter than the right one,
  // so it is read normally and the session stays whole.
  const std::string right = countLine(line.word, checksum_);
  return written.size() < right.size() && right.compare(0, written.size(), written) == 0;
}

SessionReader::Outcome SessionReader::read(const LineWords& line, int number, bool whole) {
  // Cleared on every line, so a wait or a setting never leaves the previous line's event to be
  // acted on twice.
  event_.reset();
  if (!whole && started_) {
    if (cutHere(line)) {
      cutAt_ = number;
      return Outcome::taken;
    }
  }
  if (isSessionWord(line.word)) {
    if (line.word == kSessionWord) {
      return sessionLine(line);
    }
    if (!started_) {
      return refuse(line.word + " belongs to a kept session, which begins with a session line");
    }
    if (ended_) {
      return refuse(line.word + " after the session's end line");
    }
    if (isSettingWord(line.word)) {
      return setting(line);
    }
    if (!settingsRead()) {
      return refuse("the session needs its program, clock and speed lines before its " + line.word + " line");
    }
    if (line.word == kInputWord) {
      return input(line.rest, number);
    }
    if (line.word == kLateWord) {
      return late(line.rest, number);
    }
    return counted(line);
  }
  if (started_ && (line.word == "key" || line.word == "type")) {
    return refuse("a kept session takes no " + line.word + " lines: its presses are its input lines");
  }
  if (line.word == kWaitWord) {
    return wait(line.rest);
  }
  otherLines_ = true;
  return Outcome::theirs;
}

SessionReader::Outcome SessionReader::sessionLine(const LineWords& line) {
  if (started_ || now_ != 0 || otherLines_) {
    return refuse("the session line comes first, before any wait, key or dump line");
  }
  const auto version = countIn(line.rest);
  if (!version || *version < 1) {
    return refuse("session needs its version number, not '" + line.rest + "'");
  }
  if (*version > kSessionVersion) {
    return refuse("the session is of version " + line.rest + ", newer than this program's " +
                  std::to_string(kSessionVersion) + ": replay it with a newer attractor-sim");
  }
  started_ = true;
  checksum_.add(now_, std::string(kSessionWord) + ' ' + line.rest);
  return Outcome::taken;
}

SessionReader::Outcome SessionReader::setting(const LineWords& line) {
  const std::string& word = line.word;
  const std::string& rest = line.rest;
  // The three settings may come in any order; each has its own flag, which catches a repeat.
  bool& have = word == kProgramWord ? haveProgram_ : word == kClockWord ? haveClock_ : haveSpeed_;
  if (now_ != 0 || have) {
    return refuse(word + " comes once, before the session's first wait");
  }
  have = true;
  if (word == kProgramWord) {
    if (rest != kProgramPlain && rest != kProgramLayers) {
      return refuse("program is attractor or attractor-layers, not '" + rest + "'");
    }
    settings_.layers = rest == kProgramLayers;
    checksum_.add(now_, word + ' ' + rest);
  } else if (word == kClockWord) {
    const auto nanos = nanosIn(rest, kDayAndNightSeconds);
    // nanosIn lets its upper bound itself through, but a time of day must lie below it: 86400 is
    // refused here, 86399.5 is taken.
    if (!nanos || *nanos >= static_cast<std::int64_t>(kDayAndNightSeconds) * kNanosPerSecond) {
      return refuse("clock needs the time of day in seconds, not '" + rest + "'");
    }
    settings_.startNanosOfDay = *nanos;
    // The checksum takes the time rewritten from its nanoseconds, not the text as typed.
    checksum_.add(now_, word + ' ' + secondsText(*nanos));
  } else {
    if (!speedFactor(rest)) {
      return refuse("speed needs a factor of 0.01 or more, or max, not '" + rest + "'");
    }
    settings_.speed = rest;
    checksum_.add(now_, word + ' ' + rest);
  }
  return Outcome::taken;
}

// A wait adds no line to the checksum, but it moves now_, which is passed along with each later
// line that is added.
SessionReader::Outcome SessionReader::wait(const std::string& rest) {
  if (started_ && !ended_ && !settingsRead()) {
    return refuse("the session needs its program, clock and speed lines before its first wait");
  }
  const auto nanos = nanosIn(rest, kLongestSessionSeconds);
  if (!nanos) {
    return refuse("wait needs a number of seconds from 0 to " + longestWaits() + ", not '" + rest + "'");
  }
  // Both terms are at most kLongestSessionNanos, so the sum cannot wrap.
  if (now_ + *nanos > kLongestSessionNanos) {
    return refuse("the waits add up to more than " + longestWaits() + " seconds");
  }
  now_ += *nanos;
  return Outcome::taken;
}

SessionReader::Outcome SessionReader::input(const std::string& rest, int number) {
  const std::vector<std::string> args = argumentsOf(rest);
  SessionInput input;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Close is recognised only as the last token; anywhere else it is tried as a press.
    if (args[i] == kCloseToken && i + 1 == args.size()) {
      input.close = true;
    } else if (const auto press = pressFromToken(args[i])) {
      input.presses.push_back(*press);
    } else {
      return refuse("input takes presses of eight hex digits and a last close, not '" + args[i] + "'");
    }
  }
  if (args.empty()) {
    return refuse("input needs a press or close");
  }
  // Has to come before the event is built, which moves `input` away.
  checksum_.add(now_, inputLine(input));
  event_ = SessionEvent{number, now_, std::move(input)};
  return Outcome::taken;
}

SessionReader::Outcome SessionReader::late(const std::string& rest, int number) {
  const std::vector<std::string> args = argumentsOf(rest);
  const auto ordinal = args.size() == 2 ? countIn(args[0]) : std::nullopt;
  const auto lateNanos = args.size() == 2 ? nanosIn(args[1], kLongestSessionSeconds) : std::nullopt;
  // Ordinals start at 1 because the player counts a reading before it compares the number. The
  // lateness does not move now_; it travels in the event.
  if (!ordinal || *ordinal < 1 || !lateNanos || *lateNanos <= 0) {
    return refuse("late needs the reading's number and how many seconds late it was, not '" + rest + "'");
  }
  checksum_.add(now_, lateLine(*ordinal, *lateNanos));
  event_ = SessionEvent{number, now_, SessionLate{now_, *ordinal, *lateNanos}};
  return Outcome::taken;
}

SessionReader::Outcome SessionReader::counted(const LineWords& line) {
  const std::vector<std::string> args = argumentsOf(line.rest);
  // Only in the writer's form: a line cut inside is then known by being the
  // start of the one the writer would have written.
  const auto count = args.size() == 2 ? countIn(args[0]) : std::nullopt;
  // Rewriting the count rejects forms such as "012", which countIn alone would accept.
  if (!count || args[0] != std::to_string(*count)) {
    return refuse(line.word + " needs the session's line count and checksum, not '" + line.rest + "'");
  }
  // A check line leaves the session open, so several may come before the end line.
  ended_ = line.word == kEndWord;
  // The count is compared first, so lines taken out or added get their own message rather than the
  // one for changed text.
  if (*count != checksum_.count()) {
    return refuse("the session has " + std::to_string(checksum_.count()) + " lines where its " + line.word +
                  " line counts " + args[0] + ": lines were taken out or added");
  }
  if (args[1] != checksum_.digest()) {
    return refuse("the session's lines were changed: their checksum is " + checksum_.digest() + ", its " + line.word +
                  " line says " + args[1]);
  }
  return Outcome::taken;
}

void SessionReader::finish(int lines) {
  if (started_ && !ended_ && cutAt_ == 0) {
    cutAt_ = lines + 1;
  }
}

std::variant<SessionForPlayback, SessionRefusal> readSessionForPlayback(std::string_view text) {
  SessionReader reader;
  SessionForPlayback session;
  int lines = 0;
  for (const TextLine& line : linesOf(text)) {
    lines = line.number;
    const auto words = wordsOf(line.text);
    if (!words) {
      continue;
    }
    switch (reader.read(*words, line.number, line.whole)) {
      case SessionReader::Outcome::refused:
        return SessionRefusal{line.number, reader.refusal()};
      case SessionReader::Outcome::theirs:
        // Dump lines mean nothing to a playback and are skipped if they name something to dump;
        // any other foreign line refuses the session.
        if (!dumpKindFor(words->word) || words->rest.empty()) {
          return SessionRefusal{line.number, "unknown command '" + words->word + "'"};
        }
        break;
      case SessionReader::Outcome::taken:
        if (const auto& event = reader.event()) {
          if (const auto* input = std::get_if<SessionInput>(&event->what)) {
            session.inputs.push_back({event->atNanos, *input});
          } else {
            session.lates.push_back(std::get<SessionLate>(event->what));
          }
        }
        break;
    }
  }
  reader.finish(lines);
  if (!reader.isSession()) {
    return SessionRefusal{0, "not a kept session: it has no session line"};
  }
  session.settings = reader.settings();
  session.cutAtLine = reader.cutAtLine();
  // All waits are summed by now, including those after the last event, so a cut session plays on
  // through them.
  session.endNanos = reader.now();
  return session;
}

}  // namespace attractor::machine
