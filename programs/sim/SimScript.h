#pragma once
// The simulator's session scripts: lines run in order against virtual time.
//   wait S            let S virtual seconds pass
//   key NAME...       press and release keys at this moment
//   type TEXT         one key press per character ("\n" is Enter); UTF-8
//                     characters of the code page no US key types are
//                     typed by their codes
//   text|attrs|pixels|shot FILE   write the screen now
// and the lines of a kept session (machine/session/SessionFormat.h): session,
// program, clock, speed, input, late and end.
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "machine/keyboard/PcKeyboard.h"
#include "machine/session/SessionFormat.h"
#include "machine/session/SessionReader.h"

namespace attractor::sim {

struct ScriptKey {
  std::uint8_t makeCode = 0;
  machine::Modifiers modifiers;
  bool keypad = false;
  // Not 0: a character no US key types, typed by its code (Alt with the
  // keypad's digits) instead of a key.
  std::uint8_t composedCode = 0;
};

using machine::DumpKind;

// A clock reading of a kept session that found the logic behind.
struct LateReading {
  int ordinal;  // which reading since the clock last moved
  std::int64_t lateNanos;
};

struct ScriptLine {
  int lineNumber = 0;
  std::int64_t atNanos = 0;  // virtual time at which the line acts
  std::variant<std::vector<ScriptKey>, std::pair<DumpKind, std::string>, machine::SessionInput, LateReading> action;
};

using machine::SessionSettings;

struct Script {
  std::vector<ScriptLine> lines;
  std::optional<SessionSettings> session;  // for a kept session
  int cutAtLine = 0;                       // a kept session cut short there (machine::cutShortNote)
  std::int64_t endNanos = 0;               // the moment of the last line
};

struct ScriptError {
  int lineNumber;
  std::string message;
};

// Parses a whole script; the first bad line is reported and nothing runs.
// A kept session is taken whole and unchanged, or cut short up to its last
// whole line: edited or of a newer version, it is refused with the line
// that says so.
std::variant<Script, ScriptError> parseSessionScript(std::istream& in);
// The same for a script that may not be a session, as its lines only.
std::variant<std::vector<ScriptLine>, ScriptError> parseScript(std::istream& in);

}  // namespace attractor::sim
