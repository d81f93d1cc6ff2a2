// The pace on the real clock: one sound-off pass at the default pace, timed
// with a wall clock. A headless machine on the real clock keeps Escape
// waiting from 1.5 s on, so the run returns at the end of its first pass.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "machine/Machine.h"
#include "orbit/OrbitRun.h"
#include "services/Services.h"

namespace {

using Clock = std::chrono::steady_clock;

class RealClockMachine final : public attractor::machine::Machine {
 public:
  attractor::machine::DisplayMemory& display() override { return display_; }
  void setEventSink(attractor::machine::MachineEvents* sink) override { sink_ = sink; }
  [[nodiscard]] std::int64_t nowNanos() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start_).count();
  }
  [[nodiscard]] double timeOfDayAtStartSeconds() const override { return 0; }
  void sleepUntil(std::int64_t nanos) override {
    std::this_thread::sleep_until(start_ + std::chrono::nanoseconds(nanos));
    if (sink_ != nullptr && nowNanos() > escapeFromNanos_) {
      for (int i = 0; i < 15; ++i) {
        sink_->keyPressed(attractor::machine::pcKeyPress(1, {}));  // Escape
      }
    }
  }
  void setSpeaker(const attractor::machine::SpeakerChange&) override {}
  void restart(std::int64_t escapeFromNanos) {
    start_ = Clock::now();
    escapeFromNanos_ = escapeFromNanos;
  }

 private:
  attractor::machine::DisplayMemory display_;
  attractor::machine::MachineEvents* sink_ = nullptr;
  Clock::time_point start_ = Clock::now();
  std::int64_t escapeFromNanos_ = 0;
};

void soundOffPassAtTheDefaultPace(benchmark::State& state) {
  for (auto _ : state) {
    RealClockMachine machine;
    attractor::services::Services s(machine, attractor::services::kDefaultStatementNanos, nullptr);
    s.startServices();
    s.setScreenMode(12);
    attractor::orbit::OrbiterPair pair;
    pair.orbiterA.params = pair.orbiterB.params = {10, 28, attractor::services::Real{27} / 10};
    attractor::orbit::OrbitRun run(s, pair, true);
    machine.restart(1'500'000'000);
    const auto start = Clock::now();
    run.runOrbits(attractor::orbit::ViewPlane::xy, attractor::orbit::SoundSetting::off);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}
BENCHMARK(soundOffPassAtTheDefaultPace)->UseManualTime()->Iterations(2)->Unit(benchmark::kSecond);

}  // namespace
