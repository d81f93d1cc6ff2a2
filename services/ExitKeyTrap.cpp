#include "services/ExitKeyTrap.h"

namespace attractor::services {

std::optional<std::uint8_t> ExitKeyTrap::makeCodeForTrapKey(int key) {
  if (key >= 1 && key <= 10) {
    return static_cast<std::uint8_t>(58 + key);  // F1 is make code 59
  }
  switch (key) {
    case 11:
      return std::uint8_t{72};  // cursor up
    case 12:
      return std::uint8_t{75};  // cursor left
    case 13:
      return std::uint8_t{77};  // cursor right
    case 14:
      return std::uint8_t{80};  // cursor down
    case 30:
      return std::uint8_t{87};  // F11
    case 31:
      return std::uint8_t{88};  // F12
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

bool ExitKeyTrap::takesPress(std::uint8_t makeCode) {
  if (makeCode != makeCode_.load()) {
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
