#include "programs/sim/SimScript.h"

#include <optional>
#include <sstream>

#include "programs/sim/SimNumbers.h"

namespace attractor::sim {

namespace {

using machine::keyForCharacter;
using machine::Modifiers;

std::string longestWaits() {
  return std::to_string(static_cast<std::int64_t>(kLongestSessionSeconds));
}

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
      const auto seconds = numberIn(rest, 0, kLongestSessionSeconds);
      if (!seconds) {
        return error("wait needs a number of seconds from 0 to " + longestWaits() + ", not '" + rest + "'");
      }
      // Both terms are at most kLongestSessionNanos, so the sum cannot wrap.
      const std::int64_t nanos = nanosOf(*seconds);
      if (now + nanos > kLongestSessionNanos) {
        return error("the waits add up to more than " + longestWaits() + " seconds");
      }
      now += nanos;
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
