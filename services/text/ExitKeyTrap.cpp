#include "services/text/ExitKeyTrap.h"

#include "machine/keyboard/KeyTable.h"

namespace attractor::services {

std::optional<std::uint8_t> ExitKeyTrap::makeCodeForTrapKey(int key) {
  using machine::MakeCode;
  if (key >= 1 && key <= 10) {
    return static_cast<std::uint8_t>(machine::code(MakeCode::F1) + key - 1);
  }
  switch (key) {
    case 11:
      return machine::code(MakeCode::Up);
    case 12:
      return machine::code(MakeCode::Left);
    case 13:
      return machine::code(MakeCode::Right);
    case 14:
      return machine::code(MakeCode::Down);
    case 30:
      return machine::code(MakeCode::F11);
    case 31:
      return machine::code(MakeCode::F12);
    default:
      return std::nullopt;  // user-defined keys: none on this keyboard
  }
}

void ExitKeyTrap::registerHandler(int key, std::function<void()> handler) {
  handler_ = std::move(handler);
  const auto make = makeCodeForTrapKey(key);
  makeCode_.store(make ? *make : -1);
}

void ExitKeyTrap::arm(int key) {
  const auto make = makeCodeForTrapKey(key);
  makeCode_.store(make ? *make : -1);
  armed_.store(true);
}

bool ExitKeyTrap::takesPress(const machine::KeyPress& press) {
  if (press.makeCode != makeCode_.load() || press.charCode != 0) {
    return false;
  }
  // While the handler runs the trap is disarmed but still keeps the key.
  if (!armed_.load() && !running_.load()) {
    return false;
  }
  pending_.store(true);
  return true;
}

// Kept on purpose: docs/kept-behaviours.md, "F1 during an exit path that F1 started does nothing".
const std::function<void()>* ExitKeyTrap::beginRun() {
  if (!pending_.load() || !armed_.load() || !handler_) {
    return nullptr;
  }
  pending_.store(false);
  running_.store(true);  // before disarming, so the interception never sees neither
  armed_.store(false);
  return &handler_;
}

void ExitKeyTrap::endRun() {
  armed_.store(true);
  running_.store(false);
}

}  // namespace attractor::services
