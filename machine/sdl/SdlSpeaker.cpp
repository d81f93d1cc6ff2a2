#include "machine/sdl/SdlSpeaker.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace attractor::machine {

namespace {
constexpr int kWantedSampleRate = 48000;
constexpr std::uint16_t kBlockSamples = 256;  // 5.3 ms at 48 kHz
}  // namespace

std::unique_ptr<SdlSpeaker> SdlSpeaker::open(Clock clock, bool speakerFilter, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<SdlSpeaker> speaker(new SdlSpeaker(std::move(clock)));
  SDL_AudioSpec wanted{};
  wanted.freq = kWantedSampleRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 1;
  wanted.samples = kBlockSamples;
  wanted.callback = &SdlSpeaker::callback;
  wanted.userdata = speaker.get();
  SDL_AudioSpec obtained{};
  // The device may insist on its own rate; SDL converts everything else.
  const SDL_AudioDeviceID device =
      SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device == 0) {
    error = SDL_GetError();
    return nullptr;
  }
  speaker->device_ = device;
  // The device opens paused, so the synthesis is in place before the first callback.
  speaker->synth_ = std::make_unique<SpeakerSynth>(obtained.freq, speakerFilter);
  SDL_PauseAudioDevice(device, 0);
  return speaker;
}

SdlSpeaker::SdlSpeaker(Clock clock) : clock_(std::move(clock)) {}

SdlSpeaker::~SdlSpeaker() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlSpeaker::push(const SpeakerChange& change) {
  const std::scoped_lock lock(pendingMutex_);
  pending_.push(change);
}

void SdlSpeaker::callback(void* self, std::uint8_t* stream, int bytes) {
  auto* speaker = static_cast<SdlSpeaker*>(self);
  const auto count = static_cast<std::size_t>(bytes) / sizeof(float);
  speaker->fill(reinterpret_cast<float*>(stream), count);  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
}

void SdlSpeaker::fill(float* out, std::size_t count) {
  const double rate = synth_->sampleRate();
  const double nanosPerSample = 1e9 / rate;
  const std::int64_t renderFrom = clock_.nowNanos() - kLatencyNanos;
  const auto position = static_cast<double>(synth_->position());
  const auto expected = originNanos_ + static_cast<std::int64_t>(std::llround(position * nanosPerSample));
  if (!anchored_ || std::llabs(expected - renderFrom) > kResyncNanos) {
    originNanos_ = renderFrom - static_cast<std::int64_t>(std::llround(position * nanosPerSample));
    anchored_ = true;
  }
  const std::int64_t blockEnd =
      originNanos_ + static_cast<std::int64_t>(std::llround((position + static_cast<double>(count)) * nanosPerSample));
  clock_.runToneTimer(blockEnd);
  {
    const std::scoped_lock lock(pendingMutex_);
    while (const SpeakerChange* next = pending_.front()) {
      if (next->atNanos >= blockEnd) {
        break;
      }
      const SpeakerChange change = *next;
      pending_.pop();
      const double at = static_cast<double>(change.atNanos - originNanos_) / nanosPerSample;
      synth_->change(std::max(at, position), change.divisor);
    }
  }
  synth_->render(out, count);
}

}  // namespace attractor::machine
