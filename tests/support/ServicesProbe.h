/*
 * Reads a Services object's members through static functions that take it by const reference, so a
 * test can look without changing anything. What comes back as a reference shows later changes and
 * must not outlive that object.
 */
#pragma once
// What tests look at inside the services, which the logic has no call for.
#include "services/Services.h"

namespace attractor::services {

struct ServicesProbe {
  static const TextScreen& textScreen(const Services& s) { return s.text_; }
  static const GraphicsScreen& graphicsScreen(const Services& s) { return s.graphics_; }
  static const ExitKeyTrap& exitKeyTrap(const Services& s) { return s.interception_.trap(); }
  // A copy of the moment's value: ask again after further calls.
  static bool breakRequested(const Services& s) { return s.interception_.breakRequested(); }
  static int pendingArithmeticFault(const Services& s) { return s.faults_.pending(); }
  static const RandomGenerator& randomGenerator(const Services& s) { return s.random_; }
  static TonePlayer::State tonePlayerState(const Services& s) { return s.tones_.state(); }
  static const IdleTurns& idleTurns(const Services& s) { return s.turns_; }
};

}  // namespace attractor::services
