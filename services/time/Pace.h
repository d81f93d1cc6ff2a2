#pragma once
// Runs the logic at the speed of a period PC. Every statement boundary costs
// a fixed slice of machine time; when the logic is ahead of the machine's
// clock by a millisecond, it sleeps until the clock catches up. However
// fast it runs, or however far behind the clock, it looks at the clock at
// least every kStatementsBetweenLooks statements and hands the machine a
// wait there (one already over when the logic is behind), so a machine that
// shares its thread with a page can let the page draw and take keys.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "machine/Machine.h"
#include "machine/session/SessionNumbers.h"
#include "services/time/TickClock.h"

namespace attractor::services {

// Statement boundaries in one step of a sound-off orbit pass: the run's
// nine statements of a step (two polls, the step, two plots, the sound
// test, the pause, the count and the pass test) and the six coordinate
// updates of the two orbiters.
inline constexpr std::int64_t kStatementsPerOrbitStep = 15;
// A sound-off pass of 10001 steps lasts 2.0 s at speed 1.
inline constexpr std::int64_t kDefaultStatementNanos = 2'000'000'000 / (10001 * kStatementsPerOrbitStep);
// "max": no pacing at all; virtual time still moves a nanosecond a statement.
inline constexpr std::int64_t kMaxSpeedStatementNanos = 1;

// The slowest speed taken (a sound-off pass of 200 s), as sessions take it.
using machine::kSlowestSpeed;

// Reads a speed setting ("2" is twice as fast, "0.5" half, "max" unpaced)
// into the cost of one statement; nothing for text that is not one, or for
// a factor below kSlowestSpeed.
std::optional<std::int64_t> statementNanosForSpeed(std::string_view speed);

class Pace {
 public:
  static constexpr std::int64_t kStatementsBetweenLooks = 4096;

  Pace(machine::Machine& machine, std::int64_t statementNanos) : machine_(machine), statementNanos_(statementNanos) {}

  void charge() {
    machineTime_ += statementNanos_;
    if (machineTime_ >= nextSync_) {
      catchUp();
    }
  }
  // Charges count statements at once, if none of them would have to wait
  // for the clock; otherwise charges nothing and says so.
  bool tryCharge(std::int64_t count) {
    const std::int64_t after = machineTime_ + count * statementNanos_;
    if (after >= nextSync_) {
      return false;
    }
    machineTime_ = after;
    return true;
  }
  [[nodiscard]] std::int64_t logicNanos() const { return machineTime_; }
  [[nodiscard]] std::int64_t statementNanos() const { return statementNanos_; }

  // Where the pace stands: its time, and how often it has started again
  // from the clock (turns between which it did were not run alike).
  struct Mark {
    std::int64_t logicNanos = 0;
    std::uint64_t restarts = 0;
  };
  [[nodiscard]] Mark mark() const { return {machineTime_, restarts_}; }

  // The logic is at a poll of a loop whose every turn charges `turnNanos`
  // and does nothing else that anything could tell. One wait on the
  // machine stands for the pace's waits of the turns to come, until an
  // event ends it or about `longestNanos` have passed. The pace then stands
  // where polling would have stood at its last poll before the wait of its
  // own that the wake-up falls in, and takes that wait as had when the
  // logic reaches it: the logic's time, its waits and the statement at
  // which an event reaches it are all those of polling.
  void sleepThroughTurns(std::int64_t turnNanos, std::int64_t longestNanos);
  // Until then the events wait, as they would in that wait.
  [[nodiscard]] bool holdsEvents() const { return machineTime_ < servedWait_; }

  // Before the logic reads the clock or waits on it: the machine's clock is
  // brought up to the logic's own time.
  void catchUp();
  // After a wait on the machine's clock: the logic starts again from now.
  void resync();
  // A pause: waits for `ticks` boundaries of the clock's ticks, counted from
  // the logic's own time. betweenTicks runs before each wait (the logic's
  // events), afterSleep after each sleep (which may end the program).
  template <typename BetweenTicks, typename AfterSleep>
  void waitTicks(const TickClock& clock, std::int64_t ticks, BetweenTicks betweenTicks, AfterSleep afterSleep);

 private:
  static constexpr std::int64_t kLeadNanos = 1'000'000;
  static constexpr std::int64_t kNoServedWait = std::numeric_limits<std::int64_t>::min();

  [[nodiscard]] std::int64_t lookGap() const { return std::min(kLeadNanos, kStatementsBetweenLooks * statementNanos_); }
  // Where the next look at the clock falls.
  [[nodiscard]] std::int64_t nextLook() const { return machineTime_ + lookGap(); }

  machine::Machine& machine_;
  std::int64_t statementNanos_;
  std::int64_t machineTime_ = 0;
  std::int64_t nextSync_ = 0;
  std::uint64_t restarts_ = 0;
  // The wait that a sleep through turns stood for, once the logic is there.
  std::int64_t servedWait_ = kNoServedWait;
};

template <typename BetweenTicks, typename AfterSleep>
void Pace::waitTicks(const TickClock& clock, std::int64_t ticks, BetweenTicks betweenTicks, AfterSleep afterSleep) {
  catchUp();
  for (std::int64_t i = 0; i < ticks; ++i) {
    betweenTicks();
    const std::int64_t tick = clock.ticksSinceMidnight();
    while (clock.ticksSinceMidnight() == tick) {
      machine_.sleepUntil(clock.tickStartNanos(tick + 1));
      afterSleep();
    }
  }
  resync();
}

}  // namespace attractor::services
