#pragma once
// The runtime that the logic calls: text screen and keyboard, graphics,
// pauses and tones, the exit-key trap, random numbers, clock and
// conversions, and the end of the program.
// It implements the PC's rules on top of a machine, which only stores,
// shows, times and sounds. One instance holds all of the program-wide
// service state; a test makes a fresh one.
//
// Operations that can refuse an argument take the call site: a refusal ends
// the program with "Error <code> at pgm-ctr: <number of the call>".
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "machine/Machine.h"
#include "services/CallSite.h"
#include "services/ErrorCodes.h"
#include "services/GraphicsScreen.h"
#include "services/IdleTurns.h"
#include "services/reals/ArithmeticFaults.h"
#include "services/reals/Conversions.h"
#include "services/reals/FpuPrecision.h"
#include "services/reals/GuardedAssign.h"
#include "services/reals/RandomGenerator.h"
#include "services/reals/Reals.h"
#include "services/text/KeyInterception.h"
#include "services/text/LineEditor.h"
#include "services/text/TextScreen.h"
#include "services/time/Pace.h"
#include "services/time/TickClock.h"
#include "services/tones/ToneGenerator.h"

namespace attractor::services {

// The lowest pitch that tone takes; below it the tone generator's divisor
// would not fit 16 bits.
inline constexpr std::int16_t kLowestToneHz = 37;

using machine::InputState;

class Services final {
 public:
  // errorLog receives a copy of the fatal-error line (standard error in the programs).
  Services(machine::Machine& machine, std::int64_t statementNanos, std::ostream* errorLog);
  ~Services();
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  // Start, statement boundaries, end.
  void startServices();
  void checkExitKey() {
    pace_.charge();
    if (interception_.eventPending() && !pace_.holdsEvents()) {
      serviceEvents();
    }
  }
  [[noreturn]] void endProgram();
  // count statement boundaries at once, when nothing can happen at any of
  // them: no event pending and no wait for the clock due. Only then do the
  // machines deliver events (the virtual one inside the pace's waits, the
  // real one at moments the logic cannot tell apart), so passing them
  // together is the same as passing them one by one. False: nothing was
  // passed, and the caller takes them one at a time.
  bool passStatementBoundaries(std::int64_t count) {
    serviceCall(Bearing::acts);
    if (interception_.eventPending()) {
      return false;
    }
    return pace_.tryCharge(count);
  }

  // The exit-key trap.
  void trapExitKey(std::int16_t key, std::function<void()> handler,
                   CallSite site = CallSite::here(Callee::trapExitKey));
  void armExitKey(std::int16_t key, CallSite site = CallSite::here(Callee::armExitKey));

  // Text screen.
  void clearScreen();
  void locate(std::int16_t row, std::int16_t column, CallSite site = CallSite::here(Callee::locate));
  void setColour(std::int16_t foreground, CallSite site = CallSite::here(Callee::setColour));
  void setColour(std::int16_t foreground, std::int16_t background, CallSite site = CallSite::here(Callee::setColour));
  void printText(std::string_view text);
  void newLine();
  std::string charOf(std::int16_t code, CallSite site = CallSite::here(Callee::charOf)) {
    serviceCall(Bearing::draws);
    if (code < 0 || code > 255) [[unlikely]] {
      fatalError(kErrorArgument, site);
    }
    return std::string(1, static_cast<char>(code));
  }

  // Keyboard.
  // What the logic is about to wait in or poll for: the machine hears of
  // each change (the page offers those keys on screen). No statement of
  // the logic, so it charges no time.
  void awaitInput(machine::InputState state, std::string_view label = {});
  std::string readKey() {
    // Kept on purpose: docs/kept-behaviours.md, "Ctrl+Break is honoured only at certain points".
    if (interception_.keys().empty()) {
      // Inline as far as a turn that worked (every poll of a run).
      if (const IdleTurns::Verdict verdict = turns_.emptyPoll(pace_.mark()); verdict != IdleTurns::Verdict::busy) {
        idleAtEmptyPoll(verdict);
      }
      return {};
    }
    return takeKey();
  }
  // Writes the prompt, "? ", lets the user type a line ended by Enter and
  // returns the number read from it.
  Real inputNumber(std::string_view prompt);

  // Graphics: modes 0 (text) and 12 (640x480, 16 colours).
  void setScreenMode(std::int16_t mode, CallSite site = CallSite::here(Callee::setScreenMode));
  // Inline: it runs twice in every orbit step.
  void plotPoint(Real x, Real y, std::int16_t colour, CallSite site = CallSite::here(Callee::plotPoint)) {
    plotPoint(GraphicsScreen::nearestPixel(x, y), colour, site);
  }
  // The same, for a point whose coordinates the caller has already rounded
  // (GraphicsScreen::nearestPixel): a run rounds them while the step's
  // values are still at hand.
  void plotPoint(GraphicsScreen::Pixel pixel, std::int16_t colour, CallSite site = CallSite::here(Callee::plotPoint)) {
    serviceCall(Bearing::acts);
    if (!graphics_.shown()) [[unlikely]] {
      fatalError(kErrorArgument, site);
    }
    // Kept on purpose: docs/kept-behaviours.md, "A pending overflow skips the next point".
    if (faults_.take() != ArithmeticFaults::kNone) [[unlikely]] {
      return;
    }
    graphics_.plot(pixel, colour);
  }

  // Timing and tones.
  // Inline: a run pauses in every step, mostly for less than half a tick.
  // The seconds are compared by their bits, read as whole numbers (an 80-bit
  // load costs several): the same bits are the very pause found to wait no
  // tick. Only +0 and -0 are equal in other bits, and both wait none, so a
  // pause waits exactly when it would compared as values.
  void pause(const Real& seconds, CallSite site = CallSite::here(Callee::pause)) {
    serviceCall(Bearing::acts);
    if (bitsOf(seconds) == tickLessPause_) {
      return;
    }
    pauseTicks(seconds, site);
  }
  void tone(std::int16_t frequencyHz, Real durationTicks, CallSite site = CallSite::here(Callee::tone));
  // Belongs to the end of the program; the logic never calls it.
  void drainTones();

  // Random numbers, clock and conversions.
  Real clockSeconds();
  void seedRandom(Real seed);
  Real randomUnit();
  static Real floorOf(Real x);
  std::int16_t roundToInt16(Real x, CallSite site = CallSite::here(Callee::roundToInt16)) {
    serviceCall(Bearing::draws);
    const auto rounded = roundedToInt16(x);
    if (!rounded) [[unlikely]] {
      fatalError(kErrorOverflow, site);
    }
    return *rounded;
  }
  // 9 + floorOf(7 x randomUnit()): one of the bright colours 9..15.
  Real randomBrightColour();

  [[noreturn]] void fatalError(int code, CallSite site);

  // One assignment of the logic's own arithmetic under the fault
  // convention: a fault keeps the target's value and is noted as pending.
  template <typename Compute>
  void guardedAssign(Real& target, Compute compute) {
    serviceCall(Bearing::acts);
    services::guardedAssign(target, faults_, compute);
  }

  // The logic's own time: the machine time its statements have reached.
  [[nodiscard]] std::int64_t logicNanos() const { return pace_.logicNanos(); }

  // Tests look inside through this (tests/support/ServicesProbe.h).
  friend struct ServicesProbe;

 private:
  // The one guard that every service of the logic passes first: what the
  // call does, for telling a wait for a key from work (IdleTurns). The
  // statement boundaries, the polls for keys and what the logic never
  // calls (its time for a trace, what it waits in) pass without it.
  void serviceCall(Bearing bearing) { turns_.note(bearing); }
  // A poll found no key and the logic only waits for one: a machine whose
  // time is its own moves on to the next input, and where nothing shown
  // changes either, the pace sleeps through the turns to come.
  void idleAtEmptyPoll(IdleTurns::Verdict verdict);
  std::string takeKey();
  void serviceEvents();
  // A pause other than the last one found to wait no tick.
  void pauseTicks(Real seconds, CallSite site);
  // Pause was pressed: the logic waits here until a key ends the pause.
  void waitWhileHeld();
  [[noreturn]] void honourBreak();
  [[noreturn]] void endAtOnce();
  // The one way out of the program: the interception is taken away, the
  // display found at start-up comes back (unless the end is at once), and
  // ProgramEnd unwinds to the entry point.
  [[noreturn]] void shutDown(int status, bool restoreDisplay, bool holdScreen);
  void restoreStartDisplay();
  void enterDisplayMode(machine::DisplayMode mode);
  void endIfCloseRequested();
  // Waits for the next key press (the Break request ends the program).
  QueuedKey waitForKey();

  // First: the logic's thread may have been started at another precision.
  ExtendedPrecisionOnThisThread precision_;
  machine::Machine& machine_;
  machine::DisplayMemory& display_;  // the machine's, which never changes
  std::ostream* errorLog_;
  Pace pace_;
  TickClock clock_;
  TextScreen text_;
  GraphicsScreen graphics_;
  RandomGenerator random_;
  ArithmeticFaults faults_;
  ToneGenerator tones_;
  KeyInterception interception_;
  LineEditor lineEditor_;
  RealBits tickLessPause_ = bitsOf(Real{});  // a pause of these seconds waits no tick
  IdleTurns turns_;
  machine::DisplayMode startMode_ = machine::DisplayMode::text;
  bool startCursorVisible_ = true;
  bool ended_ = false;
  machine::InputState inputState_ = machine::InputState::ended;
  std::string inputLabel_;
};

}  // namespace attractor::services
