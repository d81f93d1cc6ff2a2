// The Euler step of two orbiters: a bare loop against advanceBoth with its
// statement boundaries and guarded assignments. Compare the two in one run.
#include <benchmark/benchmark.h>

#include <string>

#include "machine/virtual/VirtualMachine.h"
#include "orbit/OrbitRun.h"
#include "orbit/Orbiter.h"

namespace {

using attractor::orbit::Orbiter;
using attractor::services::Real;

void bareStep(Orbiter& o, Real h) {
  o.x = h * ((o.y - o.x) * o.params.sigma) + o.x;
  o.y = h * ((o.x * o.params.rho - o.y) - o.z * o.x) + o.y;
  o.z = h * (o.y * o.x - o.z * o.params.beta) + o.z;
}

attractor::orbit::OrbiterPair startPair() {
  attractor::orbit::OrbiterPair pair;
  for (Orbiter* o : {&pair.orbiterA, &pair.orbiterB}) {
    o->params = {10, 28, attractor::services::Real{27} / 10};
    o->x = o->y = o->z = attractor::orbit::orbitStart;
  }
  return pair;
}

void bareEulerStepOfTwoOrbiters(benchmark::State& state) {
  auto pair = startPair();
  for (auto _ : state) {
    bareStep(pair.orbiterA, attractor::orbit::timeStepSoundOff);
    bareStep(pair.orbiterB, attractor::orbit::timeStepSoundOff);
    benchmark::DoNotOptimize(pair);
  }
}
BENCHMARK(bareEulerStepOfTwoOrbiters);

void advanceBoth(benchmark::State& state) {
  attractor::machine::VirtualMachine vm(0, INT64_MAX);
  attractor::services::Services s(vm, attractor::services::kMaxSpeedStatementNanos, nullptr);
  s.startServices();
  auto pair = startPair();
  for (auto _ : state) {
    attractor::orbit::advanceBoth(s, pair, attractor::orbit::timeStepSoundOff);
    benchmark::DoNotOptimize(pair);
  }
}
BENCHMARK(advanceBoth);

}  // namespace

namespace {

struct Stop {};

// Whole sound-off passes of the orbit run on the virtual machine, unpaced:
// a step with its polls, plots and pause, per item. Compare with the bare
// step above.
void soundOffRunStep(benchmark::State& state) {
  attractor::machine::VirtualMachine vm(0, INT64_MAX);
  attractor::services::Services s(vm, attractor::services::kMaxSpeedStatementNanos, nullptr);
  s.startServices();
  s.setScreenMode(12);
  s.setColour(0, 0);
  auto pair = startPair();
  attractor::orbit::OrbitRun run(s, pair, true);
  for (auto _ : state) {
    // About 30 passes of virtual time per iteration at a nanosecond a statement.
    vm.schedule(vm.nowNanos() + 5'000'000, attractor::machine::VirtualMachine::ActionKind::observation,
                [](attractor::machine::VirtualMachine&) { throw Stop{}; });
    try {
      run.runOrbits(attractor::orbit::ViewPlane::xy, attractor::orbit::SoundSetting::off);
    } catch (const Stop&) {
    }
  }
  // Unpaced, virtual time moves a nanosecond a statement: it counts them.
  state.SetItemsProcessed(vm.nowNanos() / attractor::services::kStatementsPerOrbitStep);
  // What one step costs of a core at speed 1 follows from this.
  const double stepsAtSpeedOne = 1e9 / static_cast<double>(attractor::services::kDefaultStatementNanos *
                                                           attractor::services::kStatementsPerOrbitStep);
  state.SetLabel("steps/s at speed 1: " + std::to_string(stepsAtSpeedOne));
}
BENCHMARK(soundOffRunStep)->Unit(benchmark::kMillisecond);

}  // namespace
