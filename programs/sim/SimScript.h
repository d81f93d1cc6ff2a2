#pragma once
// The simulator's session scripts: lines run in order against virtual time.
//   wait S            let S virtual seconds pass
//   key NAME...       press and release keys at this moment
//   type TEXT         one key press per character ("\n" is Enter)
//   text|attrs|pixels|shot FILE   write the screen now
#include <cstdint>
#include <istream>
#include <string>
#include <variant>
#include <vector>

#include "machine/PcKeyboard.h"

namespace attractor::sim {

struct ScriptKey {
  std::uint8_t makeCode;
  machine::Modifiers modifiers;
  bool keypad = false;
};

enum class DumpKind { text, attrs, pixels, shot };

struct ScriptLine {
  int lineNumber = 0;
  std::int64_t atNanos = 0;  // virtual time at which the line acts
  std::variant<std::vector<ScriptKey>, std::pair<DumpKind, std::string>> action;
};

struct ScriptError {
  int lineNumber;
  std::string message;
};

// Parses a whole script; the first bad line is reported and nothing runs.
std::variant<std::vector<ScriptLine>, ScriptError> parseScript(std::istream& in);

}  // namespace attractor::sim
