#pragma once
// The speaker setting of the programs: ATTRACTOR_SPEAKER or --speaker on
// the desktop, speaker= in the page. raw turns the speaker's filter off, for the bare
// wave; any other value is named in one line (its bytes made safe for a
// terminal) and the speaker is filtered as usual; a command line refuses it.
#include <string>
#include <string_view>

#include "programs/TerminalText.h"

namespace attractor {

struct SpeakerSetting {
  bool filter = true;
  std::string problem;  // what is wrong with the value; empty when it was taken
  std::string refusal;  // the problem and what is done instead
};

inline SpeakerSetting speakerSetting(std::string_view name, std::string_view value) {
  if (value.empty()) {
    return {};
  }
  if (value == "raw") {
    return {false, {}, {}};
  }
  const std::string problem =
      std::string(name) + " can only be raw (the square wave unfiltered), not '" + terminalSafe(value) + "'";
  return {true, problem, problem + "; the speaker is filtered as usual"};
}

}  // namespace attractor
