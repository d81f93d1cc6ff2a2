#pragma once
// Tells a loop that only waits for a key from one that works: every service
// the logic calls notes what it does here (`Services::serviceCall`), and
// each poll that finds no key closes a turn. When the last two turns did
// nothing but poll and draw the same amount on the text screen (the menus;
// the title's frame in fresh colours), the logic only waits for a key;
// when they drew nothing either and the pace ran them alike, nothing the
// logic shows changes until one comes.
#include <cstdint>

#include "services/time/Pace.h"

namespace attractor::services {

// What a call of a service does, for telling a wait from work.
enum class Bearing : std::uint8_t {
  acts,   // anything beyond drawing on the text screen: a turn with one is work
  draws,  // text, colours and the numbers drawn for them (the title's frame)
};

class IdleTurns {
 public:
  enum class Verdict : std::uint8_t {
    busy,     // the last turns worked, or differed
    drawing,  // only polls and the same drawing, turn after turn
    still,    // only polls, and the pace charged both turns alike
  };

  void note(Bearing bearing) {
    if (bearing == Bearing::acts) {
      ++acts_;
    } else {
      ++draws_;
    }
  }

  // A poll that found no key, with the pace where it stands. Of the turn
  // before, what tells it from the next is kept: whether it acted, what it
  // drew and how the pace moved over it.
  Verdict emptyPoll(Pace::Mark pace) {
    ++polls_;
    if (acts_ != actsAtPoll_) {
      // A turn that worked (every other turn of a run): neither this poll
      // nor the next can find the loop waiting.
      actsAtPoll_ = acts_;
      drawsAtPoll_ = draws_;
      paceAtPoll_ = pace;
      lastQuiet_ = false;
      return Verdict::busy;
    }
    const std::uint64_t drawn = draws_ - drawsAtPoll_;
    const std::int64_t paceNanos = pace.logicNanos - paceAtPoll_.logicNanos;
    const bool sameStart = pace.restarts == paceAtPoll_.restarts;
    const bool waiting = lastQuiet_ && drawn == lastDrawn_ && polls_ > 2;
    const bool alike = sameStart && lastSameStart_ && paceNanos == lastPaceNanos_;
    drawsAtPoll_ = draws_;
    paceAtPoll_ = pace;
    lastQuiet_ = true;
    lastDrawn_ = drawn;
    lastPaceNanos_ = paceNanos;
    lastSameStart_ = sameStart;
    if (!waiting) {
      return Verdict::busy;
    }
    return drawn == 0 && alike ? Verdict::still : Verdict::drawing;
  }

  // How many calls of each bearing have been noted.
  [[nodiscard]] std::uint64_t noted(Bearing bearing) const { return bearing == Bearing::acts ? acts_ : draws_; }

  // The logic's time charged by one turn of the last two, alike.
  [[nodiscard]] std::int64_t turnNanos() const { return lastPaceNanos_; }

  // The pace moved on by whole turns from the last empty poll: that poll
  // now stands where it did.
  void movedTo(Pace::Mark pace) { paceAtPoll_ = pace; }

 private:
  std::uint64_t acts_ = 0;
  std::uint64_t draws_ = 0;
  std::uint64_t polls_ = 0;
  std::uint64_t actsAtPoll_ = 0;
  std::uint64_t drawsAtPoll_ = 0;
  Pace::Mark paceAtPoll_{};
  // The turn that ended at the last empty poll.
  bool lastQuiet_ = false;          // nothing but polls and drawing
  bool lastSameStart_ = false;      // the pace did not start again from the clock
  std::uint64_t lastDrawn_ = 0;     // calls that drew
  std::int64_t lastPaceNanos_ = 0;  // the logic's time it charged
};

}  // namespace attractor::services
