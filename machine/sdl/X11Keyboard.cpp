/*
 * Answers lock states and layout characters from the X server, over the display connection SDL
 * opened for the window. forWindow looks up the indicator atoms and modifier masks once and keeps
 * them in Server; locks and characterOf combine them with keyboard state read afresh on each call.
 * characterOf goes from a character to a keysym, to a key, to the keysym under the press's
 * modifiers, and back to a character. Where SDL has no X11 driver, forWindow gives nullptr and
 * only the keysym conversions do any work.
 */
#include "machine/sdl/X11Keyboard.h"

#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#endif

namespace attractor::machine {

namespace {

// Keysyms: Latin-1 stands for itself; 0x01000000 + a code point for any
// other character; the dead keys in one block.
constexpr std::uint32_t kUnicodeKeysyms = 0x01000000;
constexpr std::uint32_t kLastUnicodeKeysym = kUnicodeKeysyms + 0x10FFFF;
constexpr std::uint32_t kFirstDeadKeysym = 0xFE50;
constexpr std::uint32_t kLastDeadKeysym = 0xFE8F;

}  // namespace

LayoutCharacter layoutCharacterOfKeysym(std::uint32_t keysym) {
  using Kind = LayoutCharacter::Kind;
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) {
    return {Kind::character, keysym};
  }
  // The euro sign's keysym 0x010020AC gives the character 0x20AC.
  if (keysym >= kUnicodeKeysyms + 0x20 && keysym <= kLastUnicodeKeysym) {
    return {Kind::character, keysym - kUnicodeKeysyms};
  }
  // Which accent it is gets lost here: the dead keys all give character 0.
  if (keysym >= kFirstDeadKeysym && keysym <= kLastDeadKeysym) {
    return {Kind::dead, 0};
  }
  return {};
}

std::uint32_t keysymOfCharacter(char32_t character) {
  if ((character >= 0x20 && character <= 0x7E) || (character >= 0xA0 && character <= 0xFF)) {
    return character;
  }
  // The upper bound also turns away SDL's codes for keys without a character, which have bit 30
  // set; they end as 0.
  if (character > 0xFF && character <= 0x10FFFF) {
    return kUnicodeKeysyms + character;
  }
  return 0;
}

#if defined(SDL_VIDEO_DRIVER_X11)

struct X11Keyboard::Server {
  // Borrowed from SDL, which closes it, so this object must not be used after SDL has shut its
  // video down.
  Display* display = nullptr;
  Atom numLockIndicator = None;
  Atom capsLockIndicator = None;
  unsigned numLockMask = 0;     // the modifier Num Lock locks
  unsigned levelThreeMask = 0;  // the modifier AltGr sets
};

std::unique_ptr<X11Keyboard> X11Keyboard::forWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL checks the version in info before it fills in the rest, so it must be set first.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return nullptr;
  }
  auto server = std::make_unique<Server>();
  server->display = info.info.x11.display;
  server->numLockIndicator = XInternAtom(server->display, "Num Lock", False);
  server->capsLockIndicator = XInternAtom(server->display, "Caps Lock", False);
  server->numLockMask = XkbKeysymToModifiers(server->display, XK_Num_Lock);
  // AltGr may be bound as either keysym; one that no modifier carries adds 0.
  server->levelThreeMask = XkbKeysymToModifiers(server->display, XK_ISO_Level3_Shift) |
                           XkbKeysymToModifiers(server->display, XK_Mode_switch);
  return std::unique_ptr<X11Keyboard>(new X11Keyboard(std::move(server)));
}

LockStates X11Keyboard::locks() const {
  Display* display = server_->display;
  // A keymap without the named indicators still has the locked modifiers.
  XkbStateRec state{};
  XkbGetState(display, XkbUseCoreKbd, &state);
  // With no modifier bound to Num Lock the mask is 0 and this reads as off, unless the indicator
  // below says otherwise.
  LockStates locks{(state.locked_mods & server_->numLockMask) != 0, (state.locked_mods & LockMask) != 0};
  Bool on = False;
  if (XkbGetNamedIndicator(display, server_->numLockIndicator, nullptr, &on, nullptr, nullptr) == True) {
    locks.numLock = on == True;
  }
  if (XkbGetNamedIndicator(display, server_->capsLockIndicator, nullptr, &on, nullptr, nullptr) == True) {
    locks.capsLock = on == True;
  }
  return locks;
}

LayoutCharacter X11Keyboard::characterOf(char32_t keySymbol, const KeyModifiers& held) const {
  Display* display = server_->display;
  const KeySym unshifted = keysymOfCharacter(keySymbol);
  const KeyCode key = unshifted != 0 ? XKeysymToKeycode(display, unshifted) : 0;
  if (key == 0) {
    return {};
  }
  XkbStateRec state{};
  XkbGetState(display, XkbUseCoreKbd, &state);  // for the layout's group
  // These come from the press, not from state, whose modifiers may have changed since. Shift in
  // group 1 becomes 0x2001 below, the group sitting above the modifier bits.
  const unsigned mods = (held.shift ? ShiftMask : 0U) | (held.altGr ? server_->levelThreeMask : 0U) |
                        (held.locks.capsLock ? LockMask : 0U) | (held.locks.numLock ? server_->numLockMask : 0U);
  unsigned consumed = 0;
  KeySym keysym = NoSymbol;
  if (XkbLookupKeySym(display, key, XkbBuildCoreState(mods, state.group), &consumed, &keysym) != True) {
    return {};
  }
  return layoutCharacterOfKeysym(static_cast<std::uint32_t>(keysym));
}

#else

struct X11Keyboard::Server {};

std::unique_ptr<X11Keyboard> X11Keyboard::forWindow(SDL_Window* /*window*/) {
  return nullptr;
}

LockStates X11Keyboard::locks() const {
  return {};
}

LayoutCharacter X11Keyboard::characterOf(char32_t /*keySymbol*/, const KeyModifiers& /*held*/) const {
  return {};
}

#endif

X11Keyboard::X11Keyboard(std::unique_ptr<Server> server) : server_(std::move(server)) {}

// Defined here because unique_ptr needs the complete Server to delete it.
X11Keyboard::~X11Keyboard() = default;

}  // namespace attractor::machine
