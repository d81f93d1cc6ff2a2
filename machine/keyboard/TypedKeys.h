#pragma once
// A host that reports a key's press and the text its layout typed with it
// as two events (a key event, then a text event) is paired here, so that
// each press carries the character it typed. A press that may type waits
// for its text until the host's events of the moment are all in; without
// text it takes the character the system's layout gives for the key, or
// types nothing when that is a dead key. Text that comes later, as a dead
// key's combination on the next key or a second character of one text,
// is a further press of the key that typed it, never the letter at that
// key's place on a US keyboard.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "machine/keyboard/PcKeyboard.h"

namespace attractor::machine {

// What the system's keyboard layout gives for a press, asked of it when the
// host sends no text for the press.
struct LayoutCharacter {
  enum class Kind : std::uint8_t {
    unknown,    // the system cannot tell: the key's own symbol stands
    character,  // the layout types character
    dead,       // a dead key, which types nothing by itself
  };
  Kind kind = Kind::unknown;
  char32_t character = 0;
};

class TypedKeys {
 public:
  explicit TypedKeys(std::function<void(const HostKeyEvent&)> deliver) : deliver_(std::move(deliver)) {}

  // A key press. mayType: it may type a character, whose text is waited for.
  void keyDown(const HostKeyEvent& event, bool mayType, LayoutCharacter layout);
  // Text the layout typed (UTF-8), one or more characters.
  void text(std::string_view utf8);
  // The host's events of the moment are all in: a press still waiting had
  // no text.
  void settle();

 private:
  struct Waiting {
    HostKeyEvent event;
    LayoutCharacter layout;
  };
  std::function<void(const HostKeyEvent&)> deliver_;
  std::optional<Waiting> waiting_;
  std::optional<HostKeyEvent> lastTyping_;  // the last press that waited, as it came
  bool lastTypedNothing_ = false;           // it typed nothing (a dead key): text may still come for it
};

// Whether a main-block key at this place may type a character (the US
// layout has one there, or the host's layout names a symbol on it).
bool mayType(const HostKeyEvent& event);

}  // namespace attractor::machine
