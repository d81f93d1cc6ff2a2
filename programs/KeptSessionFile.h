#pragma once
// A kept session read for playback in the window or the page: the
// simulator's reading of it (whole and unchanged, or refused), and what a
// real machine needs to play it. Dump lines are the simulator's and are
// passed over here.
#include <istream>
#include <string>
#include <variant>
#include <vector>

#include "machine/session/SessionFormat.h"

namespace attractor {

struct KeptSession {
  bool layers = false;
  double timeOfDayAtStartSeconds = 0;
  std::int64_t statementNanos = 0;
  std::vector<machine::TimedInput> inputs;
  std::vector<machine::SessionLate> lates;
};

// The session, or the one line that says why it is refused.
std::variant<KeptSession, std::string> readKeptSession(std::istream& in);

}  // namespace attractor
