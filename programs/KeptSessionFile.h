#pragma once
// A kept session read for playback in the window or the page: the session
// format's reading of it (machine/session/SessionReader.h: whole and
// unchanged or cut short, or refused), and what a real machine needs to
// play it.
#include <optional>
#include <string>
#include <string_view>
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
  // The session was cut short at this line (machine::cutShortNote); 0 when
  // it is whole.
  int cutAtLine = 0;
  std::optional<std::int64_t> endNanos;  // cut short: the moment of its last line
};

// The session in the text, or the one line that says why it is refused.
std::variant<KeptSession, std::string> readKeptSession(std::string_view text);

// The one line that says a playback parted from its session (and was ended
// there), in the window and the page alike.
std::string partedNote();

// The one line that says a text is refused for its size, before it is read
// whole (machine::kMostBytesRead).
std::string tooLargeSession();

// The session in the file, read no further than machine::kMostBytesRead,
// or the one line that says why it is refused (with the system's reason
// when the file cannot be read).
std::variant<KeptSession, std::string> readKeptSessionFile(const std::string& path);

}  // namespace attractor
