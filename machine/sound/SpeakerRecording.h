#pragma once
// What a speaker sounded, as a list of its changes: turned into the tone
// log (one line per tone) and rendered into a WAV file.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "machine/Machine.h"

namespace attractor::machine {

struct SoundedTone {
  std::int64_t startUnit;  // tone units from the recording's first unit
  std::uint16_t divisor;
  std::int64_t lengthUnits;
};

// Each change ends the tone before it; a tone still sounding at endUnit
// ends there.
std::vector<SoundedTone> soundedTones(const std::vector<SpeakerChange>& changes, std::int64_t firstUnit,
                                      std::int64_t endUnit);

// "start<TAB>divisor<TAB>length" per tone.
void writeToneLog(const std::vector<SoundedTone>& tones, std::ostream& out);

// Renders the changes (machine time from 0 to endNanos) through the speaker
// synthesis as mono 16-bit PCM, as a WAV file's bytes.
void writeSpeakerWav(const std::vector<SpeakerChange>& changes, std::int64_t endNanos, std::ostream& out,
                     int sampleRate, bool speakerFilter);
// The same as the whole of a file (replaced whole or not at all); false,
// with the reason, when it cannot be written.
bool writeSpeakerWav(const std::vector<SpeakerChange>& changes, std::int64_t endNanos, const std::string& path,
                     int sampleRate, bool speakerFilter, std::string& reason);

}  // namespace attractor::machine
