#include "machine/win32/Win32Speaker.h"

#include <algorithm>

#include "services/reals/FpuPrecision.h"

namespace attractor::machine {

std::unique_ptr<Win32Speaker> Win32Speaker::open(Clock clock, bool speakerFilter, std::string& error) {
  std::unique_ptr<Win32Speaker> speaker(new Win32Speaker());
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
  for (WAVEHDR& header : speaker->headers_) {
    waveOutPrepareHeader(speaker->device_, &header, sizeof header);
  }
  HWAVEOUT device = speaker->device_;
  speaker->start([device](WAVEHDR& header) { waveOutWrite(device, &header, sizeof header); }, std::move(clock),
                 speakerFilter);
  return speaker;
}

std::unique_ptr<Win32Speaker> Win32Speaker::openOn(Write write, Clock clock, bool speakerFilter) {
  std::unique_ptr<Win32Speaker> speaker(new Win32Speaker());
  speaker->start(std::move(write), std::move(clock), speakerFilter);
  return speaker;
}

Win32Speaker::Win32Speaker() : blockDone_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
  for (std::size_t i = 0; i < kBlocks; ++i) {
    samples_[i].assign(kBlockSamples, 0);
    headers_[i].lpData = reinterpret_cast<LPSTR>(samples_[i].data());
    headers_[i].dwBufferLength = static_cast<DWORD>(kBlockSamples * sizeof(std::int16_t));
  }
}

void Win32Speaker::start(Write write, Clock clock, bool speakerFilter) {
  write_ = std::move(write);
  queue_ = std::make_unique<SpeakerBlockQueue>(std::move(clock), kSampleRate, speakerFilter, kBlockSamples, kBlocks);
  thread_ = std::thread([this] { run(); });
}

Win32Speaker::~Win32Speaker() {
  if (thread_.joinable()) {
    queue_->end();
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

void Win32Speaker::run() {
  services::useExtendedPrecision();  // a thread the program made, but computing all the same
  constexpr DWORD kWaitMs = 20;
  auto done = [](const WAVEHDR& header) { return (header.dwFlags & WHDR_DONE) != 0; };
  for (WAVEHDR& header : headers_) {
    queue(header);
  }
  // The device gives the blocks back in the order they were queued, and
  // they are queued again in that order (several may be back at one wake).
  // Once the end is asked for, the queue plays on to it and fades; a device
  // that stopped giving blocks back is not waited for much beyond what the
  // latency and the fade would take.
  const auto endingMs = static_cast<ULONGLONG>(2 * queue_->latencyNanos() / 1'000'000) + 100;
  ULONGLONG deadline = 0;  // set once the end is asked for
  auto pastDeadline = [&] { return deadline != 0 && GetTickCount64() >= deadline; };
  std::size_t next = 0;
  while (!queue_->over() && !pastDeadline()) {
    WaitForSingleObject(blockDone_, kWaitMs);
    if (deadline == 0 && ending_.load()) {
      deadline = GetTickCount64() + endingMs;
    }
    while (done(headers_[next]) && !queue_->over()) {
      queue(headers_[next]);
      next = (next + 1) % kBlocks;
    }
  }
  // The device plays what it holds before it is let go.
  if (deadline == 0) {
    deadline = GetTickCount64() + endingMs;
  }
  while (!std::all_of(headers_.begin(), headers_.end(), done) && !pastDeadline()) {
    WaitForSingleObject(blockDone_, kWaitMs);
  }
}

void Win32Speaker::queue(WAVEHDR& header) {
  queue_->fill(std::span(reinterpret_cast<std::int16_t*>(header.lpData), kBlockSamples));
  header.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
  write_(header);
}

}  // namespace attractor::machine
