/*
 * Joins key presses with the text that follows them and hands the results to deliver_. keyDown
 * parks a press that may type in waiting_, text completes it, and settle sends it on without text;
 * lastTyping_ and lastTypedNothing_ let later text reuse that press. A press must be reported
 * before its text, and settle called once the batch ends.
 */
#include "machine/keyboard/TypedKeys.h"

#include "machine/keyboard/Utf8.h"

namespace attractor::machine {

void TypedKeys::keyDown(const HostKeyEvent& event, bool mayType, LayoutCharacter layout) {
  // Only one press can wait, so the earlier one goes out first and the order of presses is kept.
  settle();
  if (mayType) {
    waiting_ = Waiting{event, layout};
  } else {
    deliver_(event);
  }
}

void TypedKeys::text(std::string_view utf8) {
  bool continuing = false;  // a later character of this same text
  while (!utf8.empty()) {
    const Utf8Character next = firstUtf8Character(utf8);
    if (next.length == 0) {
      return;  // broken text: nothing of it is typed
    }
    utf8.remove_prefix(next.length);
    HostKeyEvent typed;
    if (waiting_) {
      typed = waiting_->event;
      lastTyping_ = waiting_->event;
      waiting_.reset();
    } else if (lastTyping_ && (continuing || lastTypedNothing_)) {
      typed = *lastTyping_;
    } else {
      continue;  // no press of the moment typed it
    }
    typed.text = next.character;
    deliver_(typed);
    lastTypedNothing_ = false;
    continuing = true;
  }
}

void TypedKeys::settle() {
  if (!waiting_) {
    return;
  }
  HostKeyEvent event = waiting_->event;
  switch (waiting_->layout.kind) {
    case LayoutCharacter::Kind::character:
      event.text = waiting_->layout.character;
      break;
    case LayoutCharacter::Kind::dead:
      event.keySymbol = 0;  // nothing typed; the combination comes with the next key
      break;
    case LayoutCharacter::Kind::unknown:
      break;
  }
  // Taken from waiting_ rather than event, so a dead key's symbol survives for text that may
  // follow.
  lastTyping_ = waiting_->event;
  lastTypedNothing_ = event.text == 0 && event.keySymbol == 0;
  waiting_.reset();
  deliver_(event);
}

bool mayType(const HostKeyEvent& event) {
  const Modifiers& mods = event.modifiers;
  // These are delivered at once: pcKeyPressFor gives a keypad digit from Num Lock and Shift, for
  // instance, not from text.
  if (event.keypad || mods.ctrl || mods.alt) {
    return false;
  }
  const KeyRow* row = keyRowForMakeCode(event.makeCode, false);
  return event.keySymbol != 0 || (row != nullptr && row->normal != 0);
}

}  // namespace attractor::machine
