#pragma once
// ATTRACTOR_SPEAKER=raw turns the speaker's filter off, for the bare wave.
#include <cstdlib>
#include <string_view>

namespace attractor {

inline bool speakerFilterWanted() {
  const char* setting = std::getenv("ATTRACTOR_SPEAKER");  // read once at start, before any other thread
  return setting == nullptr || std::string_view(setting) != "raw";
}

}  // namespace attractor
