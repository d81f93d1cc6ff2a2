/*
 * Holds one constant table tying each key's USB usage to its browser code, make code, US
 * characters and script name, and answers lookups on it. The three lookup functions each hand a
 * predicate to firstRow, which scans from the top and returns the first match or nullptr. A
 * compile-time check keeps the rows in strictly ascending usage order, and that order decides
 * which row wins when several share a make code. Nothing changes at run time, so no call has to
 * come before another.
 */
#include "machine/keyboard/KeyTable.h"

#include <array>
#include <cstddef>

namespace attractor::machine {

namespace {

// usage, KeyboardEvent.code, make code, keypad, US characters (normal,
// shifted), the control code with Ctrl, the name in scripts.
constexpr std::array kRows = std::to_array<KeyRow>({
    {HidUsage::A, "KeyA", MakeCode::A, false, 'a', 'A', 1, ""},
    {HidUsage::B, "KeyB", MakeCode::B, false, 'b', 'B', 2, ""},
    {HidUsage::C, "KeyC", MakeCode::C, false, 'c', 'C', 3, ""},
    {HidUsage::D, "KeyD", MakeCode::D, false, 'd', 'D', 4, ""},
    {HidUsage::E, "KeyE", MakeCode::E, false, 'e', 'E', 5, ""},
    {HidUsage::F, "KeyF", MakeCode::F, false, 'f', 'F', 6, ""},
    {HidUsage::G, "KeyG", MakeCode::G, false, 'g', 'G', 7, ""},
    {HidUsage::H, "KeyH", MakeCode::H, false, 'h', 'H', 8, ""},
    {HidUsage::I, "KeyI", MakeCode::I, false, 'i', 'I', 9, ""},
    {HidUsage::J, "KeyJ", MakeCode::J, false, 'j', 'J', 10, ""},
    {HidUsage::K, "KeyK", MakeCode::K, false, 'k', 'K', 11, ""},
    {HidUsage::L, "KeyL", MakeCode::L, false, 'l', 'L', 12, ""},
    {HidUsage::M, "KeyM", MakeCode::M, false, 'm', 'M', 13, ""},
    {HidUsage::N, "KeyN", MakeCode::N, false, 'n', 'N', 14, ""},
    {HidUsage::O, "KeyO", MakeCode::O, false, 'o', 'O', 15, ""},
    {HidUsage::P, "KeyP", MakeCode::P, false, 'p', 'P', 16, ""},
    {HidUsage::Q, "KeyQ", MakeCode::Q, false, 'q', 'Q', 17, ""},
    {HidUsage::R, "KeyR", MakeCode::R, false, 'r', 'R', 18, ""},
    {HidUsage::S, "KeyS", MakeCode::S, false, 's', 'S', 19, ""},
    {HidUsage::T, "KeyT", MakeCode::T, false, 't', 'T', 20, ""},
    {HidUsage::U, "KeyU", MakeCode::U, false, 'u', 'U', 21, ""},
    {HidUsage::V, "KeyV", MakeCode::V, false, 'v', 'V', 22, ""},
    {HidUsage::W, "KeyW", MakeCode::W, false, 'w', 'W', 23, ""},
    {HidUsage::X, "KeyX", MakeCode::X, false, 'x', 'X', 24, ""},
    {HidUsage::Y, "KeyY", MakeCode::Y, false, 'y', 'Y', 25, ""},
    {HidUsage::Z, "KeyZ", MakeCode::Z, false, 'z', 'Z', 26, ""},
    {HidUsage::Digit1, "Digit1", MakeCode::Digit1, false, '1', '!', 0, ""},
    {HidUsage::Digit2, "Digit2", MakeCode::Digit2, false, '2', '@', 0, ""},
    {HidUsage::Digit3, "Digit3", MakeCode::Digit3, false, '3', '#', 0, ""},
    {HidUsage::Digit4, "Digit4", MakeCode::Digit4, false, '4', '$', 0, ""},
    {HidUsage::Digit5, "Digit5", MakeCode::Digit5, false, '5', '%', 0, ""},
    {HidUsage::Digit6, "Digit6", MakeCode::Digit6, false, '6', '^', 30, ""},
    {HidUsage::Digit7, "Digit7", MakeCode::Digit7, false, '7', '&', 0, ""},
    {HidUsage::Digit8, "Digit8", MakeCode::Digit8, false, '8', '*', 0, ""},
    {HidUsage::Digit9, "Digit9", MakeCode::Digit9, false, '9', '(', 0, ""},
    {HidUsage::Digit0, "Digit0", MakeCode::Digit0, false, '0', ')', 0, ""},
    {HidUsage::Enter, "Enter", MakeCode::Enter, false, 0, 0, 0, "Enter"},
    {HidUsage::Escape, "Escape", MakeCode::Escape, false, 0, 0, 0, "Esc"},
    {HidUsage::Backspace, "Backspace", MakeCode::Backspace, false, 0, 0, 0, "Backspace"},
    {HidUsage::Tab, "Tab", MakeCode::Tab, false, 0, 0, 0, "Tab"},
    {HidUsage::Space, "Space", MakeCode::Space, false, ' ', ' ', 32, "Space"},
    {HidUsage::Minus, "Minus", MakeCode::Minus, false, '-', '_', 31, ""},
    {HidUsage::Equal, "Equal", MakeCode::Equal, false, '=', '+', 0, ""},
    {HidUsage::BracketLeft, "BracketLeft", MakeCode::BracketLeft, false, '[', '{', 27, ""},
    {HidUsage::BracketRight, "BracketRight", MakeCode::BracketRight, false, ']', '}', 29, ""},
    {HidUsage::Backslash, "Backslash", MakeCode::Backslash, false, '\\', '|', 28, ""},
    {HidUsage::NonUsHash, "", MakeCode::Backslash, false, 0, 0, 0, ""},
    {HidUsage::Semicolon, "Semicolon", MakeCode::Semicolon, false, ';', ':', 0, ""},
    {HidUsage::Quote, "Quote", MakeCode::Quote, false, '\'', '"', 0, ""},
    {HidUsage::Backquote, "Backquote", MakeCode::Backquote, false, '`', '~', 0, ""},
    {HidUsage::Comma, "Comma", MakeCode::Comma, false, ',', '<', 0, ""},
    {HidUsage::Period, "Period", MakeCode::Period, false, '.', '>', 0, ""},
    {HidUsage::Slash, "Slash", MakeCode::Slash, false, '/', '?', 0, ""},
    {HidUsage::CapsLock, "CapsLock", MakeCode::CapsLock, false, 0, 0, 0, "CapsLock"},
    {HidUsage::F1, "F1", MakeCode::F1, false, 0, 0, 0, "F1"},
    {HidUsage::F2, "F2", MakeCode::F2, false, 0, 0, 0, "F2"},
    {HidUsage::F3, "F3", MakeCode::F3, false, 0, 0, 0, "F3"},
    {HidUsage::F4, "F4", MakeCode::F4, false, 0, 0, 0, "F4"},
    {HidUsage::F5, "F5", MakeCode::F5, false, 0, 0, 0, "F5"},
    {HidUsage::F6, "F6", MakeCode::F6, false, 0, 0, 0, "F6"},
    {HidUsage::F7, "F7", MakeCode::F7, false, 0, 0, 0, "F7"},
    {HidUsage::F8, "F8", MakeCode::F8, false, 0, 0, 0, "F8"},
    {HidUsage::F9, "F9", MakeCode::F9, false, 0, 0, 0, "F9"},
    {HidUsage::F10, "F10", MakeCode::F10, false, 0, 0, 0, "F10"},
    {HidUsage::F11, "F11", MakeCode::F11, false, 0, 0, 0, "F11"},
    {HidUsage::F12, "F12", MakeCode::F12, false, 0, 0, 0, "F12"},
    {HidUsage::PrintScreen, "PrintScreen", MakeCode::PrintScreen, false, 0, 0, 0, ""},
    {HidUsage::ScrollLock, "ScrollLock", MakeCode::ScrollLock, false, 0, 0, 0, ""},
    {HidUsage::Pause, "Pause", MakeCode::Break, false, 0, 0, 0, "Pause"},
    {HidUsage::Insert, "Insert", MakeCode::Insert, false, 0, 0, 0, "Insert"},
    {HidUsage::Home, "Home", MakeCode::Home, false, 0, 0, 0, "Home"},
    {HidUsage::PageUp, "PageUp", MakeCode::PageUp, false, 0, 0, 0, "PageUp"},
    {HidUsage::Delete, "Delete", MakeCode::Delete, false, 0, 0, 0, "Delete"},
    {HidUsage::End, "End", MakeCode::End, false, 0, 0, 0, "End"},
    {HidUsage::PageDown, "PageDown", MakeCode::PageDown, false, 0, 0, 0, "PageDown"},
    {HidUsage::Right, "ArrowRight", MakeCode::Right, false, 0, 0, 0, "Right"},
    {HidUsage::Left, "ArrowLeft", MakeCode::Left, false, 0, 0, 0, "Left"},
    {HidUsage::Down, "ArrowDown", MakeCode::Down, false, 0, 0, 0, "Down"},
    {HidUsage::Up, "ArrowUp", MakeCode::Up, false, 0, 0, 0, "Up"},
    {HidUsage::NumLock, "NumLock", MakeCode::NumLock, false, 0, 0, 0, "NumLock"},
    {HidUsage::KeypadDivide, "NumpadDivide", MakeCode::KeypadDivide, true, '/', 0, 0, "KP/"},
    {HidUsage::KeypadMultiply, "NumpadMultiply", MakeCode::KeypadMultiply, true, '*', 0, 0, "KP*"},
    {HidUsage::KeypadMinus, "NumpadSubtract", MakeCode::KeypadMinus, true, '-', 0, 0, "KP-"},
    {HidUsage::KeypadPlus, "NumpadAdd", MakeCode::KeypadPlus, true, '+', 0, 0, "KP+"},
    {HidUsage::KeypadEnter, "NumpadEnter", MakeCode::KeypadEnter, true, 0, 0, 0, "KPEnter"},
    {HidUsage::Keypad1, "Numpad1", MakeCode::Keypad1, true, '1', 0, 0, "KP1"},
    {HidUsage::Keypad2, "Numpad2", MakeCode::Keypad2, true, '2', 0, 0, "KP2"},
    {HidUsage::Keypad3, "Numpad3", MakeCode::Keypad3, true, '3', 0, 0, "KP3"},
    {HidUsage::Keypad4, "Numpad4", MakeCode::Keypad4, true, '4', 0, 0, "KP4"},
    {HidUsage::Keypad5, "Numpad5", MakeCode::Keypad5, true, '5', 0, 0, "KP5"},
    {HidUsage::Keypad6, "Numpad6", MakeCode::Keypad6, true, '6', 0, 0, "KP6"},
    {HidUsage::Keypad7, "Numpad7", MakeCode::Keypad7, true, '7', 0, 0, "KP7"},
    {HidUsage::Keypad8, "Numpad8", MakeCode::Keypad8, true, '8', 0, 0, "KP8"},
    {HidUsage::Keypad9, "Numpad9", MakeCode::Keypad9, true, '9', 0, 0, "KP9"},
    {HidUsage::Keypad0, "Numpad0", MakeCode::Keypad0, true, '0', 0, 0, "KP0"},
    {HidUsage::KeypadPoint, "NumpadDecimal", MakeCode::KeypadPoint, true, '.', 0, 0, "KP."},
    {HidUsage::NonUsBackslash, "IntlBackslash", MakeCode::IsoBackslash, false, 0, 0, 0, ""},
    {HidUsage::KeypadEqual, "NumpadEqual", MakeCode::Equal, true, 0, 0, 0, ""},
    {HidUsage::KeypadComma, "NumpadComma", MakeCode::KeypadPoint, true, '.', 0, 0, ""},
});

// The page's standard library has no range algorithms: plain loops here.
constexpr bool inUsageOrder() {
  // Starts at 1 because each row is compared with the one before it. Gaps between usages are fine,
  // as from NonUsBackslash at 0x64 to KeypadEqual at 0x67.
  for (std::size_t i = 1; i < kRows.size(); ++i) {
    // Equal usages fail as well as descending ones, so a row entered twice stops the build. Strict
    // order between neighbours is enough to make each usage unique in the whole table.
    if (kRows[i - 1].usage >= kRows[i].usage) {
      return false;
    }
  }
  return true;
}
// The order matters to lookups by make code: Backslash (0x31) and NonUsHash (0x32) share make code
// 43, and only the first has characters. Were they swapped, findCharacterKey would meet the row
// without a character and the backslash key would type nothing from the US table.
static_assert(inUsageOrder(), "rows in the order of their usages, each usage once");

// Returns a pointer into kRows, which lives as long as the program, so callers may keep it and
// must not free it. The scan is linear and makes no use of the sorting, since browser codes and
// make codes do not follow usage order.
const KeyRow* firstRow(auto matches) {
  for (const KeyRow& row : kRows) {
    if (matches(row)) {
      return &row;
    }
  }
  return nullptr;
}

}  // namespace

// A view of the constant array, not a copy, so it stays valid for the whole run. keyForName and
// keyForCharacter walk it themselves and, like firstRow, take the first row that fits.
std::span<const KeyRow> keyTable() {
  return kRows;
}

// At most one row can match, since usages are unique. A usage without a row, such as 0x65, gives
// nullptr.
const KeyRow* keyRowForUsage(std::uint32_t usage) {
  // Widens the row's usage rather than narrowing the argument: 0x104 finds nothing, where a cut to
  // eight bits would give 0x04 and return the row of A.
  return firstRow([&](const KeyRow& r) { return static_cast<std::uint32_t>(r.usage) == usage; });
}

const KeyRow* keyRowForBrowserCode(std::string_view browserCode) {
  // Rows may leave browserCode empty, and an empty argument would compare equal to the first such
  // row, so it is turned away before the scan.
  if (browserCode.empty()) {
    return nullptr;
  }
  // The match is exact and case-sensitive: "KeyA" finds a row, "keya" does not.
  return firstRow([&](const KeyRow& r) { return r.browserCode == browserCode; });
}

// A make code alone is ambiguous, so keypad picks the side: 71 with false is Home, which has no
// character, and with true is Keypad7, which has '7'. Pause's row stores Break, so 70 gives the
// ScrollLock row that comes before it, and the 0xE1 from makeCodeOfKey matches no row. Shift, Ctrl
// and Alt have no rows either, so their codes give nullptr.
const KeyRow* keyRowForMakeCode(std::uint8_t makeCode, bool keypad) {
  return firstRow([&](const KeyRow& r) { return code(r.make) == makeCode && r.keypad == keypad; });
}

}  // namespace attractor::machine
