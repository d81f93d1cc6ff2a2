#include "programs/sim/SimScript.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>

namespace attractor::sim {

namespace {

using machine::keyForCharacter;
using machine::Modifiers;

std::optional<ScriptKey> keyForCharacterOf(char c) {
  if (c == ' ') {
    return ScriptKey{57, {}};
  }
  const auto typed = keyForCharacter(c);
  if (!typed) {
    return std::nullopt;
  }
  return ScriptKey{typed->makeCode, Modifiers{typed->shift, false, false}};
}

std::optional<ScriptKey> keyForName(const std::string& name) {
  if (name == "Ctrl+Break") {
    return ScriptKey{machine::kMakeScrollLockBreak, Modifiers{false, true, false}};
  }
  if (const auto named = machine::keyForName(name)) {
    return ScriptKey{named->makeCode, {}, named->keypad};
  }
  if (name.size() == 1 && name[0] > ' ' && name[0] < 127) {
    return keyForCharacterOf(name[0]);
  }
  return std::nullopt;
}

std::optional<std::int64_t> parseSeconds(const std::string& text) {
  double seconds = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, seconds, std::chars_format::fixed);
  if (ec != std::errc{} || ptr != end || !std::isfinite(seconds) || seconds < 0 || seconds > 1e6) {
    return std::nullopt;
  }
  return std::llround(seconds * 1e9);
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

}  // namespace

std::variant<std::vector<ScriptLine>, ScriptError> parseScript(std::istream& in) {
  std::vector<ScriptLine> lines;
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
    const auto wordEnd = raw.find(' ', first);
    const std::string word = raw.substr(first, wordEnd - first);
    const std::string rest = wordEnd == std::string::npos ? "" : raw.substr(wordEnd + 1);
    auto error = [&](std::string message) { return ScriptError{number, std::move(message)}; };

    if (word == "wait") {
      const auto nanos = parseSeconds(rest);
      if (!nanos) {
        return error("wait needs a number of seconds, not '" + rest + "'");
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
          keys.push_back(ScriptKey{28, {}});
          ++i;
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
      if (rest.find_first_not_of(' ') == std::string::npos) {
        return error(word + " needs a file name");
      }
      lines.push_back({number, now, std::make_pair(*kind, rest)});
    } else {
      return error("unknown command '" + word + "'");
    }
  }
  return lines;
}

}  // namespace attractor::sim
