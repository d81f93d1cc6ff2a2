/*
 * Makes the wave in two stages that share rings of 64 slots. The oscillator runs 16 samples ahead,
 * writing raw levels and the corrections that smooth each edge; the rendering then takes the slot
 * of its own index through the gate, the filter and the closing fade. Each setting goes to the
 * oscillator's queue, and a start or stop also queues a ramp for the gate, so settings must come
 * in time order.
 */
#include "machine/sound/SpeakerSynth.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace attractor::machine {

namespace {
constexpr double kHighPassHz = 120.0;
constexpr double kLowPassHz = 4300.0;
constexpr double kButterworthQ = std::numbers::sqrt2 / 2;
// Band edge of the band-limited step, as a fraction of the sample rate.
constexpr double kBlepCutoff = 0.45;

// The corner must lie below half the sample rate: past it alpha turns negative and the filter no
// longer settles.
template <typename Filter>
void designBiquad(Filter& f, double sampleRate, double cornerHz, bool highPass) {
  const double w0 = 2 * std::numbers::pi * cornerHz / sampleRate;
  const double cosW = std::cos(w0);
  const double alpha = std::sin(w0) / (2 * kButterworthQ);
  const double a0 = 1 + alpha;
  if (highPass) {
    f.b0 = (1 + cosW) / 2 / a0;
    f.b1 = -(1 + cosW) / a0;
  } else {
    f.b0 = (1 - cosW) / 2 / a0;
    f.b1 = (1 - cosW) / a0;
  }
  f.b2 = f.b0;
  f.a1 = -2 * cosW / a0;
  f.a2 = (1 - alpha) / a0;
}
}  // namespace

SpeakerSynth::SpeakerSynth(double sampleRate, bool speakerFilter)
    : sampleRate_(sampleRate), filtered_(speakerFilter), rampSamples_(kRampSeconds * sampleRate) {
  designBiquad(highPass_, sampleRate, kHighPassHz, true);
  designBiquad(lowPass_, sampleRate, kLowPassHz, false);

  // The step response of a Blackman-windowed sinc.
  const int size = 2 * kBlepHalfWidth * kBlepPhases + 1;
  std::vector<double> impulse(static_cast<std::size_t>(size));
  for (int i = 0; i < size; ++i) {
    const double u = static_cast<double>(i - kBlepHalfWidth * kBlepPhases) / kBlepPhases;
    const double x = 2 * kBlepCutoff * u;
    const double sinc = x == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
    const double w = static_cast<double>(i) / (size - 1);
    const double blackman = 0.42 - 0.5 * std::cos(2 * std::numbers::pi * w) + 0.08 * std::cos(4 * std::numbers::pi * w);
    impulse[static_cast<std::size_t>(i)] = sinc * blackman;
  }
  std::vector<double> step(impulse.size());
  double sum = 0;
  for (std::size_t i = 0; i < impulse.size(); ++i) {
    // Trapezoids, so the step is exactly one half at its centre.
    sum += i == 0 ? impulse[0] / 2 : (impulse[i - 1] + impulse[i]) / 2;
    step[i] = sum;
  }
  // The smooth step itself is kept: the ideal step's jump is taken off
  // exactly at lookup, never smeared by interpolation.
  blepTable_.resize(impulse.size());
  for (std::size_t i = 0; i < impulse.size(); ++i) {
    blepTable_[i] = static_cast<float>(step[i] / sum);
  }
  // The oscillator runs a step's half width ahead of the output.
  for (int i = 0; i < kBlepHalfWidth; ++i) {
    advanceInput();
  }
}

// What turns a hard step into the band-limited one: near +0.5 just before the edge, -0.5 at it,
// and 0 beyond the table, where the bound also keeps low + 1 in range.
double SpeakerSynth::residual(double offset) const {
  const double ideal = offset >= 0 ? 1.0 : 0.0;
  const double index = (offset + kBlepHalfWidth) * kBlepPhases;
  if (index <= 0 || index >= static_cast<double>(blepTable_.size() - 1)) {
    return 0;
  }
  const auto low = static_cast<std::size_t>(index);
  const double frac = index - static_cast<double>(low);
  return blepTable_[low] + frac * (blepTable_[low + 1] - blepTable_[low]) - ideal;
}

void SpeakerSynth::change(double atSample, std::uint16_t divisor) {
  if (pendingRead_ > 0 && pendingRead_ == pending_.size()) {
    pending_.clear();
    pendingRead_ = 0;
  }
  // A change for sample 100 is queued at 132. At 48000 Hz its ramp begins at output sample 108 and
  // the oscillator takes it at output sample 116, so both still lie ahead when the output stands
  // at 100.
  const double at = atSample + kLookaheadSamples;
  // The fades are known from here on, a lookahead before they begin.
  if (divisor == 0 && scheduledSounding_) {
    ramps_.push_back(Ramp{at, 0.0});
    scheduledSounding_ = false;
  } else if (divisor != 0 && !scheduledSounding_) {
    ramps_.push_back(Ramp{at, 1.0});
    scheduledSounding_ = true;
  }
  pending_.push_back(Change{at, divisor});
}

// An edge at 100.25 corrects slots 85 to 116, 32 in all, so none is hit twice in the ring.
void SpeakerSynth::addStep(double at, double height) {
  const auto first = static_cast<std::int64_t>(std::floor(at - kBlepHalfWidth)) + 1;
  const auto last = static_cast<std::int64_t>(std::floor(at + kBlepHalfWidth));
  for (std::int64_t j = first; j <= last; ++j) {
    correction_[static_cast<std::size_t>(j) % kRing] += height * residual(static_cast<double>(j) - at);
  }
}

void SpeakerSynth::applyChange(const Change& c) {
  if (c.divisor == 0) {
    if (sounding_) {
      sounding_ = false;
      // The wave must run on under the gate's fade, or the tone would freeze at one level while
      // still heard.
      stopOscillatorAt_ = c.at + rampSamples_;
    }
    return;
  }
  const double half = static_cast<double>(c.divisor) / kTimerInputHz * sampleRate_ / 2;
  if (!oscillating_) {
    nextEdge_ = c.at + half;
    oscillating_ = true;
  } else if (half != halfPeriod_) {
    // The same phase of the cycle, at the new pitch.
    nextEdge_ = c.at + (nextEdge_ - c.at) * half / halfPeriod_;
  }
  // Stored last, as the scaling above needs the old length: with 6 of 24 samples left to the edge,
  // a new half period of 48 leaves 12.
  halfPeriod_ = half;
  sounding_ = true;
}

void SpeakerSynth::advanceInput() {
  const auto slotEnd = static_cast<double>(inputIndex_);
  for (;;) {
    const double eventAt =
        pendingRead_ < pending_.size() ? pending_[pendingRead_].at : std::numeric_limits<double>::infinity();
    if (oscillating_ && nextEdge_ <= slotEnd && nextEdge_ < eventAt) {
      // An edge exactly on a slot flips that slot's level, just as residual takes the ideal step
      // as done at offset 0. If the two differed, that sample would be off by the full swing of 2.
      addStep(nextEdge_, -2 * level_);
      level_ = -level_;
      nextEdge_ += halfPeriod_;
    } else if (eventAt <= slotEnd) {
      applyChange(pending_[pendingRead_++]);
    } else {
      break;
    }
  }
  if (oscillating_ && !sounding_ && slotEnd > stopOscillatorAt_ + kBlepHalfWidth) {
    oscillating_ = false;
  }
  naive_[static_cast<std::size_t>(inputIndex_) % kRing] = level_;
  ++inputIndex_;
}

double SpeakerSynth::gateAt(double t) {
  const double halfRamp = rampSamples_ / 2;
  while (rampRead_ < ramps_.size() && t >= ramps_[rampRead_].at - halfRamp) {
    // Copied out, so the queue can be emptied below while this ramp runs. It sets off from the
    // gate's present value, so a stop during a fade-in makes no jump.
    activeRamp_ = ramps_[rampRead_++];
    gateFrom_ = gate_;
    ramping_ = true;
  }
  if (rampRead_ > 0 && rampRead_ == ramps_.size()) {
    ramps_.clear();
    rampRead_ = 0;
  }
  if (ramping_) {
    const double u = (t - (activeRamp_.at - halfRamp)) / rampSamples_;
    if (u >= 1) {
      gate_ = activeRamp_.target;
      ramping_ = false;
    } else {
      const double shape = 0.5 - 0.5 * std::cos(std::numbers::pi * u);
      gate_ = gateFrom_ + (activeRamp_.target - gateFrom_) * shape;
    }
  }
  return gate_;
}

void SpeakerSynth::fadeOut(double samples) {
  fading_ = true;
  // At least one sample, since render divides by it.
  fadeSamples_ = std::max(1.0, samples);
  fadeDone_ = 0;
}

void SpeakerSynth::render(float* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    // Must come before the read: an edge found now can still correct the very slot about to be
    // output.
    advanceInput();
    const auto slot = static_cast<std::size_t>(outputIndex_) % kRing;
    const double square = naive_[slot] + correction_[slot];
    // The slot serves again 64 samples on, and addStep adds to what it finds there.
    correction_[slot] = 0;
    double y = square * gateAt(static_cast<double>(outputIndex_));
    if (filtered_) {
      y = lowPass_.run(highPass_.run(y));
    }
    if (fading_) {
      // A raised cosine from full to nothing, then nothing.
      const double u = std::min(1.0, fadeDone_ / fadeSamples_);
      y *= 0.5 + 0.5 * std::cos(std::numbers::pi * u);
      fadeDone_ += 1;
    }
    out[i] = static_cast<float>(y) * kAmplitude;
    ++outputIndex_;
  }
}

}  // namespace attractor::machine
