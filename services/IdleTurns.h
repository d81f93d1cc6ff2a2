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

  // A poll that found no key, with the pace where it stands.
  Verdict emptyPoll(Pace::Mark pace) {
    const std::uint64_t drawn = draws_ - drawsAtPoll_;
    const bool waiting = acts_ == actsAtPoll_ && actsBeforePoll_ == actsAtPoll_ && drawn == drawnBeforePoll_;
    const bool alike = pace.restarts == paceAtPoll_.restarts && paceAtPoll_.restarts == paceBeforePoll_.restarts &&
                       pace.logicNanos - paceAtPoll_.logicNanos == paceAtPoll_.logicNanos - paceBeforePoll_.logicNanos;
    const bool seenTwice = polls_ >= 2;
    actsBeforePoll_ = actsAtPoll_;
    actsAtPoll_ = acts_;
    drawnBeforePoll_ = drawn;
    drawsAtPoll_ = draws_;
    paceBeforePoll_ = paceAtPoll_;
    paceAtPoll_ = pace;
    ++polls_;
    if (!waiting || !seenTwice) {
      return Verdict::busy;
    }
    return drawn == 0 && alike ? Verdict::still : Verdict::drawing;
  }

  // How many calls of each bearing have been noted.
  [[nodiscard]] std::uint64_t noted(Bearing bearing) const { return bearing == Bearing::acts ? acts_ : draws_; }

  // The logic's time charged by one turn of the last two, alike.
  [[nodiscard]] std::int64_t turnNanos() const { return paceAtPoll_.logicNanos - paceBeforePoll_.logicNanos; }

  // The pace moved on by whole turns from the last empty poll: that poll
  // now stands where it did.
  void movedTo(Pace::Mark pace) {
    paceBeforePoll_.logicNanos = pace.logicNanos - turnNanos();
    paceAtPoll_ = pace;
  }

 private:
  std::uint64_t acts_ = 0;
  std::uint64_t draws_ = 0;
  std::uint64_t polls_ = 0;
  std::uint64_t actsAtPoll_ = 0;
  std::uint64_t actsBeforePoll_ = 0;
  std::uint64_t drawsAtPoll_ = 0;
  std::uint64_t drawnBeforePoll_ = 0;
  Pace::Mark paceAtPoll_{};
  Pace::Mark paceBeforePoll_{};
};

}  // namespace attractor::services
