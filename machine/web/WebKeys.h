#pragma once
// The page's keyboard: its key handler only queues the browser's key events
// (web/page.js); after each yield they are taken from there, translated into
// PC key presses and handed to the interception, so nothing calls into the
// logic from outside.
namespace attractor::machine {

class MachineEvents;

class WebKeys {
 public:
  // Every key event the page queued, to the sink (dropped without one).
  static void deliver(MachineEvents* sink);
  // Whether a key or a click came since the last look; takes them all.
  static bool takeAnyKeyOrClick();
  // Forgets every key and click queued so far.
  static void discardAll();
};

}  // namespace attractor::machine
