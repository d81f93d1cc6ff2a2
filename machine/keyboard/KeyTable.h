#pragma once
// The PC keyboard's keys, one row each, keyed by the key's USB HID usage
// (keyboard page 7). SDL's scancodes are these usages and the browser's
// KeyboardEvent.code names them, so both translations to the PC's make codes
// read this one table, and so does the PC keyboard for its US characters.
#include <cstdint>
#include <span>
#include <string_view>

namespace attractor::machine {

// Make codes of the PC keyboard (scan code set 1): a key's place. The
// separate cursor and editing keys have their keypad counterparts' codes,
// Keypad / that of "/", Print Screen that of Keypad *, Break that of Scroll
// Lock, the right Ctrl and Alt those of the left ones (each with a prefix
// byte on the wire, which the BIOS does not queue). Pause has no make code
// of its own: the keyboard sends E1 1D 45, the sequence of no other key, so
// its first byte stands for it.
enum class MakeCode : std::uint8_t {
  Escape = 1,
  Digit1 = 2,
  Digit2 = 3,
  Digit3 = 4,
  Digit4 = 5,
  Digit5 = 6,
  Digit6 = 7,
  Digit7 = 8,
  Digit8 = 9,
  Digit9 = 10,
  Digit0 = 11,
  Minus = 12,
  Equal = 13,
  Backspace = 14,
  Tab = 15,
  Q = 16,
  W = 17,
  E = 18,
  R = 19,
  T = 20,
  Y = 21,
  U = 22,
  I = 23,
  O = 24,
  P = 25,
  BracketLeft = 26,
  BracketRight = 27,
  Enter = 28,
  Ctrl = 29,
  A = 30,
  S = 31,
  D = 32,
  F = 33,
  G = 34,
  H = 35,
  J = 36,
  K = 37,
  L = 38,
  Semicolon = 39,
  Quote = 40,
  Backquote = 41,
  LeftShift = 42,
  Backslash = 43,
  Z = 44,
  X = 45,
  C = 46,
  V = 47,
  B = 48,
  N = 49,
  M = 50,
  Comma = 51,
  Period = 52,
  Slash = 53,
  RightShift = 54,
  KeypadMultiply = 55,
  Alt = 56,
  Space = 57,
  CapsLock = 58,
  F1 = 59,
  F2 = 60,
  F3 = 61,
  F4 = 62,
  F5 = 63,
  F6 = 64,
  F7 = 65,
  F8 = 66,
  F9 = 67,
  F10 = 68,
  NumLock = 69,
  ScrollLock = 70,
  Keypad7 = 71,
  Keypad8 = 72,
  Keypad9 = 73,
  KeypadMinus = 74,
  Keypad4 = 75,
  Keypad5 = 76,
  Keypad6 = 77,
  KeypadPlus = 78,
  Keypad1 = 79,
  Keypad2 = 80,
  Keypad3 = 81,
  Keypad0 = 82,
  KeypadPoint = 83,
  IsoBackslash = 86,  // the ISO keyboard's extra key beside left Shift
  F11 = 87,
  F12 = 88,
  Pause = 0xE1,

  Home = Keypad7,
  Up = Keypad8,
  PageUp = Keypad9,
  Left = Keypad4,
  Right = Keypad6,
  End = Keypad1,
  Down = Keypad2,
  PageDown = Keypad3,
  Insert = Keypad0,
  Delete = KeypadPoint,
  KeypadDivide = Slash,
  KeypadEnter = Enter,
  PrintScreen = KeypadMultiply,
  Break = ScrollLock,
};

constexpr std::uint8_t code(MakeCode make) {
  return static_cast<std::uint8_t>(make);
}

// USB HID usages of the keyboard page that have a place on the PC keyboard.
enum class HidUsage : std::uint8_t {
  A = 0x04,
  B = 0x05,
  C = 0x06,
  D = 0x07,
  E = 0x08,
  F = 0x09,
  G = 0x0A,
  H = 0x0B,
  I = 0x0C,
  J = 0x0D,
  K = 0x0E,
  L = 0x0F,
  M = 0x10,
  N = 0x11,
  O = 0x12,
  P = 0x13,
  Q = 0x14,
  R = 0x15,
  S = 0x16,
  T = 0x17,
  U = 0x18,
  V = 0x19,
  W = 0x1A,
  X = 0x1B,
  Y = 0x1C,
  Z = 0x1D,
  Digit1 = 0x1E,
  Digit2 = 0x1F,
  Digit3 = 0x20,
  Digit4 = 0x21,
  Digit5 = 0x22,
  Digit6 = 0x23,
  Digit7 = 0x24,
  Digit8 = 0x25,
  Digit9 = 0x26,
  Digit0 = 0x27,
  Enter = 0x28,
  Escape = 0x29,
  Backspace = 0x2A,
  Tab = 0x2B,
  Space = 0x2C,
  Minus = 0x2D,
  Equal = 0x2E,
  BracketLeft = 0x2F,
  BracketRight = 0x30,
  Backslash = 0x31,
  NonUsHash = 0x32,  // the ISO keyboard's key at the US backslash's place
  Semicolon = 0x33,
  Quote = 0x34,
  Backquote = 0x35,
  Comma = 0x36,
  Period = 0x37,
  Slash = 0x38,
  CapsLock = 0x39,
  F1 = 0x3A,
  F2 = 0x3B,
  F3 = 0x3C,
  F4 = 0x3D,
  F5 = 0x3E,
  F6 = 0x3F,
  F7 = 0x40,
  F8 = 0x41,
  F9 = 0x42,
  F10 = 0x43,
  F11 = 0x44,
  F12 = 0x45,
  PrintScreen = 0x46,
  ScrollLock = 0x47,
  Pause = 0x48,
  Insert = 0x49,
  Home = 0x4A,
  PageUp = 0x4B,
  Delete = 0x4C,
  End = 0x4D,
  PageDown = 0x4E,
  Right = 0x4F,
  Left = 0x50,
  Down = 0x51,
  Up = 0x52,
  NumLock = 0x53,
  KeypadDivide = 0x54,
  KeypadMultiply = 0x55,
  KeypadMinus = 0x56,
  KeypadPlus = 0x57,
  KeypadEnter = 0x58,
  Keypad1 = 0x59,
  Keypad2 = 0x5A,
  Keypad3 = 0x5B,
  Keypad4 = 0x5C,
  Keypad5 = 0x5D,
  Keypad6 = 0x5E,
  Keypad7 = 0x5F,
  Keypad8 = 0x60,
  Keypad9 = 0x61,
  Keypad0 = 0x62,
  KeypadPoint = 0x63,
  NonUsBackslash = 0x64,  // the ISO keyboard's extra key beside left Shift
  KeypadEqual = 0x67,
  KeypadComma = 0x85,
};

struct KeyRow {
  HidUsage usage;
  std::string_view browserCode;  // KeyboardEvent.code; empty where the browser reports the place by another row
  MakeCode make;
  bool keypad;            // a key of the numeric keypad
  char normal;            // the US layout's character (digits and the point on the keypad); 0 for none
  char shifted;           // the same with Shift
  std::uint8_t ctrl;      // the control code Ctrl with the key queues; 0 for none
  std::string_view name;  // its name in scripts, for keys not named by a character; empty for none
};

// Every row, in the order of the usages.
std::span<const KeyRow> keyTable();

// The row of a usage, of a KeyboardEvent.code, or of a make code (keypad or
// not; the first of rows that share it): nullptr for places the PC keyboard
// does not have.
const KeyRow* keyRowForUsage(std::uint32_t usage);
const KeyRow* keyRowForBrowserCode(std::string_view browserCode);
const KeyRow* keyRowForMakeCode(std::uint8_t makeCode, bool keypad);

}  // namespace attractor::machine
