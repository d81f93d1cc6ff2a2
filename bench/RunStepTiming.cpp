// The sound-off run step, as soundOffRunStep in OrbiterBench measures it,
// without the benchmark library: for the WebAssembly build under node as
// much as for the native ones, so that scripts/compare-web-reals.sh can set
// them side by side. Prints the nanoseconds of one step, the median of
// five rounds, and of the bare arithmetic of one step (as
// bareEulerStepOfTwoOrbiters).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "machine/virtual/VirtualMachine.h"
#include "orbit/OrbitRun.h"
#include "orbit/Orbiter.h"

namespace {

struct Stop {};

double nanosAStep() {
  using attractor::machine::VirtualMachine;
  VirtualMachine vm(0, INT64_MAX);
  attractor::services::Services s(vm, attractor::services::kMaxSpeedStatementNanos, nullptr);
  s.startServices();
  s.setScreenMode(12);
  s.setColour(0, 0);
  attractor::orbit::OrbiterPair pair;
  for (attractor::orbit::Orbiter* o : {&pair.orbiterA, &pair.orbiterB}) {
    o->params = {10, 28, attractor::services::Real{27} / 10};
    o->x = o->y = o->z = attractor::orbit::orbitStart;
  }
  attractor::orbit::OrbitRun run(s, pair, true);
  const auto start = std::chrono::steady_clock::now();
  // Unpaced, virtual time moves a nanosecond a statement.
  vm.schedule(vm.nowNanos() + 30'000'000, VirtualMachine::ActionKind::observation,
              [](VirtualMachine&) { throw Stop{}; });
  try {
    run.runOrbits(attractor::orbit::ViewPlane::xy, attractor::orbit::SoundSetting::off);
  } catch (const Stop&) {
  }
  const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / static_cast<double>(vm.nowNanos() / attractor::services::kStatementsPerOrbitStep);
}

void bareStep(attractor::orbit::Orbiter& o, attractor::services::Real h) {
  o.x = h * ((o.y - o.x) * o.params.sigma) + o.x;
  o.y = h * ((o.x * o.params.rho - o.y) - o.z * o.x) + o.y;
  o.z = h * (o.y * o.x - o.z * o.params.beta) + o.z;
}

double nanosABareStep() {
  attractor::orbit::OrbiterPair pair;
  for (attractor::orbit::Orbiter* o : {&pair.orbiterA, &pair.orbiterB}) {
    o->params = {10, 28, attractor::services::Real{27} / 10};
    o->x = o->y = o->z = attractor::orbit::orbitStart;
  }
  constexpr int kSteps = 1'000'000;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kSteps; ++i) {
    bareStep(pair.orbiterA, attractor::orbit::timeStepSoundOff);
    bareStep(pair.orbiterB, attractor::orbit::timeStepSoundOff);
  }
  const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
  // Kept, so that the loop is not dropped.
  if (!attractor::services::isFinite(pair.orbiterA.x + pair.orbiterB.z)) {
    std::puts("(the orbit left the range)");
  }
  return spent.count() / kSteps;
}

double median(double (*measure)()) {
  std::vector<double> rounds;
  for (int i = 0; i < 5; ++i) {
    rounds.push_back(measure());
  }
  std::sort(rounds.begin(), rounds.end());
  return rounds[rounds.size() / 2];
}

}  // namespace

int main() {
  std::printf("%.1f %.1f\n", median(nanosAStep), median(nanosABareStep));
  return 0;
}
