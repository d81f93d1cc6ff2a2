// SDL's key events as host key events: places, keypad, modifiers, locks and
// the layout's symbol; and the first character of SDL's text input.
#include <gtest/gtest.h>

#include "machine/keyboard/KeyTable.h"
#include "machine/sdl/SdlKeymap.h"
#include "machine/sdl/X11Keyboard.h"

namespace attractor::machine {
namespace {

// The make code follows the scancode, the key's place, while the symbol follows the keycode, the
// layout's meaning: the key at the US y place gives make code 21 and the symbol z on a German
// keyboard. The modifier bits add the modifiers and the two lock states.
TEST(SdlKeymap, PlacesModifiersLocksAndSymbols) {
  // The three flags in a row's modifiers are shift, ctrl and alt, in that order; empty braces mean
  // none is held.
  struct Case {
    const char* what;
    SDL_Scancode scancode;
    SDL_Keycode keycode;
    Uint16 mods;
    std::uint8_t makeCode;
    // Needed beside the make code because two keys can share one: the keypad 7 and the separate
    // Home key both give 71, and both Enter keys give the same code.
    bool keypad;
    Modifiers modifiers;
    bool numLock;
    bool capsLock;
    // The layout's symbol before Shift or Caps Lock is applied, so Shift and Caps Lock with A
    // still give a small a. It is 0 for keys without a character and for the keypad, even with Num
    // Lock on.
    char32_t keySymbol;
  };
  // Either Ctrl key sets ctrl, but only the left Alt sets alt; the right one is AltGr and leaves
  // the modifiers empty. Pause is the one key here whose make code depends on a modifier: Ctrl
  // turns it into Break, while Shift leaves it Pause.
  const Case cases[] = {
      {"x", SDL_SCANCODE_X, SDLK_x, 0, 45, false, {}, false, false, 'x'},
      {"German z at the US y place", SDL_SCANCODE_Y, SDLK_z, KMOD_NUM, 21, false, {}, true, false, 'z'},
      {"Shift and Caps Lock",
       SDL_SCANCODE_A,
       SDLK_a,
       KMOD_LSHIFT | KMOD_CAPS,
       30,
       false,
       {true, false, false},
       false,
       true,
       'a'},
      {"left Alt is Alt", SDL_SCANCODE_F, SDLK_f, KMOD_LALT, 33, false, {false, false, true}, false, false, 'f'},
      {"right Alt is AltGr", SDL_SCANCODE_Q, SDLK_q, KMOD_RALT, 16, false, {}, false, false, 'q'},
      {"Ctrl", SDL_SCANCODE_C, SDLK_c, KMOD_RCTRL, 46, false, {false, true, false}, false, false, 'c'},
      {"keypad 7 with Num Lock", SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM, 71, true, {}, true, false, 0},
      {"keypad minus", SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, 0, code(MakeCode::KeypadMinus), true, {}, false, false, 0},
      {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, code(MakeCode::Enter), true, {}, false, false, 0},
      {"the separate Home key", SDL_SCANCODE_HOME, SDLK_HOME, 0, 71, false, {}, false, false, 0},
      {"F1 has no symbol", SDL_SCANCODE_F1, SDLK_F1, 0, code(MakeCode::F1), false, {}, false, false, 0},
      {"Delete has no symbol", SDL_SCANCODE_DELETE, SDLK_DELETE, 0, 83, false, {}, false, false, 0},
      {"Enter has no symbol", SDL_SCANCODE_RETURN, SDLK_RETURN, 0, code(MakeCode::Enter), false, {}, false, false, 0},
      {"the ISO key", SDL_SCANCODE_NONUSBACKSLASH, SDLK_LESS, 0, 86, false, {}, false, false, '<'},
      {"Ctrl+Pause is Break",
       SDL_SCANCODE_PAUSE,
       SDLK_PAUSE,
       KMOD_LCTRL,
       code(MakeCode::Break),
       false,
       {false, true, false},
       false,
       false,
       0},
      {"Pause alone",
       SDL_SCANCODE_PAUSE,
       SDLK_PAUSE,
       KMOD_LSHIFT,
       code(MakeCode::Pause),
       false,
       {true, false, false},
       false,
       false,
       0},
      {"Num Lock",
       SDL_SCANCODE_NUMLOCKCLEAR,
       SDLK_NUMLOCKCLEAR,
       0,
       code(MakeCode::NumLock),
       false,
       {},
       false,
       false,
       0},
  };
  for (const Case& c : cases) {
    const auto event = hostKeyEvent(c.scancode, c.keycode, c.mods);
    // An assertion that ends the test, because the lines below read through the optional.
    ASSERT_TRUE(event.has_value()) << c.what;
    EXPECT_EQ(event->makeCode, c.makeCode) << c.what;
    EXPECT_EQ(event->keypad, c.keypad) << c.what;
    EXPECT_EQ(event->modifiers.shift, c.modifiers.shift) << c.what;
    EXPECT_EQ(event->modifiers.ctrl, c.modifiers.ctrl) << c.what;
    EXPECT_EQ(event->modifiers.alt, c.modifiers.alt) << c.what;
    EXPECT_EQ(event->numLock, c.numLock) << c.what;
    EXPECT_EQ(event->capsLock, c.capsLock) << c.what;
    EXPECT_EQ(event->keySymbol, c.keySymbol) << c.what;
  }
  // A key with no place in the translation gives no event at all, so callers must test the result
  // before using it.
  EXPECT_FALSE(hostKeyEvent(SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, 0).has_value());
}

// SDL's scancodes are the table's usages: each row's place comes out of
// the translation, and SDL's own US keymap puts the row's character there.
TEST(SdlKeymap, EveryRowOfTheKeyTable) {
  // The dummy driver lets SDL's video part start on a machine without a display. The hint has to
  // be set before SDL_Init, which picks the driver.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  for (const KeyRow& row : keyTable()) {
    const auto scancode = static_cast<SDL_Scancode>(row.usage);
    const SDL_Keycode usKey = SDL_GetKeyFromScancode(scancode);
    const auto event = hostKeyEvent(scancode, usKey, KMOD_CTRL);  // with Ctrl, Pause is Break
    ASSERT_TRUE(event.has_value()) << SDL_GetScancodeName(scancode);
    EXPECT_EQ(event->makeCode, code(row.make)) << SDL_GetScancodeName(scancode);
    EXPECT_EQ(event->keypad, row.keypad) << SDL_GetScancodeName(scancode);
    // Keypad keys are left out because SDL gives them keycodes of their own, such as SDLK_KP_7,
    // which are not the character's code. Rows with a normal of 0 have no character to compare.
    if (!row.keypad && row.normal != 0) {
      // For a printable key, SDL's keycode is the code of its unshifted character, so the two
      // compare directly.
      EXPECT_EQ(usKey, static_cast<SDL_Keycode>(row.normal)) << SDL_GetScancodeName(scancode);
    }
  }
  SDL_Quit();
}

// The keysym of a press that brought no text, as the character it types.
TEST(X11Keyboard, KeysymsAsTheCharactersTheyType) {
  using Kind = LayoutCharacter::Kind;
  // The character is 0 unless the kind is character; a dead key and an unknown keysym differ in
  // kind alone.
  struct Case {
    std::uint32_t keysym;
    Kind kind;
    char32_t character;
  };
  // Latin-1 keysyms equal their code points, and a Unicode keysym is 0x1000000 plus the code
  // point, so 0x10020AC gives U+20AC. The other rows mark the borders: 0x9F lies in the gap below
  // the upper half of Latin-1, and 0xFE03 shares its high byte with the dead keys from 0xFE50 on
  // without being one.
  for (const Case& c : {
           Case{0x71, Kind::character, U'q'},            // q
           Case{0x40, Kind::character, U'@'},            // at, AltGr+Q on a German layout
           Case{0xA7, Kind::character, U'\u00A7'},       // section
           Case{0xB5, Kind::character, U'\u00B5'},       // mu, AltGr+M
           Case{0xFF, Kind::character, U'\u00FF'},       // ydiaeresis, the last of Latin-1
           Case{0x10020AC, Kind::character, U'\u20AC'},  // a Unicode keysym
           Case{0xFE51, Kind::dead, 0},                  // dead_acute
           Case{0xFE52, Kind::dead, 0},                  // dead_circumflex
           Case{0xFE50, Kind::dead, 0},                  // dead_grave, the first
           Case{0xFF0D, Kind::unknown, 0},               // Return
           Case{0xFFB1, Kind::unknown, 0},               // KP_1
           Case{0xFE03, Kind::unknown, 0},               // ISO_Level3_Shift
           Case{0x9F, Kind::unknown, 0},                 // no keysym of a character
           Case{0, Kind::unknown, 0},                    // NoSymbol
       }) {
    const LayoutCharacter layout = layoutCharacterOfKeysym(c.keysym);
    // The keysym is printed in hex so that a failure can be matched to its row in the table.
    EXPECT_EQ(layout.kind, c.kind) << std::hex << c.keysym;
    EXPECT_EQ(layout.character, c.character) << std::hex << c.keysym;
  }
}

}  // namespace
}  // namespace attractor::machine
