#pragma once
// attractor-sim's command line: its options, their ranges and its usage.
#include <cstdint>
#include <string>
#include <vector>

#include "services/time/Pace.h"

namespace attractor::sim {

struct SimOptions {
  bool setsSession = false;  // --layers, --clock or --speed given
  bool limitGiven = false;
  bool endsCutShort = false;  // a kept session cut short ends at its last line, not at a limit
  bool layers = false;
  double clockSeconds = 0;
  std::int64_t statementNanos = services::kDefaultStatementNanos;
  double limitSeconds = 600;
  std::string tonesFile;
  std::string wavFile;
  std::string traceFile;
  std::string gifFile;
  int framesPerSecond = 10;
  std::string script;
};

// The one line of usage, and the text --help prints.
extern const char* const kUsage;
extern const char* const kHelp;

// Fills options from the command line; returns what is wrong with it, or "".
std::string parseOptions(const std::vector<std::string>& args, SimOptions& options);

}  // namespace attractor::sim
