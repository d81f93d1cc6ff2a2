#include "services/KeyInterception.h"

namespace attractor::services {

machine::PressOutcome KeyInterception::keyPressed(const machine::KeyPress& press) {
  using machine::PressOutcome;
  if (trap_.takesPress(press.makeCode)) {
    return PressOutcome::trapped;
  }
  const auto& mods = press.modifiers;
  if (press.makeCode == machine::kMakeScrollLockBreak && mods.ctrl && !mods.shift && !mods.alt) {
    breakRequest_.store(true);
    return PressOutcome::breakRequested;
  }
  if (!press.queues) {
    return PressOutcome::ignored;
  }
  // Kept on purpose: docs/kept-behaviours.md, "A key press that finds the 15-deep key queue full is lost".
  return keys_.push(QueuedKey{press.charCode, press.scanCode}) ? PressOutcome::queued : PressOutcome::lost;
}

}  // namespace attractor::services
