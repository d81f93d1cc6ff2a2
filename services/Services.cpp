/*
 * Carries out the logic's requests for screen, keys, sound, time and random numbers through parts
 * that share one machine and its display. Most calls first tell serviceCall whether they act or
 * only draw, which is how a waiting loop is recognised. Waits put pace_.catchUp before them and
 * pace_.resync after, so time spent waiting is not made up later. Every ending passes through
 * shutDown, which throws ProgramEnd, so nothing after endProgram, endAtOnce or fatalError runs.
 * startServices must come first, since it records the display that an ending restores.
 */
#include "services/Services.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <new>
#include <ostream>

#include "machine/sound/PcTimer.h"
#include "services/ProgramEnd.h"
#include "services/reals/Conversions.h"
#include "services/reals/NumberConversion.h"

namespace attractor::services {

using machine::DisplayMode;

namespace {
// The pause's own ticks per second, slightly off 1193182/65536.
constexpr double kPauseTicksPerSecond = 18.20648193359375;
constexpr std::int64_t kPauseLongestSeconds = 86400;
constexpr std::int64_t kToneLongestTicks = std::int64_t{1} << 26;
constexpr std::int16_t kModeText = 0;
constexpr std::int16_t kModeGraphics = 12;
}  // namespace

// The callbacks capture this, and the machine is later given the address of interception_, so the
// object must stay where it was built.
Services::Services(machine::Machine& machine, std::int64_t statementNanos, std::ostream* errorLog)
    : machine_(machine),
      display_(machine.display()),
      errorLog_(errorLog),
      pace_(machine, statementNanos),
      clock_(machine),
      text_(machine.display()),
      graphics_(machine.display()),
      tones_(machine, clock_, [this] { endIfCloseRequested(); }),
      interception_(tones_),
      lineEditor_(text_, [this] { return waitForKey(); }) {}

// When something other than shutDown unwinds the program, the machine still points at
// interception_, which is about to be destroyed.
Services::~Services() {
  if (!ended_) {
    machine_.setEventSink(nullptr);
  }
}

void Services::startServices() {
  serviceCall(Bearing::acts);
  machine::DisplayMemory& display = machine_.display();
  // Mode and cursor are recorded before the cursor is hidden below; later, the restore would bring
  // back a hidden one.
  startMode_ = display.mode();
  startCursorVisible_ = display.cursorVisible();
  text_.adoptCursor();
  text_.setAttribute(TextScreen::kStartAttribute);
  display.setCursorVisible(false);
  machine_.setEventSink(&interception_);
  awaitInput(machine::InputState::busy);
  pace_.resync();
  if (interception_.breakRequested()) {
    honourBreak();
  }
}

// A hold is waited out first, then a close ends the program, and only then may the exit key's
// handler run.
void Services::serviceEvents() {
  if (interception_.held()) {
    waitWhileHeld();
  }
  endIfCloseRequested();
  ExitKeyTrap& trap = interception_.trap();
  // A handler that ends the program throws past endRun, so the trap is armed again only when the
  // handler returns.
  if (const auto* handler = trap.beginRun()) {
    (*handler)();
    trap.endRun();
  }
}

void Services::waitWhileHeld() {
  // A key press wakes the sleep at once; the poll only bounds a missed one.
  constexpr std::int64_t kPollNanos = 50'000'000;
  pace_.catchUp();
  while (interception_.held()) {
    // Checked on each round, so a held program can still be closed.
    endIfCloseRequested();
    machine_.sleepUntil(machine_.nowNanos() + kPollNanos);
  }
  pace_.resync();  // the time held is not made up by rushing afterwards
}

void Services::endIfCloseRequested() {
  if (interception_.closePending()) {
    endAtOnce();
  }
}

// Registering alone does not start the trap: beginRun also wants it armed, which armExitKey does.
void Services::trapExitKey(std::int16_t key, std::function<void()> handler, CallSite site) {
  serviceCall(Bearing::acts);
  if (key < 1 || key > 31) {
    fatalError(kErrorArgument, site);
  }
  interception_.trap().registerHandler(key, std::move(handler));
}

void Services::armExitKey(std::int16_t key, CallSite site) {
  serviceCall(Bearing::acts);
  if (key < 1 || key > 31) {
    fatalError(kErrorArgument, site);
  }
  interception_.trap().arm(key);
}

// The machine is told only of changes, so callers may repeat a state freely.
void Services::awaitInput(machine::InputState state, std::string_view label) {
  if (state == inputState_ && label == inputLabel_) {
    return;
  }
  inputState_ = state;
  inputLabel_ = label;
  machine_.inputState(state, label);
}

void Services::idleAtEmptyPoll(IdleTurns::Verdict verdict) {
  // Long enough that a menu costs next to nothing; an event wakes the sleep.
  constexpr std::int64_t kLongestIdleSleepNanos = 50'000'000;
  // When the machine did the waiting itself, the pace only has to start again from the clock.
  if (machine_.idleUntilInput()) {
    pace_.resync();
    return;
  }
  const std::int64_t turn = turns_.turnNanos();
  const std::int64_t slice = pace_.statementNanos();
  // Sleeping ahead is allowed only when nothing changes from turn to turn and a turn is a whole
  // number of statements.
  if (verdict == IdleTurns::Verdict::still && turn >= slice && turn % slice == 0) {
    pace_.sleepThroughTurns(turn, kLongestIdleSleepNanos);
    // Without this the next empty poll would count the slept time as part of its turn, and the
    // turns would no longer look alike.
    turns_.movedTo(pace_.mark());
  }
}

// An empty string means no key. A key with a character gives one char; one without gives two, a
// zero and the scan code, so scan code 72 gives a zero and 'H'.
std::string Services::takeKey() {
  if (interception_.breakRequested()) {
    honourBreak();
  }
  const auto key = interception_.keys().pop();
  if (!key) {
    return {};
  }
  if (key->charCode != 0) {
    return std::string(1, static_cast<char>(key->charCode));
  }
  return std::string{'\0', static_cast<char>(key->scanCode)};
}

// Returns only with a key; a break or a close leaves by ProgramEnd. The break is looked at before
// the queue, so keys typed ahead of it do not delay it.
QueuedKey Services::waitForKey() {
  // Long enough to cost nothing while the user thinks; a press wakes the
  // machine's sleep at once anyway.
  constexpr std::int64_t kPollNanos = 50'000'000;
  pace_.catchUp();
  for (;;) {
    if (interception_.held()) {
      waitWhileHeld();
    }
    if (interception_.breakRequested()) {
      honourBreak();
    }
    endIfCloseRequested();
    if (const auto key = interception_.keys().pop()) {
      pace_.resync();
      return *key;
    }
    machine_.sleepUntil(machine_.nowNanos() + kPollNanos);
  }
}

// Kept on purpose: docs/kept-behaviours.md, "Number entry never fails".
Real Services::inputNumber(std::string_view prompt) {
  serviceCall(Bearing::acts);
  text_.write(prompt, false);
  text_.write("? ", false);
  display_.setCursorVisible(true);
  awaitInput(machine::InputState::number);
  // The editor gets its keys from waitForKey, so the program can end inside this call.
  const std::string_view line = lineEditor_.readLine();
  display_.setCursorVisible(false);
  text_.newLine();
  return numberFromLine(line);
}

void Services::honourBreak() {
  interception_.clearBreakRequest();
  interception_.keys().clear();
  endProgram();
}

void Services::enterDisplayMode(DisplayMode mode) {
  // Asking for the mode already shown keeps the picture; only the attribute, text position, cursor
  // and colour are reset.
  if (display_.mode() != mode) {
    if (mode == DisplayMode::graphics) {
      graphics_.enterMode();
    } else {
      text_.enterMode();
    }
  }
  text_.setAttribute(TextScreen::kStartAttribute);
  text_.locate(1, 1);
  display_.setCursorVisible(false);
  graphics_.resetColour();
}

void Services::setScreenMode(std::int16_t mode, CallSite site) {
  serviceCall(Bearing::acts);
  if (mode != kModeText && mode != kModeGraphics) {
    fatalError(kErrorArgument, site);
  }
  enterDisplayMode(mode == kModeText ? DisplayMode::text : DisplayMode::graphics);
}

void Services::pauseTicks(Real seconds, CallSite site) {
  // Written as a negated range so that NaN, which fails every comparison, is refused as well.
  if (!(seconds >= Real{} && seconds <= fromInt64(kPauseLongestSeconds))) {
    fatalError(kErrorArgument, site);
  }
  // Kept on purpose: docs/kept-behaviours.md, "A pause waits whole ticks".
  const auto ticks = detail::nearestInteger(seconds * fromDouble(kPauseTicksPerSecond));
  // 0.02 seconds is about 0.36 ticks and rounds to 0, so it returns without waiting; 0.1 seconds
  // is about 1.82 and waits 2.
  if (ticks == 0) {
    tickLessPause_ = bitsOf(seconds);
    return;
  }
  pace_.waitTicks(
      clock_, ticks,
      [this] {
        if (interception_.eventPending()) {
          serviceEvents();
        }
      },
      [this] { endIfCloseRequested(); });
}

void Services::tone(std::int16_t frequencyHz, Real durationTicks, CallSite site) {
  serviceCall(Bearing::acts);
  if (!(durationTicks >= Real{} && durationTicks <= fromInt64(kToneLongestTicks))) {
    fatalError(kErrorArgument, site);
  }
  pace_.catchUp();
  // Tested before the frequency, so a call that only stops the sound may carry any frequency.
  if (durationTicks == Real{}) {
    tones_.stopAll();
    pace_.resync();
    return;
  }
  if (frequencyHz < kLowestToneHz) {
    fatalError(kErrorArgument, site);
  }
  const auto divisor = static_cast<std::uint16_t>(machine::kTimerInputHz / frequencyHz);
  // A very short tone still gets one unit, since only a duration of exactly zero means stop.
  const auto units =
      std::max<std::int64_t>(1, detail::nearestInteger(durationTicks * fromInt16(TickClock::kUnitsPerTick)));
  // Kept on purpose: docs/kept-behaviours.md, "With sound on, the tones set the pace" (a full queue waits).
  if (!tones_.queueTone(QueuedTone{divisor, static_cast<std::uint32_t>(units)})) {
    fatalError(kErrorOutOfMemory, site);
  }
  pace_.resync();
}

void Services::drainTones() {
  serviceCall(Bearing::acts);
  pace_.catchUp();
  tones_.drain();
  pace_.resync();
}

void Services::endProgram() {
  serviceCall(Bearing::acts);
  // The tones play out while the event sink is still set, so a close can cut them short.
  drainTones();
  shutDown(0, true, false);
}

// For a close: queued tones are not waited for and the display stays as it is.
void Services::endAtOnce() {
  shutDown(0, false, false);
}

void Services::restoreStartDisplay() {
  if (display_.mode() != startMode_) {
    enterDisplayMode(startMode_);
  }
  // Must follow the mode change, because enterDisplayMode hides the cursor.
  display_.setCursorVisible(startCursorVisible_);
}

void Services::shutDown(int status, bool restoreDisplay, bool holdScreen) {
  machine_.setEventSink(nullptr);
  // Tells the destructor that the sink is already cleared.
  ended_ = true;
  awaitInput(machine::InputState::ended);
  if (restoreDisplay) {
    restoreStartDisplay();
  }
  throw ProgramEnd{status, holdScreen};
}

void Services::fatalError(int code, CallSite site) {
  serviceCall(Bearing::acts);
  // An arithmetic fault noted earlier takes the place of the caller's code: with an overflow
  // waiting, a bad argument reports 6, not 5. The site is still that of the failing call.
  if (faults_.pending() != ArithmeticFaults::kNone) {
    code = faults_.take();
  }
  awaitInput(machine::InputState::busy);
  // The start-up screen first, then the queued tones play out over it.
  restoreStartDisplay();
  // Needed even after the restore, which resets the attribute only when the mode differs.
  text_.setAttribute(TextScreen::kStartAttribute);
  drainTones();
  text_.newLine();
  // Built without allocating: the report may be for a failed allocation.
  std::array<char, 64> line{};
  const int length =
      std::snprintf(line.data(), line.size(), "Error %d at pgm-ctr: %lld", code, static_cast<long long>(site.number()));
  // snprintf returns a negative length on failure, which would become a huge size.
  const std::string_view report(line.data(), static_cast<std::size_t>(std::max(length, 0)));
  text_.write(report, false);
  if (errorLog_ != nullptr) {
    *errorLog_ << report << '\n' << std::flush;
  }
  // A failure must not report success: the code is the exit status
  // (docs/kept-behaviours.md, "A fatal error reports failure").
  shutDown(code, false, true);
}

void Services::clearScreen() {
  serviceCall(Bearing::acts);
  if (graphics_.shown()) {
    graphics_.clear();
    // Clearing the pixels does not move the text position, so it is sent home here.
    text_.locate(1, 1);
  } else {
    text_.clear();
  }
}

void Services::locate(std::int16_t row, std::int16_t column, CallSite site) {
  serviceCall(Bearing::draws);
  if (row < 1 || row > machine::kTextRows || column < 1 || column > machine::kTextColumns) {
    fatalError(kErrorArgument, site);
  }
  text_.locate(row, column);
}

void Services::setColour(std::int16_t foreground, CallSite site) {
  serviceCall(Bearing::draws);
  // The graphics mode takes any number and keeps its low four bits, so 17 gives 1; the text mode
  // refuses what is outside 0 to 31.
  if (graphics_.shown()) {
    graphics_.setColour(foreground);
    return;
  }
  if (foreground < 0 || foreground > 31) {
    fatalError(kErrorArgument, site);
  }
  text_.setForeground(foreground);
}

void Services::setColour(std::int16_t foreground, std::int16_t background, CallSite site) {
  serviceCall(Bearing::draws);
  if (graphics_.shown()) {
    graphics_.setColour(foreground);
    graphics_.setBackground(background);
    return;
  }
  // Checks and sets the foreground first, so a bad background is reported with the new foreground
  // already set.
  setColour(foreground, site);
  if (background < 0 || background > 15) {
    fatalError(kErrorArgument, site);
  }
  text_.setBackground(background);
}

void Services::printText(std::string_view text) {
  serviceCall(Bearing::draws);
  // Lets a break end a stretch of printing that never polls for a key.
  if (interception_.breakRequested()) {
    honourBreak();
  }
  text_.write(text, true);
}

void Services::newLine() {
  serviceCall(Bearing::draws);
  text_.newLine();
}

Real Services::clockSeconds() {
  serviceCall(Bearing::acts);
  // The clock's own seconds-per-tick constant, slightly off 65536/1193182.
  constexpr double kSecondsPerTick = 0.05492549321979919;
  return fromInt64(clock_.ticksSinceMidnight()) * fromDouble(kSecondsPerTick);
}

void Services::seedRandom(Real seed) {
  serviceCall(Bearing::acts);
  random_.seed(seed);
}

Real Services::randomUnit() {
  // Counted as drawing, so a menu that picks random colours can still be seen as waiting.
  serviceCall(Bearing::draws);
  return random_.unit();
}

Real Services::floorOf(Real x) {
  // The qualifier picks the free function; a plain floorOf would call this member again without
  // end.
  return services::floorOf(x);
}

Real Services::randomBrightColour() {
  // The unit is below 1, so the floor gives 0 to 6 and the colour 9 to 15; 0.5 gives 9 + 3 = 12.
  return fromInt16(9) + floorOf(fromInt16(7) * randomUnit());
}

}  // namespace attractor::services
