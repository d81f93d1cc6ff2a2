#include "services/Services.h"

#include <ostream>

#include "services/Conversions.h"
#include "services/ProgramEnd.h"

namespace attractor::services {

using machine::DisplayMode;

Services::Services(machine::Machine& machine, std::int64_t statementNanos, std::ostream* errorLog)
    : machine_(machine),
      errorLog_(errorLog),
      pace_(machine, statementNanos),
      clock_(machine),
      text_(machine.display()) {}

Services::~Services() {
  if (!ended_) {
    machine_.setEventSink(nullptr);
  }
}

void Services::startServices() {
  machine::DisplayMemory& display = machine_.display();
  startMode_ = display.mode();
  startCursorVisible_ = display.cursorVisible();
  text_.adoptCursor();
  text_.setAttribute(TextScreen::kStartAttribute);
  display.setCursorVisible(false);
  machine_.setEventSink(this);
  pace_.resync();
  if (breakRequest_.load()) {
    honourBreak();
  }
}

void Services::serviceEvents() {
  if (closeRequested_.load()) {
    endAtOnce();
  }
  if (const auto* handler = trap_.beginRun()) {
    (*handler)();
    trap_.endRun();
  }
}

void Services::keyPressed(const machine::KeyPress& press) {
  if (trap_.takesPress(press.makeCode)) {
    return;
  }
  const auto& mods = press.modifiers;
  if (press.makeCode == machine::kMakeScrollLockBreak && mods.ctrl && !mods.shift && !mods.alt) {
    breakRequest_.store(true);
    return;
  }
  if (press.queues) {
    keys_.push(QueuedKey{press.charCode, press.scanCode});
  }
}

void Services::closeRequested() {
  closeRequested_.store(true);
}

void Services::trapExitKey(std::int16_t key, std::function<void()> handler, CallSite site) {
  if (key < 1 || key > 31) {
    fatalError(kErrorArgument, site);
  }
  trap_.registerHandler(key, std::move(handler));
}

void Services::armExitKey(std::int16_t key, CallSite site) {
  if (key < 1 || key > 31) {
    fatalError(kErrorArgument, site);
  }
  trap_.arm(key);
}

std::string Services::readKey() {
  if (keys_.empty()) {
    return {};
  }
  if (breakRequest_.load()) {
    honourBreak();
  }
  const auto key = keys_.pop();
  if (!key) {
    return {};
  }
  if (key->charCode != 0) {
    return std::string(1, static_cast<char>(key->charCode));
  }
  return std::string{'\0', static_cast<char>(key->scanCode)};
}

void Services::honourBreak() {
  breakRequest_.store(false);
  keys_.clear();
  endProgram();
}

void Services::enterDisplayMode(DisplayMode mode) {
  machine::DisplayMemory& display = machine_.display();
  if (display.mode() != mode) {
    // Blank the new screen before showing it, so no stale picture flashes up.
    if (mode == DisplayMode::graphics) {
      display.fillPixels(0);
    } else {
      display.fillCells(machine::TextCell{32, TextScreen::kStartAttribute});
    }
    display.resetPalette();
    display.setMode(mode);
  }
  text_.setAttribute(TextScreen::kStartAttribute);
  text_.locate(1, 1);
  display.setCursorVisible(false);
}

void Services::endProgram() {
  machine_.setEventSink(nullptr);
  ended_ = true;
  if (machine_.display().mode() != startMode_) {
    enterDisplayMode(startMode_);
  }
  machine_.display().setCursorVisible(startCursorVisible_);
  throw ProgramEnd{0, false};
}

void Services::endAtOnce() {
  machine_.setEventSink(nullptr);
  ended_ = true;
  throw ProgramEnd{0, false};
}

void Services::fatalError(int code, CallSite site) {
  if (faults_.pending() != ArithmeticFaults::kNone) {
    code = faults_.take();
  }
  const auto location = static_cast<int>(site.line());
  if (machine_.display().mode() != startMode_) {
    enterDisplayMode(startMode_);
  }
  machine_.display().setCursorVisible(startCursorVisible_);
  text_.setAttribute(TextScreen::kStartAttribute);
  text_.newLine();
  std::string line = "Error " + std::to_string(code);
  if (location != 0) {
    line += " at pgm-ctr: " + std::to_string(location);
  }
  text_.write(line, false);
  if (errorLog_ != nullptr) {
    *errorLog_ << line << '\n' << std::flush;
  }
  machine_.setEventSink(nullptr);
  ended_ = true;
  // A failure must not report success: the code is the exit status.
  throw ProgramEnd{code, true};
}

void Services::clearScreen() {
  if (machine_.display().mode() == DisplayMode::graphics) {
    machine_.display().fillPixels(0);
    text_.locate(1, 1);
  } else {
    text_.clear();
  }
}

void Services::locate(std::int16_t row, std::int16_t column, CallSite site) {
  if (row < 1 || row > machine::kTextRows || column < 1 || column > machine::kTextColumns) {
    fatalError(kErrorArgument, site);
  }
  text_.locate(row, column);
}

void Services::setColour(std::int16_t foreground, CallSite site) {
  if (foreground < 0 || foreground > 31) {
    fatalError(kErrorArgument, site);
  }
  text_.setForeground(foreground);
}

void Services::setColour(std::int16_t foreground, std::int16_t background, CallSite site) {
  setColour(foreground, site);
  if (background < 0 || background > 15) {
    fatalError(kErrorArgument, site);
  }
  text_.setBackground(background);
}

void Services::printText(std::string_view text) {
  if (breakRequest_.load()) {
    honourBreak();
  }
  text_.write(text, true);
}

void Services::newLine() {
  text_.newLine();
}

std::string Services::charOf(std::int16_t code, CallSite site) {
  if (code < 0 || code > 255) {
    fatalError(kErrorArgument, site);
  }
  return std::string(1, static_cast<char>(code));
}

Real Services::clockSeconds() const {
  // The period program's own seconds-per-tick constant, slightly off 65536/1193182.
  constexpr double kSecondsPerTick = 0.05492549321979919;
  return static_cast<Real>(clock_.ticksSinceMidnight()) * fromDouble(kSecondsPerTick);
}

void Services::seedRandom(Real seed) {
  random_.seed(seed);
}

Real Services::randomUnit() {
  return random_.unit();
}

Real Services::floorOf(Real x) {
  return services::floorOf(x);
}

std::int16_t Services::roundToInt16(Real x, CallSite site) {
  const auto rounded = roundedToInt16(x);
  if (!rounded) {
    fatalError(kErrorOverflow, site);
  }
  return *rounded;
}

Real Services::randomBrightColour() {
  return fromInt16(9) + floorOf(fromInt16(7) * randomUnit());
}

}  // namespace attractor::services
