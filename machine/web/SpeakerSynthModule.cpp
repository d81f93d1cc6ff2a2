// SpeakerSynth on its own, for the page's sound renderer (web/sound.js): a
// WebAssembly module without the program, small enough to be instantiated
// in the audio thread, where it renders the samples the page's speaker
// settings ask for. One synth a module.
#include <cstdint>
#include <memory>
#include <vector>

#include "machine/sound/SpeakerSynth.h"

namespace {

// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
std::unique_ptr<attractor::machine::SpeakerSynth> synth;
std::vector<float> block;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

}  // namespace

extern "C" {

__attribute__((export_name("synth_start"))) void synthStart(double sampleRate, int filter) {
  synth = std::make_unique<attractor::machine::SpeakerSynth>(sampleRate, filter != 0);
}

__attribute__((export_name("synth_change"))) void synthChange(double atSample, int divisor) {
  synth->change(atSample, static_cast<std::uint16_t>(divisor));
}

// The next `count` samples, in the module's memory.
__attribute__((export_name("synth_render"))) float* synthRender(int count) {
  block.resize(static_cast<std::size_t>(count));
  synth->render(block.data(), block.size());
  return block.data();
}

__attribute__((export_name("synth_position"))) double synthPosition() {
  return static_cast<double>(synth->position());
}
}
