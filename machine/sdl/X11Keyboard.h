#pragma once
// The X server's own view of the keyboard, where the window is on X: the
// lock states (XKB's indicators), which SDL learns only when the window
// gains focus, and the character the layout gives for a key with the
// press's modifiers and the current group, for presses that bring no text
// (an input method may swallow a key that ends no combination). Elsewhere
// there is none, and SDL's view stands.
#include <cstdint>
#include <memory>

#include "machine/keyboard/TypedKeys.h"

struct SDL_Window;

namespace attractor::machine {

struct LockStates {
  bool numLock = false;
  bool capsLock = false;
};

// The modifiers that pick a key's character.
struct KeyModifiers {
  bool shift = false;
  bool altGr = false;
  LockStates locks;
};

class X11Keyboard {
 public:
  // nullptr where the window is not on X.
  static std::unique_ptr<X11Keyboard> forWindow(SDL_Window* window);
  ~X11Keyboard();
  X11Keyboard(const X11Keyboard&) = delete;
  X11Keyboard& operator=(const X11Keyboard&) = delete;

  // The lock states now, as the keyboard's lights show them.
  [[nodiscard]] LockStates locks() const;
  // What the layout types with the key whose unshifted character is
  // keySymbol (SDL's key code of it), with these modifiers held.
  [[nodiscard]] LayoutCharacter characterOf(char32_t keySymbol, const KeyModifiers& held) const;

 private:
  struct Server;
  explicit X11Keyboard(std::unique_ptr<Server> server);
  std::unique_ptr<Server> server_;
};

// The character a keysym stands for: Latin-1 and Unicode keysyms, and the
// dead keys; unknown for the rest (the keypad, functions, modifiers).
LayoutCharacter layoutCharacterOfKeysym(std::uint32_t keysym);
// The keysym of a character (0 for none).
std::uint32_t keysymOfCharacter(char32_t character);

}  // namespace attractor::machine
