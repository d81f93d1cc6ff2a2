#pragma once
// The hardware under the services, as one small interface. A machine only
// stores, shows, times and sounds; every PC rule lives in services/.
// What each machine (window, page, simulator) implements behind it and
// what it lacks: ARCHITECTURE.md, "What each machine implements".
#include <cstdint>
#include <string_view>

#include "machine/InputState.h"
#include "machine/display/DisplayMemory.h"
#include "machine/keyboard/PcKeyboard.h"

namespace attractor::machine {

// What became of a key press at the interception.
enum class PressOutcome : std::uint8_t {
  queued,          // into the key queue
  lost,            // the key queue was full
  trapped,         // taken by the exit-key trap
  breakRequested,  // Ctrl+Break
  ignored,         // a press that queues nothing (Shift alone), or nobody listening
  held,            // Pause: the logic stops until the next key
  resumed,         // the key that ended the pause, taken by it
};

// What a machine reports as it happens, outside the logic's flow: the key
// interception sees every press before anything is queued.
class MachineEvents {
 public:
  virtual PressOutcome keyPressed(const KeyPress& press) = 0;
  // The user closed the window or the process was asked to stop.
  virtual void closeRequested() = 0;
  // The tone timer's own clock: run its firings up to this machine time.
  // A machine calls it when it needs the speaker's settings up to then.
  virtual void runToneTimer(std::int64_t untilNanos) = 0;
  // Whether the tone timer may yet change the speaker of itself (a tone
  // sounds or waits in the queue); when not, only the logic can, which it
  // does on its own thread. A machine that runs the timer only at its turns
  // keeps them short while it may. Any thread.
  virtual bool speakerMayChange() { return true; }

 protected:
  ~MachineEvents() = default;
};

// One setting of the PC speaker, stamped with the tone-timer firing that
// made it: from then on it sounds 1193182/divisor Hz, or nothing for 0.
struct SpeakerChange {
  std::int64_t atNanos;    // machine time of the firing
  std::int64_t unitOfDay;  // the firing's tone unit (1/32 tick) since midnight
  std::uint16_t divisor;
};

class Machine {
 public:
  virtual ~Machine() = default;

  virtual DisplayMemory& display() = 0;

  // Where key presses and close requests go; nullptr takes the hook away.
  virtual void setEventSink(MachineEvents* sink) = 0;

  // Machine time in nanoseconds since the program started. A reading is
  // an event: a machine between the logic and a real one counts it, and
  // may move its clock on or hand over input there.
  [[nodiscard]] virtual std::int64_t nowNanos() = 0;

  // Seconds since midnight at machine time 0; the tick clock counts from it.
  [[nodiscard]] virtual double timeOfDayAtStartSeconds() const = 0;

  // Waits until machine time reaches the given point. May return early when
  // an event arrives, so callers wait in a loop over their own condition.
  virtual void sleepUntil(std::int64_t nanos) = 0;
  // Whether events reach the sink only inside sleepUntil (a machine that
  // shares the logic's one thread): a caller that looked for them just
  // before a wait then misses none by waiting whole.
  [[nodiscard]] virtual bool eventsOnlyInWaits() const { return false; }

  // The logic does nothing but poll for a key. A machine whose time is its
  // own may move it on to the next input (delivering it) and say so; the
  // others return false and the logic polls on.
  virtual bool idleUntilInput() { return false; }

  // The speaker, driven by the tone timer. Changes arrive in time order,
  // from the logic's thread or from inside runToneTimer.
  virtual void setSpeaker(const SpeakerChange& change) = 0;

  // What the logic waits in has changed (see InputState), with a short
  // label for a screen reader in a run ("XY view, pass 3"), empty elsewhere.
  // The page offers the keys of the moment on screen, the virtual machine
  // logs it; the window has nothing to show for it.
  virtual void inputState(InputState /*state*/, std::string_view /*label*/) {}
};

}  // namespace attractor::machine
