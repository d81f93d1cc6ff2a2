// The recorder's and the player's timing rules on a machine whose clock the
// test moves by hand: where a press is handed over, when a reading that
// finds the logic behind is written down, and how a playback that fell
// behind takes up its session.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/session/SessionPlayer.h"
#include "machine/session/SessionReader.h"
#include "machine/session/SessionRecorder.h"

namespace attractor::testing {
namespace {

using machine::KeyPress;

// Its clock moves only when a wait passes it (by `overshoot`), or when the
// test moves it; once past `stallAt` it jumps on by `stall`.
class HandClock final : public machine::Machine {
 public:
  machine::DisplayMemory& display() override { return display_; }
  void setEventSink(machine::MachineEvents* sink) override { sink_ = sink; }
  [[nodiscard]] std::int64_t nowNanos() override { return now_; }
  [[nodiscard]] double timeOfDayAtStartSeconds() const override { return 0; }
  void sleepUntil(std::int64_t nanos) override {
    waitedUntil.push_back(nanos);
    now_ = std::max(now_, nanos + overshoot);
    if (now_ >= stallAt && !stalled_) {
      stalled_ = true;
      now_ += stall;
    }
  }
  void setSpeaker(const machine::SpeakerChange& /*change*/) override {}
  [[nodiscard]] bool eventsOnlyInWaits() const override { return onlyInWaits; }

  void press(const KeyPress& press) const { static_cast<void>(sink_->keyPressed(press)); }

  std::int64_t now_ = 0;
  std::int64_t overshoot = 0;
  std::int64_t stallAt = -1;
  std::int64_t stall = 0;
  bool onlyInWaits = false;
  std::vector<std::int64_t> waitedUntil;  // the waits handed to it

 private:
  bool stalled_ = false;
  machine::DisplayMemory display_;
  machine::MachineEvents* sink_ = nullptr;
};

// The logic's side: the presses it is handed, with the real clock then.
class Logic final : public machine::MachineEvents {
 public:
  explicit Logic(HandClock& real) : real_(real) {}
  machine::PressOutcome keyPressed(const KeyPress& /*press*/) override {
    handedAtReal.push_back(real_.now_);
    return machine::PressOutcome::queued;
  }
  void closeRequested() override {}
  void runToneTimer(std::int64_t /*untilNanos*/) override {}

  std::vector<std::int64_t> handedAtReal;

 private:
  HandClock& real_;
};

KeyPress space() {
  KeyPress press;
  press.makeCode = 57;
  press.charCode = ' ';
  press.scanCode = 57;
  return press;
}

machine::SessionForPlayback readBack(const std::string& text) {
  auto read = machine::readSessionForPlayback(text);
  EXPECT_TRUE(std::holds_alternative<machine::SessionForPlayback>(read));
  return std::holds_alternative<machine::SessionForPlayback>(read) ? std::get<machine::SessionForPlayback>(read)
                                                                   : machine::SessionForPlayback{};
}

TEST(SessionTiming, APressIsHandedOverAfterTheMomentTheLogicHasSeen) {
  // The real clock has not moved since the logic read it: the press must
  // still fall after that moment, where the simulator has not yet looked.
  for (const std::int64_t realAhead : {0, 1, 500'000}) {
    SCOPED_TRACE(realAhead);
    HandClock real;
    machine::SessionRecorder recorder(real, "attractor", "1");
    Logic logic(real);
    recorder.setEventSink(&logic);
    real.now_ = 2'000'000;
    recorder.sleepUntil(2'000'000);  // the logic's clock moves to 2 ms
    const std::int64_t seen = recorder.nowNanos();
    ASSERT_EQ(seen, 2'000'000);
    real.now_ += realAhead;
    real.press(space());
    recorder.sleepUntil(seen + 10'000'000);
    ASSERT_EQ(logic.handedAtReal.size(), 1U);
    const auto session = readBack(recorder.sessionText());
    ASSERT_EQ(session.inputs.size(), 1U);
    EXPECT_EQ(session.inputs[0].atNanos, std::max(seen + 1, seen + realAhead));
    EXPECT_EQ(recorder.nowNanos(), session.inputs[0].atNanos) << "the logic's clock is the hand-over's moment";
    recorder.setEventSink(nullptr);
  }
}

// A machine whose own thread may hand over a press just before a wait
// begins is waited on in stretches of 10 ms, so that the press is seen by
// the next; one that hands presses over only inside its waits (the page's)
// is handed the whole wait, and a press in it ends it all the same.
TEST(SessionTiming, ALongWaitIsHandedWholeToAMachineWhosePressesComeOnlyInItsWaits) {
  for (const bool onlyInWaits : {false, true}) {
    SCOPED_TRACE(onlyInWaits);
    HandClock real;
    real.onlyInWaits = onlyInWaits;
    machine::SessionRecorder recorder(real, "attractor", "1");
    Logic logic(real);
    recorder.setEventSink(&logic);
    recorder.sleepUntil(50'000'000);
    const std::vector<std::int64_t> stretches = {10'000'000, 20'000'000, 30'000'000, 40'000'000, 50'000'000};
    EXPECT_EQ(real.waitedUntil, onlyInWaits ? std::vector<std::int64_t>{50'000'000} : stretches);
    EXPECT_EQ(recorder.nowNanos(), 50'000'000);
    real.press(space());
    recorder.sleepUntil(100'000'000);
    EXPECT_EQ(logic.handedAtReal.size(), 1U);
    EXPECT_EQ(recorder.nowNanos(), 50'000'001) << "the press ends the wait";
    recorder.setEventSink(nullptr);
  }
}

TEST(SessionTiming, AReadingFarBehindTheRealClockIsWrittenDownAndANearOneMadeUp) {
  struct Case {
    std::int64_t behind;
    bool late;
  };
  const Case cases[] = {
      {1'000'000, false},
      {machine::SessionRecorder::kLagNanos, false},
      {machine::SessionRecorder::kLagNanos + 1, true},
      {10'000'000, true},
      {30'000'000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behind);
    HandClock real;
    machine::SessionRecorder recorder(real, "attractor", "1");
    real.now_ = c.behind;
    const std::int64_t read = recorder.nowNanos();
    EXPECT_EQ(read, c.late ? c.behind : 0);
    const auto session = readBack(recorder.sessionText());
    ASSERT_EQ(session.lates.size(), c.late ? 1U : 0U);
    if (c.late) {
      EXPECT_EQ(session.lates[0].atNanos, 0);
      EXPECT_EQ(session.lates[0].ordinal, 1);
      EXPECT_EQ(session.lates[0].lateNanos, c.behind);
    }
  }
}

TEST(SessionTiming, APlaybackThatFellBehindTakesUpTheSessionFromThereWithoutRushing) {
  // Presses 100 ms apart; the real machine stalls before the second.
  // Behind by more than a real wait's overshoot, the playback goes on from
  // where it is: the presses after the stall stay 100 ms apart. Behind by
  // less, it catches up.
  struct Case {
    std::int64_t stallAt;
    std::int64_t stall;
    std::int64_t leastGap;  // between the last two presses
    std::int64_t mostGap;
  };
  const Case cases[] = {
      {150'000'000, 250'000'000, 99'000'000, 101'000'000},
      {195'000'000, 15'000'000, 89'000'000, 91'000'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stall);
    std::vector<machine::TimedInput> inputs;
    for (const std::int64_t at : {100'000'000, 200'000'000, 300'000'000}) {
      inputs.push_back({at, {{space()}, false}});
    }
    HandClock real;
    real.overshoot = 100'000;
    real.stallAt = c.stallAt;
    real.stall = c.stall;
    machine::SessionPlayer player(real, 0, inputs, {});
    Logic logic(real);
    player.setEventSink(&logic);
    while (!player.allHandedOver()) {
      player.sleepUntil(player.nowNanos() + 1'000'000);
    }
    player.setEventSink(nullptr);
    ASSERT_EQ(logic.handedAtReal.size(), 3U);
    const std::int64_t gap = logic.handedAtReal[2] - logic.handedAtReal[1];
    EXPECT_GE(gap, c.leastGap);
    EXPECT_LE(gap, c.mostGap);
    EXPECT_GE(logic.handedAtReal[1], c.stallAt + c.stall) << "a press came before the stall was over";
  }
}

}  // namespace
}  // namespace attractor::testing
