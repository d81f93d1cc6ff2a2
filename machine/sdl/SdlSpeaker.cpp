#include "machine/sdl/SdlSpeaker.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string_view>

#include "machine/sound/SpeakerBlock.h"

namespace attractor::machine {

namespace {
constexpr int kWantedSampleRate = 48000;

// The samples of one block: 5.3 ms at 48 kHz for a sound card. SDL asks a
// sound server for a buffer of a quarter of a block, and with blocks that
// short the stream ran dry (breaks of 1.3 to 17 ms, over ten a second);
// with 43 ms blocks it kept up even with every core busy. SDL's disk
// writer keeps no clock: it sleeps a block's length after each block, so
// every block's wake-up delay slows it, and on a busy machine 256-sample
// blocks fell more than a tenth behind real time (past the rates a
// SpeakerTimeline follows) where 43 ms ones stay within a few per cent.
std::uint16_t blockSamplesFor(std::string_view driver) {
  return driver == "pulseaudio" || driver == "pipewire" || driver == "disk" ? 2048 : 256;
}

// Rendering stays a block and this much more behind the machine's clock,
// so that whatever the logic sets within a block is known before the block
// is rendered: 12 ms for a sound card, 49 ms for a sound server, which
// holds 20 to 30 ms more itself.
constexpr std::int64_t kLatencyMarginNanos = 6'666'667;

// Standard error goes nowhere while it lives: the sound libraries under SDL
// write their own lines there while they look for a device, and the
// program says in one line of its own when there is none.
class QuietStandardError {
 public:
  QuietStandardError() : saved_(::dup(STDERR_FILENO)) {
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && nowhere >= 0) {
      ::dup2(nowhere, STDERR_FILENO);
    }
    if (nowhere >= 0) {
      ::close(nowhere);
    }
  }
  ~QuietStandardError() {
    if (saved_ >= 0) {
      ::dup2(saved_, STDERR_FILENO);
      ::close(saved_);
    }
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_;
};

}  // namespace

std::unique_ptr<SdlSpeaker> SdlSpeaker::open(Clock clock, bool speakerFilter, std::string& error) {
  const QuietStandardError quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<SdlSpeaker> speaker(new SdlSpeaker(std::move(clock)));
  const char* driver = SDL_GetCurrentAudioDriver();
  SDL_AudioSpec wanted{};
  wanted.freq = kWantedSampleRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 1;
  wanted.samples = blockSamplesFor(driver != nullptr ? driver : "");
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
  const std::int64_t blockNanos = std::int64_t{obtained.samples} * 1'000'000'000 / std::max(1, obtained.freq);
  speaker->blockNanos_ = blockNanos;
  speaker->feed_.start(obtained.freq, blockNanos + kLatencyMarginNanos);
  SDL_PauseAudioDevice(device, 0);
  return speaker;
}

SdlSpeaker::SdlSpeaker(Clock clock) : clock_(std::move(clock)) {}

SdlSpeaker::~SdlSpeaker() {
  if (device_ != 0) {
    // The wave is faded out, not cut in mid-swing, and the device gets a
    // block of silence after the fade before it closes: the fade's block
    // and that one, with room for a late wake-up; no longer for a device
    // that stopped taking blocks.
    std::unique_lock lock(fadeMutex_);
    fadeWanted_ = true;
    fadeSeen_.wait_for(lock, std::chrono::nanoseconds(3 * blockNanos_) + std::chrono::milliseconds(100),
                       [this] { return fadeFinished_; });
    lock.unlock();
    SDL_CloseAudioDevice(device_);
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlSpeaker::push(const SpeakerChange& change) {
  feed_.push(change);
}

void SdlSpeaker::callback(void* self, std::uint8_t* stream, int bytes) {
  auto* speaker = static_cast<SdlSpeaker*>(self);
  const auto count = static_cast<std::size_t>(bytes) / sizeof(float);
  speaker->fill(reinterpret_cast<float*>(stream), count);
}

void SdlSpeaker::fill(float* out, std::size_t count) {
  prepareSpeakerBlock(feed_, *synth_, clock_.nowNanos(), count, clock_.runToneTimer);
  {
    const std::scoped_lock lock(fadeMutex_);
    if (fadeWanted_ && !fadeStarted_) {
      synth_->fadeOut(kFadeSeconds * synth_->sampleRate());
      fadeStarted_ = true;
    }
  }
  const bool fadedBefore = synth_->fadedOut();
  synth_->render(out, count);
  if (fadedBefore) {
    // A whole block of silence has gone to the device after the fade.
    {
      const std::scoped_lock lock(fadeMutex_);
      fadeFinished_ = true;
    }
    fadeSeen_.notify_all();
  }
}

}  // namespace attractor::machine
