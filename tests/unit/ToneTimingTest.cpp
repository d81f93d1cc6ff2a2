// Pauses and the tone player on the virtual machine, timed in tone units
// (1/32 tick) from midnight, which is virtual time 0 here.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "machine/session/SessionRecorder.h"
#include "machine/sound/SpeakerRecording.h"
#include "services/time/TickClock.h"
#include "tests/support/ExactDecimal.h"
#include "tests/unit/ServiceFixture.h"

namespace attractor::testing {

using namespace attractor::testing::literals;
namespace {

using services::Real;
using services::TonePlayer;

class Tones : public ServiceFixture {
 protected:
  std::int64_t unitNow() const { return clock_.unitsSinceMidnight(); }
  std::int64_t unitStart(std::int64_t unit) const { return clock_.unitStartNanos(unit); }
  void waitUntilUnit(std::int64_t unit) {
    vm_.sleepUntil(unitStart(unit));
    ASSERT_EQ(unitNow(), unit);
  }
  std::vector<machine::SoundedTone> sounded() const { return machine::soundedTones(vm_.speakerLog(), 0, unitNow()); }
  services::TickClock clock_{vm_};
};

TEST_F(Tones, TheFirstToneWaitsForATickAndTheNextReturnAtOnce) {
  s_.tone(440, 2);
  // Waited for tick 1 (unit 32); the timer's first firing starts the tone.
  EXPECT_EQ(vm_.nowNanos(), clock_.tickStartNanos(1));
  const std::int64_t returnedAt = vm_.nowNanos();
  s_.tone(880, 0.2);
  s_.tone(37, 0.01);
  EXPECT_EQ(vm_.nowNanos(), returnedAt);
  s_.drainTones();
  const auto tones = sounded();
  ASSERT_EQ(tones.size(), 3U);
  // Back to back, each as long as its units: 2 ticks = 64, 0.2 = 6, 0.01 = 1.
  EXPECT_EQ(tones[0].startUnit, 33);
  EXPECT_EQ(tones[0].divisor, 2711);
  EXPECT_EQ(tones[0].lengthUnits, 64);
  EXPECT_EQ(tones[1].startUnit, 97);
  EXPECT_EQ(tones[1].divisor, 1355);
  EXPECT_EQ(tones[1].lengthUnits, 6);
  EXPECT_EQ(tones[2].startUnit, 103);
  EXPECT_EQ(tones[2].divisor, 32248);
  EXPECT_EQ(tones[2].lengthUnits, 1);
  EXPECT_EQ(ServicesProbe::tonePlayerState(s_), TonePlayer::State::stopped);
}

TEST_F(Tones, DivisorsAndUnits) {
  struct Case {
    std::int16_t frequencyHz;
    Real ticks;
    std::uint16_t divisor;
    std::int64_t units;
  };
  const Case cases[] = {{37, 1, 32248, 32},
                        {440, 0.2_real, 2711, 6},
                        {880, 2, 1355, 64},
                        {32767, 0.01_real, 36, 1},
                        {1000, 0.015625_real, 1193, 0},   // 0.5 unit: even, then at least 1
                        {1000, 0.046875_real, 1193, 2}};  // 1.5 units: ties to 2
  for (const Case& c : cases) {
    s_.tone(c.frequencyHz, c.ticks);
  }
  s_.drainTones();
  const auto tones = sounded();
  ASSERT_EQ(tones.size(), std::size(cases));
  for (std::size_t i = 0; i < tones.size(); ++i) {
    EXPECT_EQ(tones[i].divisor, cases[i].divisor) << i;
    EXPECT_EQ(tones[i].lengthUnits, std::max<std::int64_t>(1, cases[i].units)) << i;
  }
}

TEST_F(Tones, AFullQueueBlocksUntilTheSoundingToneEnds) {
  s_.tone(440, 2);  // starts at unit 33
  for (int i = 0; i < 31; ++i) {
    s_.tone(440, 2);
  }
  EXPECT_EQ(unitNow(), 32);  // 32 waiting, none sounding yet
  s_.tone(440, 2);           // room once the first is taken off at 33
  EXPECT_EQ(vm_.nowNanos(), unitStart(33));
  s_.tone(440, 2);  // one sounding, 32 waiting: until the next begins
  EXPECT_EQ(vm_.nowNanos(), unitStart(33 + 64));
}

TEST_F(Tones, ToneSoonAfterTheLastStartsWithinAUnitLaterOneWaitsForATick) {
  s_.tone(440, 0.2);  // units 33..38, then Idle
  waitUntilUnit(60);
  s_.tone(440, 0.2);  // Idle: the next firing starts it
  EXPECT_EQ(unitNow(), 60);
  waitUntilUnit(68);
  EXPECT_EQ(ServicesProbe::tonePlayerState(s_), TonePlayer::State::idle);
  waitUntilUnit(140);  // ended at 67; stopped at the second tick boundary after (128)
  EXPECT_EQ(ServicesProbe::tonePlayerState(s_), TonePlayer::State::stopped);
  s_.tone(440, 0.2);
  EXPECT_EQ(vm_.nowNanos(), clock_.tickStartNanos(5));  // unit 160
  s_.drainTones();
  const auto tones = sounded();
  ASSERT_EQ(tones.size(), 3U);
  EXPECT_EQ(tones[0].startUnit, 33);
  EXPECT_EQ(tones[1].startUnit, 61);
  EXPECT_EQ(tones[2].startUnit, 161);
}

TEST_F(Tones, AnIdlePlayerStopsOneToTwoTicksAfterItsLastTone) {
  s_.tone(440, 31.0_real / 32);  // units 33..63: ends on the tick boundary at 64
  waitUntilUnit(95);
  EXPECT_EQ(ServicesProbe::tonePlayerState(s_), TonePlayer::State::idle);
  waitUntilUnit(96);  // one tick after its end
  EXPECT_EQ(ServicesProbe::tonePlayerState(s_), TonePlayer::State::stopped);
}

TEST_F(Tones, DurationZeroStopsAllSoundAtTheNextTick) {
  s_.tone(440, 2);
  s_.tone(880, 2);
  waitUntilUnit(40);
  s_.tone(36, 0);  // the frequency is not examined
  EXPECT_EQ(vm_.nowNanos(), clock_.tickStartNanos(2));
  EXPECT_EQ(ServicesProbe::tonePlayerState(s_), TonePlayer::State::stopped);
  waitUntilUnit(300);
  const auto tones = sounded();
  ASSERT_EQ(tones.size(), 1U);  // the queued 880 Hz was dropped
  EXPECT_EQ(tones[0].lengthUnits, 64 - 33);
  // Stopped already: nothing to wait for.
  s_.tone(36, 0);
  EXPECT_EQ(unitNow(), 300);
}

TEST_F(Tones, RefusedTones) {
  const Real nan = std::numeric_limits<Real>::quiet_NaN();
  const std::pair<std::int16_t, Real> cases[] = {
      {36, 1}, {-440, 1}, {440, -0.0001_real}, {440, 67108864.5_real}, {440, nan}};
  for (const auto& [frequency, ticks] : cases) {
    services::Services fresh(vm_, services::kDefaultStatementNanos, nullptr);
    fresh.startServices();
    EXPECT_EQ(endStatus([&, f = frequency, t = ticks] { fresh.tone(f, t); }), 5)
        << frequency << " Hz " << static_cast<double>(ticks);
  }
  s_.tone(440, 67108864);  // the longest is accepted
  EXPECT_EQ(ServicesProbe::tonePlayerState(s_), TonePlayer::State::playing);
}

TEST_F(Tones, EndProgramLetsQueuedTonesFinish) {
  s_.tone(440, 2);
  s_.tone(880, 2);
  EXPECT_EQ(endStatus([&] { s_.endProgram(); }), 0);
  EXPECT_GE(unitNow(), 33 + 128);
  const auto tones = sounded();
  ASSERT_EQ(tones.size(), 2U);
  EXPECT_EQ(tones[1].lengthUnits, 64);
}

TEST_F(Tones, TheFatalReportWaitsForQueuedTonesOnTheStartUpScreen) {
  s_.setScreenMode(12);
  s_.tone(440, 2);
  // While the tone plays out, the text screen is already back; the report
  // comes after it.
  machine::DisplayMode modeMeanwhile = machine::DisplayMode::graphics;
  int reportRowMeanwhile = -1;
  vm_.schedule(unitStart(33 + 32), machine::VirtualMachine::ActionKind::observation, [&](machine::VirtualMachine& m) {
    modeMeanwhile = m.display().mode();
    reportRowMeanwhile = static_cast<int>(rowText(2).size());
  });
  EXPECT_EQ(endStatus([&] {
              s_.plotPoint(1, 1, 1);
              s_.setScreenMode(3);
            }),
            5);
  EXPECT_EQ(modeMeanwhile, machine::DisplayMode::text);
  EXPECT_EQ(reportRowMeanwhile, 0);
  EXPECT_GE(unitNow(), 33 + 64);
  ASSERT_EQ(sounded().size(), 1U);
  EXPECT_EQ(rowText(2).rfind("Error 5 at pgm-ctr: ", 0), 0U);
}

TEST_F(Tones, PauseWaitsWholeTicks) {
  struct Case {
    Real seconds;
    std::int64_t ticks;  // boundaries waited for
  };
  // In one sequence: a pause like the one before, or like one that waited
  // no tick, is decided afresh all the same.
  const Case cases[] = {{0, 0},           {0.027_real, 0}, {0.027_real, 0},  {0.0275_real, 1},
                        {0.0275_real, 1}, {0.027_real, 0}, {0.0823_real, 1}, {0.0824_real, 2},
                        {0, 0},           {1, 18},         {1, 18}};
  for (const Case& c : cases) {
    const std::int64_t before = clock_.ticksSinceMidnight();
    const std::int64_t nanosBefore = vm_.nowNanos();
    s_.pause(c.seconds);
    if (c.ticks == 0) {
      EXPECT_EQ(vm_.nowNanos(), nanosBefore) << static_cast<double>(c.seconds);
    } else {
      EXPECT_EQ(vm_.nowNanos(), clock_.tickStartNanos(before + c.ticks)) << static_cast<double>(c.seconds);
    }
  }
}

TEST_F(Tones, PauseRefusesWhatIsOutOfRange) {
  for (const Real seconds : {-0.0001_real, 86400.5_real, std::numeric_limits<Real>::quiet_NaN()}) {
    services::Services fresh(vm_, services::kDefaultStatementNanos, nullptr);
    fresh.startServices();
    EXPECT_EQ(endStatus([&] { fresh.pause(seconds); }), 5) << static_cast<double>(seconds);
    // Also after a pause that waited no tick.
    services::Services after(vm_, services::kDefaultStatementNanos, nullptr);
    after.startServices();
    after.pause(0.027_real);
    EXPECT_EQ(endStatus([&] { after.pause(seconds); }), 5) << static_cast<double>(seconds);
  }
}

TEST_F(Tones, F1DuringAPauseRunsItsHandlerBeforeTheNextTickWait) {
  std::int64_t ranAtTick = -1;
  s_.trapExitKey(1, [&] { ranAtTick = clock_.ticksSinceMidnight(); });
  s_.armExitKey(1);
  vm_.schedule(clock_.tickStartNanos(3) + 1000, machine::VirtualMachine::ActionKind::input,
               [](machine::VirtualMachine& m) { m.pressKey(machine::code(machine::MakeCode::F1), {}); });
  s_.pause(1);
  EXPECT_EQ(ranAtTick, 4);
  EXPECT_EQ(clock_.ticksSinceMidnight(), 18);  // and the pause went on to its end
}

// Between a recorder and the virtual machine: keeps the sink the machine
// is given, as a real machine's own thread would call it.
class SinkSeen final : public machine::Machine {
 public:
  explicit SinkSeen(machine::VirtualMachine& inner) : inner_(inner) {}
  machine::DisplayMemory& display() override { return inner_.display(); }
  void setEventSink(machine::MachineEvents* sink) override {
    sink_ = sink;
    inner_.setEventSink(sink);
  }
  [[nodiscard]] std::int64_t nowNanos() override { return inner_.nowNanos(); }
  [[nodiscard]] double timeOfDayAtStartSeconds() const override { return inner_.timeOfDayAtStartSeconds(); }
  void sleepUntil(std::int64_t nanos) override { inner_.sleepUntil(nanos); }
  void setSpeaker(const machine::SpeakerChange& change) override { inner_.setSpeaker(change); }
  [[nodiscard]] bool speakerMayChange() const { return sink_ != nullptr && sink_->speakerMayChange(); }

 private:
  machine::VirtualMachine& inner_;
  machine::MachineEvents* sink_ = nullptr;
};

// The machine asks whether the tone timer may change the speaker of itself
// (the page keeps its turns short while it may): while a tone sounds or
// waits, not before the first or once the last has played out or been
// stopped; through the recorder as straight from the logic.
TEST(SpeakerMayChange, WhileATonePlaysOrWaits) {
  for (const bool recorded : {false, true}) {
    SCOPED_TRACE(recorded ? "recorded" : "straight");
    machine::VirtualMachine vm(0, 3'600'000'000'000);
    SinkSeen seen(vm);
    machine::SessionRecorder recorder(seen, "attractor", "1");
    services::Services s(recorded ? static_cast<machine::Machine&>(recorder) : seen, services::kDefaultStatementNanos,
                         nullptr);
    s.startServices();
    EXPECT_FALSE(seen.speakerMayChange()) << "before any tone";
    s.tone(440, 4);
    s.tone(880, 4);
    EXPECT_TRUE(seen.speakerMayChange()) << "two tones queued";
    s.pause(0.3_real);  // 5 ticks: the second tone sounds
    EXPECT_TRUE(seen.speakerMayChange()) << "the second tone sounding";
    s.pause(0.3_real);
    EXPECT_FALSE(seen.speakerMayChange()) << "both played out";
    s.tone(440, 18);
    s.tone(0, 0);  // stops at the next tick
    s.pause(0.1_real);
    EXPECT_FALSE(seen.speakerMayChange()) << "stopped";
  }
}

}  // namespace
}  // namespace attractor::testing
