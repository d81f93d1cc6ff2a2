#pragma once
// The orbit run: both orbiters from the start point, pass after pass, each
// step plotted in the chosen projection, heard when sound is on, and
// followed by a pause; "s" and "f" lengthen and shorten the pause, Escape at
// a pass start ends the run.
#include "orbit/Orbiter.h"
#include "orbit/RunSettings.h"
#include "services/Services.h"

namespace attractor::orbit {

// The run's own variables; they outlive a run only until the next starts.
struct RunVariables {
  Real stepDelay{};   // seconds paused after every step
  Real stepCount{};   // steps of the current pass so far
  Real passColour{};  // 9..15, drawn at every pass start
  Real toneSum{};     // s: x + y + z of the orbiter being heard
  Real tonePitch{};   // f: its pitch in Hz, before rounding
};

// Where a run is, for those who watch it from outside the logic (the
// simulator's trace): told at the end of every step.
struct StepEnd {
  int run;                    // runs since the start, from 1
  int pass;                   // passes of this run, from 1
  int step;                   // steps of this pass, from 1
  std::int64_t machineNanos;  // the logic's own time at the step's end
  const OrbiterPair& orbiters;
};

class RunObserver {
 public:
  virtual void stepEnded(const StepEnd& step) = 0;

 protected:
  ~RunObserver() = default;
};

// The pause at the start of every run, and the change of one "s" or "f":
// single-precision constants, widened.
// Kept on purpose: docs/kept-behaviours.md, "The pace of "s"".
inline constexpr Real kStartStepDelay = services::fromSingle(0.027F);
inline constexpr Real kStepDelayChange = services::fromSingle(0.0001F);

class OrbitRun {
 public:
  // clearEachPass: the screen is cleared at every pass start (attractor),
  // or the passes pile up (attractor-layers).
  OrbitRun(services::Services& services, OrbiterPair& orbiters, bool clearEachPass)
      : s_(services), orbiters_(orbiters), clearEachPass_(clearEachPass) {}

  // Returns when Escape is the key read at a pass start.
  void runOrbits(ViewPlane plane, SoundSetting sound);

  [[nodiscard]] const RunVariables& variables() const { return vars_; }
  // Nobody watches unless told; the observer must outlive the runs.
  void setObserver(RunObserver* observer) { observer_ = observer; }

 private:
  [[gnu::always_inline]] void plotAt(services::GraphicsScreen::Pixel pixel, std::int16_t colour);
  // Sound on: the tone of orbiterA, then of orbiterB.
  void playStepTones();

  services::Services& s_;
  OrbiterPair& orbiters_;
  bool clearEachPass_;
  RunVariables vars_;
  RunObserver* observer_ = nullptr;
  int runs_ = 0;
};

}  // namespace attractor::orbit
