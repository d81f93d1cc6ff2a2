#include "programs/sim/SimScript.h"

#include <charconv>
#include <optional>
#include <sstream>

#include "machine/display/Cp437.h"
#include "machine/keyboard/Utf8.h"
#include "programs/sim/SimNumbers.h"
#include "services/time/Pace.h"

namespace attractor::sim {

namespace {

using machine::keyForCharacter;
using machine::Modifiers;

std::string longestWaits() {
  return std::to_string(static_cast<std::int64_t>(kLongestSessionSeconds));
}

std::optional<ScriptKey> keyForCharacterOf(char c) {
  if (c == ' ') {
    return ScriptKey{machine::code(machine::MakeCode::Space), {}};
  }
  const auto typed = keyForCharacter(c);
  if (!typed) {
    return std::nullopt;
  }
  return ScriptKey{typed->makeCode, Modifiers{typed->shift, false, false}};
}

std::optional<ScriptKey> keyForName(const std::string& name) {
  if (name == "Ctrl+Break") {
    return ScriptKey{machine::code(machine::MakeCode::Break), Modifiers{false, true, false}};
  }
  if (const auto named = machine::keyForName(name)) {
    return ScriptKey{named->makeCode, {}, named->keypad};
  }
  if (name.size() == 1 && name[0] > ' ' && name[0] < 127) {
    return keyForCharacterOf(name[0]);
  }
  return std::nullopt;
}

std::optional<DumpKind> dumpKindFor(const std::string& word) {
  if (word == "text") {
    return DumpKind::text;
  }
  if (word == "attrs") {
    return DumpKind::attrs;
  }
  if (word == "pixels") {
    return DumpKind::pixels;
  }
  if (word == "shot") {
    return DumpKind::shot;
  }
  return std::nullopt;
}

std::optional<int> parseCount(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc{} || ptr != end || value < 0) {
    return std::nullopt;
  }
  return value;
}

bool isSessionWord(const std::string& word) {
  return word == "session" || word == "program" || word == "clock" || word == "speed" || word == "input" ||
         word == "late" || word == "end";
}

std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    words.push_back(word);
  }
  return words;
}

// Reads a kept session's lines and checks them against its end line.
class SessionReader {
 public:
  // The line's meaning, or why it is refused.
  std::optional<std::string> take(const std::string& word, const std::string& rest, std::int64_t now,
                                  std::vector<ScriptLine>& lines, int number);
  // A line of the script's own at this point; why it is refused, if it is.
  std::optional<std::string> other(const std::string& word) const;
  [[nodiscard]] std::optional<std::string> atEnd() const;
  [[nodiscard]] bool started() const { return started_; }
  [[nodiscard]] const SessionSettings& settings() const { return settings_; }

 private:
  std::optional<std::string> setting(const std::string& word, const std::string& rest, std::int64_t now);
  void note(std::int64_t now, const std::string& canonical) { checksum_.add(now, canonical); }

  bool started_ = false;
  bool ended_ = false;
  bool haveProgram_ = false;
  bool haveClock_ = false;
  bool haveSpeed_ = false;
  SessionSettings settings_;
  machine::SessionChecksum checksum_;
};

std::optional<std::string> SessionReader::other(const std::string& word) const {
  if (started_ && (word == "key" || word == "type")) {
    return "a kept session takes no " + word + " lines: its presses are its input lines";
  }
  if (started_ && !ended_ && word == "wait" && !(haveProgram_ && haveClock_ && haveSpeed_)) {
    return "the session needs its program, clock and speed lines before its first wait";
  }
  return std::nullopt;
}

std::optional<std::string> SessionReader::setting(const std::string& word, const std::string& rest, std::int64_t now) {
  bool& have = word == "program" ? haveProgram_ : word == "clock" ? haveClock_ : haveSpeed_;
  if (now != 0 || have) {
    return word + " comes once, before the session's first wait";
  }
  have = true;
  if (word == "program") {
    if (rest != "attractor" && rest != "attractor-layers") {
      return "program is attractor or attractor-layers, not '" + rest + "'";
    }
    settings_.layers = rest == "attractor-layers";
    note(now, "program " + rest);
  } else if (word == "clock") {
    const auto nanos = nanosIn(rest, kDayAndNightSeconds);
    if (!nanos || *nanos >= static_cast<std::int64_t>(kDayAndNightSeconds) * kNanosPerSecond) {
      return "clock needs the time of day in seconds, not '" + rest + "'";
    }
    settings_.startNanosOfDay = *nanos;
    note(now, "clock " + machine::secondsText(*nanos));
  } else {
    if (!services::statementNanosForSpeed(rest)) {
      return "speed needs a factor of 0.01 or more, or max, not '" + rest + "'";
    }
    settings_.speed = rest;
    note(now, "speed " + rest);
  }
  return std::nullopt;
}

std::optional<std::string> SessionReader::take(const std::string& word, const std::string& rest, std::int64_t now,
                                               std::vector<ScriptLine>& lines, int number) {
  if (word == "session") {
    if (started_ || now != 0 || !lines.empty()) {
      return std::string("the session line comes first, before any wait, key or dump line");
    }
    const auto version = parseCount(rest);
    if (!version || *version < 1) {
      return "session needs its version number, not '" + rest + "'";
    }
    if (*version > machine::kSessionVersion) {
      return "the session is of version " + rest + ", newer than this program's " +
             std::to_string(machine::kSessionVersion) + ": replay it with a newer attractor-sim";
    }
    started_ = true;
    note(now, "session " + rest);
    return std::nullopt;
  }
  if (!started_) {
    return word + " belongs to a kept session, which begins with a session line";
  }
  if (ended_) {
    return word + " after the session's end line";
  }
  if (word == "program" || word == "clock" || word == "speed") {
    return setting(word, rest, now);
  }
  if (!(haveProgram_ && haveClock_ && haveSpeed_)) {
    return "the session needs its program, clock and speed lines before its " + word + " line";
  }
  const std::vector<std::string> args = wordsOf(rest);
  if (word == "input") {
    machine::SessionInput input;
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (args[i] == "close" && i + 1 == args.size()) {
        input.close = true;
      } else if (const auto press = machine::pressFromToken(args[i])) {
        input.presses.push_back(*press);
      } else {
        return "input takes presses of eight hex digits and a last close, not '" + args[i] + "'";
      }
    }
    if (args.empty()) {
      return std::string("input needs a press or close");
    }
    note(now, machine::inputLine(input));
    lines.push_back({number, now, std::move(input)});
    return std::nullopt;
  }
  if (word == "late") {
    const auto ordinal = args.size() == 2 ? parseCount(args[0]) : std::nullopt;
    const auto late = args.size() == 2 ? nanosIn(args[1], kLongestSessionSeconds) : std::nullopt;
    if (!ordinal || *ordinal < 1 || !late || *late <= 0) {
      return "late needs the reading's number and how many seconds late it was, not '" + rest + "'";
    }
    note(now, machine::lateLine(*ordinal, *late));
    lines.push_back({number, now, LateReading{*ordinal, *late}});
    return std::nullopt;
  }
  // The end line.
  const auto count = args.size() == 2 ? parseCount(args[0]) : std::nullopt;
  if (!count) {
    return "end needs the session's line count and checksum, not '" + rest + "'";
  }
  ended_ = true;
  if (*count != checksum_.count()) {
    return "the session has " + std::to_string(checksum_.count()) + " lines where its end line counts " + args[0] +
           ": lines were taken out or added";
  }
  if (args[1] != checksum_.digest()) {
    return "the session's lines were changed: their checksum is " + checksum_.digest() + ", its end line says " +
           args[1];
  }
  return std::nullopt;
}

std::optional<std::string> SessionReader::atEnd() const {
  if (started_ && !ended_) {
    return std::string("the session is cut short: its end line is missing");
  }
  return std::nullopt;
}

}  // namespace

std::variant<std::vector<ScriptLine>, ScriptError> parseScript(std::istream& in) {
  auto parsed = parseSessionScript(in);
  if (auto* error = std::get_if<ScriptError>(&parsed)) {
    return *error;
  }
  return std::move(std::get<Script>(parsed).lines);
}

std::variant<Script, ScriptError> parseSessionScript(std::istream& in) {
  std::vector<ScriptLine> lines;
  SessionReader session;
  std::int64_t now = 0;
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    if (!raw.empty() && raw.back() == '\r') {
      raw.pop_back();
    }
    const auto first = raw.find_first_not_of(" \t");
    if (first == std::string::npos || raw[first] == '#') {
      continue;
    }
    // Blanks and tabs alike end the word.
    const auto wordEnd = raw.find_first_of(" \t", first);
    const std::string word = raw.substr(first, wordEnd - first);
    const std::string rest = wordEnd == std::string::npos ? "" : raw.substr(wordEnd + 1);
    auto error = [&](std::string message) { return ScriptError{number, std::move(message)}; };

    if (isSessionWord(word)) {
      if (auto refusal = session.take(word, rest, now, lines, number)) {
        return error(std::move(*refusal));
      }
      continue;
    }
    if (auto refusal = session.other(word)) {
      return error(std::move(*refusal));
    }
    if (word == "wait") {
      const auto nanos = nanosIn(rest, kLongestSessionSeconds);
      if (!nanos) {
        return error("wait needs a number of seconds from 0 to " + longestWaits() + ", not '" + rest + "'");
      }
      // Both terms are at most kLongestSessionNanos, so the sum cannot wrap.
      if (now + *nanos > kLongestSessionNanos) {
        return error("the waits add up to more than " + longestWaits() + " seconds");
      }
      now += *nanos;
    } else if (word == "key") {
      std::vector<ScriptKey> keys;
      std::istringstream names(rest);
      std::string name;
      while (names >> name) {
        const auto key = keyForName(name);
        if (!key) {
          return error("no key is called '" + name + "'");
        }
        keys.push_back(*key);
      }
      if (keys.empty()) {
        return error("key needs at least one key name");
      }
      lines.push_back({number, now, std::move(keys)});
    } else if (word == "type") {
      std::vector<ScriptKey> keys;
      for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '\\' && i + 1 < rest.size() && rest[i + 1] == 'n') {
          keys.push_back(ScriptKey{machine::code(machine::MakeCode::Enter), {}});
          ++i;
          continue;
        }
        if (static_cast<unsigned char>(rest[i]) >= 0x80) {
          const auto utf8 = machine::firstUtf8Character(std::string_view(rest).substr(i));
          const std::uint8_t code = machine::cp437CodeFor(utf8.character);
          if (code == 0) {
            return error("the character '" + rest.substr(i, std::max<std::size_t>(utf8.length, 1)) +
                         "' is not in the code page");
          }
          ScriptKey composed;
          composed.composedCode = code;
          keys.push_back(composed);
          i += utf8.length - 1;
          continue;
        }
        const auto key = keyForCharacterOf(rest[i]);
        if (!key) {
          return error(std::string("no key types the character '") + rest[i] + "'");
        }
        keys.push_back(*key);
      }
      if (keys.empty()) {
        return error("type needs some text");
      }
      lines.push_back({number, now, std::move(keys)});
    } else if (const auto kind = dumpKindFor(word)) {
      // The name starts after every blank and tab that follows the word.
      const auto name = rest.find_first_not_of(" \t");
      if (name == std::string::npos) {
        return error(word + " needs a file name");
      }
      lines.push_back({number, now, std::make_pair(*kind, rest.substr(name))});
    } else {
      return error("unknown command '" + word + "'");
    }
  }
  if (auto refusal = session.atEnd()) {
    return ScriptError{number, std::move(*refusal)};
  }
  Script script{std::move(lines), std::nullopt};
  if (session.started()) {
    script.session = session.settings();
  }
  return script;
}

}  // namespace attractor::sim
