#include "machine/web/WebKeymap.h"

#include "machine/keyboard/Utf8.h"

namespace attractor::machine {

char32_t characterOfKey(std::string_view key) {
  const Utf8Character first = firstUtf8Character(key);
  return first.length == key.size() ? first.character : 0;  // a named key is more than one
}

std::optional<HostKeyEvent> browserKeyEvent(std::string_view browserCode, std::string_view key,
                                            BrowserModifiers modifiers) {
  const KeyRow* row = keyRowForBrowserCode(browserCode);
  if (row == nullptr) {
    return std::nullopt;
  }
  // AltGr arrives as Ctrl and Alt on some systems: it only picks characters.
  const bool altGraph = modifiers.altGraph;
  const Modifiers pcModifiers{modifiers.shift, modifiers.ctrl && !altGraph, modifiers.alt && !altGraph};
  HostKeyEvent event = hostKeyEventFor(*row, pcModifiers, modifiers.numLock, modifiers.capsLock);
  if (!event.keypad) {
    // What the layout typed, Shift, Caps Lock and AltGr applied (with Ctrl
    // held, the key's own letter); control characters are no text.
    const char32_t typed = characterOfKey(key);
    event.text = typed >= 0x20 && typed != 0x7F ? typed : 0;
  }
  return event;
}

}  // namespace attractor::machine
