/*
 * Parses a script into lines stamped with their virtual time, without running any of them. Every
 * line that has words goes first to the session reader, which also keeps the time; the key, type
 * and dump lines it leaves over are read here and stamped with its now(). The first refusal ends
 * the parse, and the lines gathered so far are dropped. Otherwise finish() hands over the lines
 * together with what the session reader knows of a kept session.
 */
#include "programs/sim/SimScript.h"

#include <iterator>
#include <optional>
#include <sstream>

#include "machine/display/Cp437.h"
#include "machine/keyboard/PcKeyboard.h"
#include "machine/keyboard/Utf8.h"

namespace attractor::sim {

namespace {

using machine::keyForCharacter;
using machine::Modifiers;

// Space is answered before the table is asked. For other characters the table decides whether
// Shift is held; the other two modifiers stay off.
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

// Full names are tried before single characters, so a name in the key table wins. The range test
// lets through printable ASCII only, without space.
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

// The simulator's own lines (keys, typed text and dumps) beside the
// session's, which machine::SessionReader reads.
class ScriptReader {
 public:
  std::optional<ScriptError> take(const machine::TextLine& line);
  std::variant<Script, ScriptError> finish(int lines);

 private:
  std::optional<std::string> scriptLine(const machine::LineWords& words, int number);
  std::optional<std::string> keys(const std::string& rest, int number);
  std::optional<std::string> typed(const std::string& rest, int number);

  // Doubles as the script's clock: its now() is the moment given to each key, type and dump line.
  machine::SessionReader session_;
  std::vector<ScriptLine> lines_;
};

// An empty result means the line was accepted, including one in which wordsOf finds nothing to
// read.
std::optional<ScriptError> ScriptReader::take(const machine::TextLine& line) {
  const auto words = machine::wordsOf(line.text);
  if (!words) {
    return std::nullopt;
  }
  switch (session_.read(*words, line.number, line.whole)) {
    case machine::SessionReader::Outcome::refused:
      return ScriptError{line.number, session_.refusal()};
    case machine::SessionReader::Outcome::theirs:
      if (auto refusal = scriptLine(*words, line.number)) {
        return ScriptError{line.number, std::move(*refusal)};
      }
      return std::nullopt;
    case machine::SessionReader::Outcome::taken:
      break;
  }
  // A line can be taken without leaving an event, and then adds nothing to the list. An event
  // brings its own line number and time, which are used instead of the current line's.
  if (const auto& event = session_.event()) {
    if (const auto* input = std::get_if<machine::SessionInput>(&event->what)) {
      lines_.push_back({event->lineNumber, event->atNanos, *input});
    } else {
      const auto& late = std::get<machine::SessionLate>(event->what);
      lines_.push_back({event->lineNumber, event->atNanos, LateReading{late.ordinal, late.lateNanos}});
    }
  }
  return std::nullopt;
}

// Returns a refusal without its line number, which take() adds.
std::optional<std::string> ScriptReader::scriptLine(const machine::LineWords& words, int number) {
  if (words.word == "key") {
    return keys(words.rest, number);
  }
  if (words.word == "type") {
    return typed(words.typed, number);
  }
  if (const auto kind = machine::dumpKindFor(words.word)) {
    if (words.rest.empty()) {
      return words.word + " needs a file name";
    }
    lines_.push_back({number, session_.now(), std::make_pair(*kind, words.rest)});
    return std::nullopt;
  }
  return "unknown command '" + words.word + "'";
}

// All the names on a line become one ScriptLine with one time, so "key a b" delivers two presses
// at the same moment. One unknown name refuses the whole line.
std::optional<std::string> ScriptReader::keys(const std::string& rest, int number) {
  std::vector<ScriptKey> keys;
  std::istringstream names(rest);
  std::string name;
  while (names >> name) {
    const auto key = keyForName(name);
    if (!key) {
      return "no key is called '" + name + "'";
    }
    keys.push_back(*key);
  }
  if (keys.empty()) {
    return std::string("key needs at least one key name");
  }
  lines_.push_back({number, session_.now(), std::move(keys)});
  return std::nullopt;
}

std::optional<std::string> ScriptReader::typed(const std::string& rest, int number) {
  std::vector<ScriptKey> keys;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // A backslash and an n make one Enter, so a\nb gives three presses. A backslash before
    // anything else is looked up as an ordinary character.
    if (rest[i] == '\\' && i + 1 < rest.size() && rest[i + 1] == 'n') {
      keys.push_back(ScriptKey{machine::code(machine::MakeCode::Enter), {}});
      ++i;
      continue;
    }
    // The cast matters where char is signed: such a byte would be negative there and never reach
    // 0x80.
    if (static_cast<unsigned char>(rest[i]) >= 0x80) {
      const auto utf8 = machine::firstUtf8Character(std::string_view(rest).substr(i));
      const std::uint8_t code = machine::cp437CodeFor(utf8.character);
      if (code == 0) {
        // At least one byte is quoted, even if the decoder reports a length of 0.
        return "the character '" + rest.substr(i, std::max<std::size_t>(utf8.length, 1)) + "' is not in the code page";
      }
      ScriptKey composed;
      composed.composedCode = code;
      keys.push_back(composed);
      // The loop adds the last step itself. For é, two bytes in UTF-8, i moves by one here and by
      // one in the loop, and a single press with code 0x82 is stored.
      i += utf8.length - 1;
      continue;
    }
    const auto key = keyForCharacterOf(rest[i]);
    if (!key) {
      return std::string("no key types the character '") + rest[i] + "'";
    }
    keys.push_back(*key);
  }
  if (keys.empty()) {
    return std::string("type needs some text");
  }
  lines_.push_back({number, session_.now(), std::move(keys)});
  return std::nullopt;
}

std::variant<Script, ScriptError> ScriptReader::finish(int lines) {
  // Must come before the cut line, the time and the settings are read from the session reader. The
  // gathered lines are moved out below, so a reader serves one script.
  session_.finish(lines);
  Script script{std::move(lines_), std::nullopt, session_.cutAtLine(), session_.now()};
  if (session_.isSession()) {
    script.session = session_.settings();
  }
  return script;
}

}  // namespace

// Runs the full parse and keeps only the lines; the settings, cut line and end time are discarded.
std::variant<std::vector<ScriptLine>, ScriptError> parseScript(std::istream& in) {
  auto parsed = parseSessionScript(in);
  if (auto* error = std::get_if<ScriptError>(&parsed)) {
    return *error;
  }
  return std::move(std::get<Script>(parsed).lines);
}

std::variant<Script, ScriptError> parseSessionScript(std::istream& in) {
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ScriptReader reader;
  int lines = 0;
  for (const machine::TextLine& line : machine::linesOf(text)) {
    if (auto error = reader.take(line)) {
      return *error;
    }
    // Ends as the number of the last line, or 0 when there was none.
    lines = line.number;
  }
  return reader.finish(lines);
}

}  // namespace attractor::sim
