#include "services/text/KeyInterception.h"

namespace attractor::services {

namespace {

// Keys that only change what other keys type: they do not end a pause.
bool isModifierOrLock(std::uint8_t makeCode) {
  using namespace machine;  // NOLINT(google-build-using-namespace): the make codes
  switch (makeCode) {
    case code(MakeCode::Ctrl):
    case code(MakeCode::LeftShift):
    case code(MakeCode::RightShift):
    case code(MakeCode::Alt):
    case code(MakeCode::CapsLock):
    case code(MakeCode::NumLock):
    case code(MakeCode::Break):
      return true;
    default:
      return false;
  }
}

}  // namespace

machine::PressOutcome KeyInterception::keyPressed(const machine::KeyPress& press) {
  using machine::PressOutcome;
  if (trap_.takesPress(press)) {
    return PressOutcome::trapped;
  }
  const auto& mods = press.modifiers;
  if (press.makeCode == machine::code(machine::MakeCode::Break) && mods.ctrl && !mods.shift && !mods.alt) {
    breakRequest_.store(true);
    return PressOutcome::breakRequested;
  }
  if (press.makeCode == machine::code(machine::MakeCode::Pause)) {
    held_.store(true);  // again while held: it stays held
    return PressOutcome::held;
  }
  if (held_.load() && !isModifierOrLock(press.makeCode)) {
    // The key that ends a pause does nothing else, as on the PC.
    held_.store(false);
    return PressOutcome::resumed;
  }
  if (!press.queues) {
    return PressOutcome::ignored;
  }
  // Kept on purpose: docs/kept-behaviours.md, "A key press that finds the 15-deep key queue full is lost".
  return keys_.push(QueuedKey{press.charCode, press.scanCode}) ? PressOutcome::queued : PressOutcome::lost;
}

}  // namespace attractor::services
