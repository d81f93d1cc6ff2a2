#include "orbit/OrbitRun.h"

#include <string>

#include "orbit/StepTones.h"

namespace attractor::orbit {

namespace {

using services::fromInt16;

// Steps per pass are stepLimit + 1: about ten time units either way.
constexpr std::int16_t kStepLimitSoundOff = 10000;
constexpr std::int16_t kStepLimitSoundOn = 1000;

constexpr std::int16_t kCodeEscape = 27;
constexpr std::int16_t kCodeS = 115;
constexpr std::int16_t kCodeF = 102;

using Pixel = services::GraphicsScreen::Pixel;

// The view's projection: the product first, then the sum or difference,
// rounded to the pixel it lands on.
[[gnu::always_inline]] inline Pixel pixelOf(ViewPlane plane, Real x, Real y, Real z) {
  switch (plane) {
    case ViewPlane::xy:
      return services::GraphicsScreen::nearestPixel(fromInt16(15) * x + fromInt16(325),
                                                    fromInt16(250) - fromInt16(8) * y);
    case ViewPlane::xz:
      return services::GraphicsScreen::nearestPixel(fromInt16(15) * x + fromInt16(325),
                                                    fromInt16(475) - fromInt16(10) * z);
    case ViewPlane::yz:
      break;
  }
  return services::GraphicsScreen::nearestPixel(fromInt16(10) * y + fromInt16(325), fromInt16(400) - fromInt16(7) * z);
}

// One orbiter's step and the pixel it then stands on, rounded from the
// coordinates just computed: read back, each would cost an 80-bit load.
[[gnu::always_inline]] inline Pixel stepAndPlace(services::Services& s, Orbiter& o, Real h, ViewPlane plane) {
  if (euler::stepIfFinite(o, h)) [[likely]] {
    return pixelOf(plane, o.x, o.y, o.z);
  }
  detail::guardedStep(s, o, h, true);
  return pixelOf(plane, o.x, o.y, o.z);
}

// What a screen reader says of the run: the view and the pass under way.
std::string runLabel(ViewPlane plane, int pass) {
  const char* view = plane == ViewPlane::xy ? "XY" : plane == ViewPlane::xz ? "XZ" : "YZ";
  return std::string(view) + " view, pass " + std::to_string(pass);
}

}  // namespace

inline void OrbitRun::plotAt(services::GraphicsScreen::Pixel pixel, std::int16_t colour) {
  s_.plotPoint(pixel, colour);
}

void OrbitRun::playStepTones() {
  for (const Orbiter* o : {&orbiters_.orbiterA, &orbiters_.orbiterB}) {
    s_.checkExitKey();
    // The logic's own arithmetic: an overflow keeps the old value and
    // skips the next point.
    s_.guardedAssign(vars_.toneSum, [&] { return o->y + o->x; });
    s_.guardedAssign(vars_.toneSum, [&] { return vars_.toneSum + o->z; });
    s_.guardedAssign(vars_.tonePitch, [&] { return vars_.toneSum * fromInt16(kToneScale); });
    s_.guardedAssign(vars_.tonePitch, [&] { return vars_.tonePitch + fromInt16(kToneBaseHz); });
    // A pitch out of range leaves this orbiter silent for the step, like a
    // point off the screen; the run goes on.
    if (const auto frequency = stepToneFrequency(vars_.tonePitch)) {
      s_.tone(*frequency, kStepToneTicks);
    }
  }
}

void OrbitRun::runOrbits(ViewPlane plane, SoundSetting sound) {
  const Real timeStep = sound == SoundSetting::on ? timeStepSoundOn : timeStepSoundOff;
  const std::int64_t stepLimit = sound == SoundSetting::on ? kStepLimitSoundOn : kStepLimitSoundOff;
  // The statement boundaries from the step to the pause (to the tones, with
  // sound on): the step's, its six assignments', the two plots' and the
  // sound test's, and the pause's.
  const std::int64_t boundariesToPause = sound == SoundSetting::on ? 10 : 11;

  ++runs_;
  int passes = 0;
  s_.checkExitKey();
  placeAtStart(s_, orbiters_);
  s_.checkExitKey();
  vars_.stepDelay = kStartStepDelay;
  for (;;) {
    // Pass start.
    s_.checkExitKey();
    if (clearEachPass_) {
      s_.clearScreen();
    }
    s_.checkExitKey();
    s_.awaitInput(services::InputState::run, runLabel(plane, passes + 1));
    // Kept on purpose: docs/kept-behaviours.md, "Escape is read only at a pass start".
    if (s_.readKey() == s_.charOf(kCodeEscape)) {
      return;
    }
    s_.checkExitKey();
    vars_.stepCount = 0;
    std::int64_t steps = 0;  // stepCount as a whole number, for the loop's own test
    s_.checkExitKey();
    vars_.passColour = s_.randomBrightColour();
    // The colour as plotPoint takes it: the same rounding for every point
    // of the pass, so it is done once (9..15 always fits).
    const std::int16_t colour = s_.roundToInt16(vars_.passColour);
    ++passes;
    do {
      // Two separate polls, each taking at most one key.
      // Kept on purpose: docs/kept-behaviours.md, "The two polls of a step are separate".
      s_.checkExitKey();
      if (s_.readKey() == s_.charOf(kCodeS)) {
        s_.checkExitKey();
        s_.guardedAssign(vars_.stepDelay, [&] { return vars_.stepDelay + kStepDelayChange; });
      }
      s_.checkExitKey();
      if (s_.readKey() == s_.charOf(kCodeF)) {
        s_.checkExitKey();
        // Never below zero: a negative pause would end the program
        // (docs/kept-behaviours.md, "The step pause never goes below zero").
        s_.guardedAssign(vars_.stepDelay, [&] {
          const Real shorter = vars_.stepDelay - kStepDelayChange;
          return shorter < Real{} ? Real{} : shorter;
        });
      }
      // Nothing between the step and the pause can tell its statement
      // boundaries apart: one charge for them all when none has to wait
      // (Services::passStatementBoundaries). The pixels are rounded as
      // each orbiter steps and plotted after both, as one by one.
      if (s_.passStatementBoundaries(boundariesToPause)) [[likely]] {
        const Pixel a = stepAndPlace(s_, orbiters_.orbiterA, timeStep, plane);
        const Pixel b = stepAndPlace(s_, orbiters_.orbiterB, timeStep, plane);
        plotAt(a, colour);
        plotAt(b, colour);
        if (sound == SoundSetting::on) {
          playStepTones();
          s_.checkExitKey();
        }
      } else {
        s_.checkExitKey();
        advanceBoth(s_, orbiters_, timeStep);
        s_.checkExitKey();
        plotAt(pixelOf(plane, orbiters_.orbiterA.x, orbiters_.orbiterA.y, orbiters_.orbiterA.z), colour);
        s_.checkExitKey();
        plotAt(pixelOf(plane, orbiters_.orbiterB.x, orbiters_.orbiterB.y, orbiters_.orbiterB.z), colour);
        s_.checkExitKey();
        if (sound == SoundSetting::on) {
          playStepTones();
        }
        s_.checkExitKey();
      }
      s_.pause(vars_.stepDelay);
      s_.checkExitKey();
      ++steps;
      vars_.stepCount = services::fromInt64(steps);
      if (observer_ != nullptr) [[unlikely]] {
        observer_->stepEnded(StepEnd{runs_, passes, static_cast<int>(steps), s_.logicNanos(), orbiters_});
      }
      s_.checkExitKey();
    } while (steps <= stepLimit);
  }
}

}  // namespace attractor::orbit
