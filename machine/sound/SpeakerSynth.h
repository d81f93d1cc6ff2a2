#pragma once
// Renders the PC speaker: a square wave of 1193182/divisor Hz that starts,
// changes pitch and stops at the exact (fractional) sample times it is told.
// Every edge is a band-limited step, so there is no aliasing; the wave's
// phase runs on unbroken across changes of pitch; sound fades in and out
// over a short ramp centred on the start and stop times, so there is no
// click, and silence rests at zero. An optional filter gives the response
// of a small PC speaker (high-pass near 120 Hz, low-pass near 4.3 kHz).
//
// The output runs kLookaheadSamples behind the times it is given: a change
// must arrive before the rendering has passed its time.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/sound/PcTimer.h"

namespace attractor::machine {

class SpeakerSynth {
 public:
  static constexpr int kLookaheadSamples = 32;
  static constexpr double kRampSeconds = 0.001;
  static constexpr float kAmplitude = 0.3F;

  SpeakerSynth(double sampleRate, bool speakerFilter);

  // From sample time atSample on (counted from the first sample rendered,
  // at its start), the speaker sounds 1193182/divisor Hz, or nothing for 0.
  // Times never go back.
  void change(double atSample, std::uint16_t divisor);

  // The next samples of the output.
  void render(float* out, std::size_t count);

  // Fades the whole output to silence over the next `samples` samples and
  // keeps it there: for an end that does not wait for the tones.
  void fadeOut(double samples);
  // The fade-out is over: everything from here on is silence.
  [[nodiscard]] bool fadedOut() const { return fading_ && fadeDone_ >= fadeSamples_; }
  // Nothing sounds or is about to: no tone handed over is still to come,
  // and the last one has faded.
  [[nodiscard]] bool quiet() const { return !scheduledSounding_ && !ramping_ && gate_ == 0; }

  [[nodiscard]] double sampleRate() const { return sampleRate_; }
  // Samples rendered so far.
  [[nodiscard]] std::int64_t position() const { return outputIndex_; }

 private:
  struct Change {
    double at;
    std::uint16_t divisor;
  };
  struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;
    double run(double x) {
      const double y = b0 * x + z1;
      z1 = b1 * x - a1 * y + z2;
      z2 = b2 * x - a2 * y;
      return y;
    }
  };
  static constexpr int kBlepHalfWidth = 16;
  static constexpr int kBlepPhases = 64;
  static constexpr std::size_t kRing = 64;  // > twice the step's half width

  void advanceInput();  // the oscillator by one sample, a half width ahead
  void applyChange(const Change& c);
  void addStep(double at, double height);
  [[nodiscard]] double residual(double offset) const;
  [[nodiscard]] double gateAt(double t);

  double sampleRate_;
  bool filtered_;
  Biquad highPass_;
  Biquad lowPass_;
  std::vector<float> blepTable_;  // the band-limited step, from 0 to 1

  std::vector<Change> pending_;  // not yet reached by the oscillator
  std::size_t pendingRead_ = 0;

  // Oscillator, running kBlepHalfWidth samples ahead of the output.
  std::int64_t inputIndex_ = 0;
  bool oscillating_ = false;
  bool sounding_ = false;
  bool scheduledSounding_ = false;
  double level_ = 1;
  double halfPeriod_ = 0;
  double nextEdge_ = 0;
  double stopOscillatorAt_ = 0;
  std::array<double, kRing> naive_{};
  std::array<double, kRing> correction_{};

  // Gate ramps, oldest first: each fades to `target` over the ramp centred on `at`.
  struct Ramp {
    double at;
    double target;
  };
  std::vector<Ramp> ramps_;
  std::size_t rampRead_ = 0;
  bool ramping_ = false;
  Ramp activeRamp_{0, 0};
  double gateFrom_ = 0;
  double gate_ = 0;
  double rampSamples_;

  std::int64_t outputIndex_ = 0;

  bool fading_ = false;
  double fadeSamples_ = 0;
  double fadeDone_ = 0;
};

}  // namespace attractor::machine
