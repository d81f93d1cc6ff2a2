#include "machine/win32/Win32Speaker.h"

#include <algorithm>
#include <cmath>

#include "machine/sound/SpeakerBlock.h"
#include "services/reals/FpuPrecision.h"

namespace attractor::machine {

namespace {
// Rendering stays the queued blocks and this much more behind the clock,
// so whatever the logic sets within a block is known before it is rendered.
constexpr std::int64_t kLatencyMarginNanos = 6'666'667;
}  // namespace

std::unique_ptr<Win32Speaker> Win32Speaker::open(Clock clock, bool speakerFilter, std::string& error) {
  std::unique_ptr<Win32Speaker> speaker(new Win32Speaker(std::move(clock)));
  speaker->blockDone_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = kSampleRate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 2;
  format.nAvgBytesPerSec = kSampleRate * 2;
  const MMRESULT opened = waveOutOpen(&speaker->device_, WAVE_MAPPER, &format,
                                      reinterpret_cast<DWORD_PTR>(speaker->blockDone_), 0, CALLBACK_EVENT);
  if (opened != MMSYSERR_NOERROR) {
    speaker->device_ = nullptr;
    error = opened == MMSYSERR_NODRIVER || opened == MMSYSERR_BADDEVICEID
                ? "no wave output device"
                : "waveOutOpen failed with " + std::to_string(opened);
    return nullptr;
  }
  speaker->synth_ = std::make_unique<SpeakerSynth>(kSampleRate, speakerFilter);
  const std::int64_t blockNanos = static_cast<std::int64_t>(kBlockSamples) * 1'000'000'000 / kSampleRate;
  speaker->feed_.start(kSampleRate, blockNanos * static_cast<std::int64_t>(kBlocks) + kLatencyMarginNanos);
  speaker->rendered_.resize(kBlockSamples);
  for (std::size_t i = 0; i < kBlocks; ++i) {
    speaker->samples_[i].assign(kBlockSamples, 0);
    WAVEHDR& header = speaker->headers_[i];
    header.lpData = reinterpret_cast<LPSTR>(speaker->samples_[i].data());
    header.dwBufferLength = static_cast<DWORD>(kBlockSamples * sizeof(std::int16_t));
    waveOutPrepareHeader(speaker->device_, &header, sizeof header);
  }
  speaker->thread_ = std::thread([s = speaker.get()] { s->run(); });
  return speaker;
}

Win32Speaker::Win32Speaker(Clock clock) : clock_(std::move(clock)) {}

Win32Speaker::~Win32Speaker() {
  if (thread_.joinable()) {
    ending_.store(true);
    SetEvent(blockDone_);
    thread_.join();
  }
  if (device_ != nullptr) {
    waveOutReset(device_);
    for (WAVEHDR& header : headers_) {
      waveOutUnprepareHeader(device_, &header, sizeof header);
    }
    waveOutClose(device_);
  }
  if (blockDone_ != nullptr) {
    CloseHandle(blockDone_);
  }
}

void Win32Speaker::push(const SpeakerChange& change) {
  feed_.push(change);
}

void Win32Speaker::run() {
  services::useExtendedPrecision();  // a thread the program made, but computing all the same
  for (WAVEHDR& header : headers_) {
    fill(header);
  }
  auto done = [](const WAVEHDR& header) { return (header.dwFlags & WHDR_DONE) != 0; };
  // The wave is faded out, not cut in mid-swing: once the end is asked
  // for, blocks go on until one after the fade has been queued; then the
  // device plays what it holds before it is let go.
  bool fadeQueued = false;
  while (!fadeQueued) {
    WaitForSingleObject(blockDone_, 20);
    if (ending_.load() && !synth_->fadedOut() && !fadeQueuing_) {
      synth_->fadeOut(kFadeSeconds * synth_->sampleRate());
      fadeQueuing_ = true;
    }
    for (WAVEHDR& header : headers_) {
      if (done(header) && !fadeQueued) {
        fadeQueued = fadeQueuing_ && synth_->fadedOut();  // this block is silence after the fade
        fill(header);
      }
    }
  }
  constexpr int kLongestDrainWaits = 25;  // the queued blocks last well under this many waits
  for (int wait = 0; wait < kLongestDrainWaits && !std::all_of(headers_.begin(), headers_.end(), done); ++wait) {
    WaitForSingleObject(blockDone_, 20);
  }
}

void Win32Speaker::fill(WAVEHDR& header) {
  prepareSpeakerBlock(feed_, *synth_, clock_.nowNanos(), kBlockSamples, clock_.runToneTimer);
  synth_->render(rendered_.data(), rendered_.size());
  auto* out = reinterpret_cast<std::int16_t*>(header.lpData);
  for (std::size_t i = 0; i < kBlockSamples; ++i) {
    out[i] = static_cast<std::int16_t>(std::lround(std::clamp(rendered_[i], -1.0F, 1.0F) * 32767.0F));
  }
  header.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
  waveOutWrite(device_, &header, sizeof header);
}

}  // namespace attractor::machine
