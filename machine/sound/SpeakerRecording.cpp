/*
 * Turns a list of speaker changes into a tone list, counted in tone units, and into samples,
 * placed by machine time. Both walk the list once and rely on its being in time order. The file
 * form renders through the stream form and keeps the result only if the commit succeeds.
 */
#include "machine/sound/SpeakerRecording.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>

#include "machine/files/ReplacedFile.h"
#include "machine/sound/SpeakerSynth.h"

namespace attractor::machine {

std::vector<SoundedTone> soundedTones(const std::vector<SpeakerChange>& changes, std::int64_t firstUnit,
                                      std::int64_t endUnit) {
  std::vector<SoundedTone> tones;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (changes[i].divisor == 0) {
      continue;
    }
    const std::int64_t start = changes[i].unitOfDay;
    // With firstUnit 100, divisor 500 at unit 110 and a stop at 130 give start 10, length 20. For
    // the last change, max turns an endUnit before its start into length 0 rather than a negative
    // one.
    const std::int64_t end = i + 1 < changes.size() ? changes[i + 1].unitOfDay : std::max(start, endUnit);
    tones.push_back(SoundedTone{start - firstUnit, changes[i].divisor, end - start});
  }
  return tones;
}

void writeToneLog(const std::vector<SoundedTone>& tones, std::ostream& out) {
  for (const SoundedTone& tone : tones) {
    out << tone.startUnit << '\t' << tone.divisor << '\t' << tone.lengthUnits << '\n';
  }
}

namespace {
void putLittleEndian(std::ostream& out, std::uint32_t value, int bytes) {
  // Lowest byte first whatever the host's own order: 36 in four bytes goes out as 24 00 00 00 in
  // hex.
  for (int i = 0; i < bytes; ++i) {
    out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
}
}  // namespace

bool writeSpeakerWav(const std::vector<SpeakerChange>& changes, std::int64_t endNanos, const std::string& path,
                     int sampleRate, bool speakerFilter, std::string& reason) {
  ReplacedFile file;
  if (file.open(path)) {
    ReplacedFileBuffer buffer(file);
    std::ostream out(&buffer);
    writeSpeakerWav(changes, endNanos, out, sampleRate, speakerFilter);
    out.flush();
    if (file.commit()) {
      return true;
    }
  }
  // Reached when either the opening or the commit failed.
  reason = file.reason();
  return false;
}

void writeSpeakerWav(const std::vector<SpeakerChange>& changes, std::int64_t endNanos, std::ostream& out,
                     int sampleRate, bool speakerFilter) {
  const double samplesPerNano = sampleRate / 1e9;
  // The synthesis runs behind its input; the tail lets the last fade finish.
  const auto total = static_cast<std::int64_t>(std::ceil(static_cast<double>(endNanos) * samplesPerNano)) +
                     SpeakerSynth::kLookaheadSamples;
  const auto dataBytes = static_cast<std::uint32_t>(total * 2);
  out << "RIFF";
  // The size counts what follows this field: 36 more bytes of header, then the samples.
  putLittleEndian(out, 36 + dataBytes, 4);
  out << "WAVEfmt ";
  putLittleEndian(out, 16, 4);
  putLittleEndian(out, 1, 2);  // PCM
  putLittleEndian(out, 1, 2);  // mono
  putLittleEndian(out, static_cast<std::uint32_t>(sampleRate), 4);
  putLittleEndian(out, static_cast<std::uint32_t>(sampleRate * 2), 4);
  putLittleEndian(out, 2, 2);
  putLittleEndian(out, 16, 2);
  out << "data";
  putLittleEndian(out, dataBytes, 4);

  SpeakerSynth synth(sampleRate, speakerFilter);
  std::size_t next = 0;
  std::array<float, 1024> block{};
  for (std::int64_t done = 0; done < total;) {
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(block.size(), total - done));
    // Hand over every change before the rendering reaches it.
    while (next < changes.size() && static_cast<double>(changes[next].atNanos) * samplesPerNano <
                                        static_cast<double>(done) + static_cast<double>(count)) {
      // The comparison is strict, so with blocks of 1024 a change at sample 1023.5 goes in before
      // the first block and one at exactly 1024 before the second.
      synth.change(static_cast<double>(changes[next].atNanos) * samplesPerNano, changes[next].divisor);
      ++next;
    }
    synth.render(block.data(), count);
    for (std::size_t i = 0; i < count; ++i) {
      // Clamping first keeps the rounded value within -32767 to 32767, so the narrowing to 16 bits
      // cannot wrap.
      const float clipped = std::clamp(block[i], -1.0F, 1.0F);
      putLittleEndian(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(clipped * 32767.0F))), 2);
    }
    done += static_cast<std::int64_t>(count);
  }
}

}  // namespace attractor::machine
