#include "machine/PcKeyboard.h"

#include <array>

namespace attractor::machine {

namespace {

// One row per key of the main block that types a character.
struct CharacterKey {
  std::uint8_t makeCode;
  char normal;
  char shifted;
  std::uint8_t ctrl;  // 0: Ctrl with this key queues nothing
};

constexpr std::array<CharacterKey, 48> kCharacterKeys = {{
    {2, '1', '!', 0},   {3, '2', '@', 0},    {4, '3', '#', 0},   {5, '4', '$', 0},   {6, '5', '%', 0},
    {7, '6', '^', 30},  {8, '7', '&', 0},    {9, '8', '*', 0},   {10, '9', '(', 0},  {11, '0', ')', 0},
    {12, '-', '_', 31}, {13, '=', '+', 0},   {16, 'q', 'Q', 17}, {17, 'w', 'W', 23}, {18, 'e', 'E', 5},
    {19, 'r', 'R', 18}, {20, 't', 'T', 20},  {21, 'y', 'Y', 25}, {22, 'u', 'U', 21}, {23, 'i', 'I', 9},
    {24, 'o', 'O', 15}, {25, 'p', 'P', 16},  {26, '[', '{', 27}, {27, ']', '}', 29}, {30, 'a', 'A', 1},
    {31, 's', 'S', 19}, {32, 'd', 'D', 4},   {33, 'f', 'F', 6},  {34, 'g', 'G', 7},  {35, 'h', 'H', 8},
    {36, 'j', 'J', 10}, {37, 'k', 'K', 11},  {38, 'l', 'L', 12}, {39, ';', ':', 0},  {40, '\'', '"', 0},
    {41, '`', '~', 0},  {43, '\\', '|', 28}, {44, 'z', 'Z', 26}, {45, 'x', 'X', 24}, {46, 'c', 'C', 3},
    {47, 'v', 'V', 22}, {48, 'b', 'B', 2},   {49, 'n', 'N', 14}, {50, 'm', 'M', 13}, {51, ',', '<', 0},
    {52, '.', '>', 0},  {53, '/', '?', 0},   {57, ' ', ' ', 32},
}};

struct NamedKey {
  std::string_view name;
  std::uint8_t makeCode;
};

constexpr std::array<NamedKey, 27> kNamedKeys = {{
    {"Esc", 1},     {"Backspace", 14}, {"Tab", 15},   {"Enter", 28}, {"Space", 57}, {"Home", 71},     {"Up", 72},
    {"PageUp", 73}, {"Left", 75},      {"Right", 77}, {"End", 79},   {"Down", 80},  {"PageDown", 81}, {"Insert", 82},
    {"Delete", 83}, {"F1", 59},        {"F2", 60},    {"F3", 61},    {"F4", 62},    {"F5", 63},       {"F6", 64},
    {"F7", 65},     {"F8", 66},        {"F9", 67},    {"F10", 68},   {"F11", 87},   {"F12", 88},
}};

const CharacterKey* findCharacterKey(std::uint8_t makeCode) {
  for (const auto& key : kCharacterKeys) {
    if (key.makeCode == makeCode) {
      return &key;
    }
  }
  return nullptr;
}

KeyPress queued(KeyPress press, std::uint8_t charCode, std::uint8_t scanCode) {
  press.charCode = charCode;
  press.scanCode = scanCode;
  press.queues = true;
  return press;
}

}  // namespace

KeyPress pcKeyPress(std::uint8_t makeCode, Modifiers modifiers) {
  KeyPress press{makeCode, modifiers, 0, 0, false};
  const bool shift = modifiers.shift;
  const bool ctrl = modifiers.ctrl;
  const bool alt = modifiers.alt;

  if (makeCode >= 59 && makeCode <= 68) {  // F1..F10
    const int offset = alt ? 45 : ctrl ? 35 : shift ? 25 : 0;
    return queued(press, 0, static_cast<std::uint8_t>(makeCode + offset));
  }
  if (makeCode == 87 || makeCode == 88) {  // F11, F12
    const int base = makeCode == 87 ? 133 : 134;
    const int offset = alt ? 6 : ctrl ? 4 : shift ? 2 : 0;
    return queued(press, 0, static_cast<std::uint8_t>(base + offset));
  }
  switch (makeCode) {
    case 1:  // Escape
      return queued(press, 27, makeCode);
    case 14:  // Backspace
      return queued(press, ctrl ? 127 : 8, makeCode);
    case 15:  // Tab
      return shift ? queued(press, 0, 15) : queued(press, 9, makeCode);
    case 28:  // Enter
      return queued(press, ctrl ? 10 : 13, makeCode);
    case 71:
    case 72:
    case 73:
    case 75:
    case 77:
    case 79:
    case 80:
    case 81:
    case 82:
    case 83:
      // Cursor and editing keys: the keypad's codes, no character.
      return queued(press, 0, makeCode);
    default:
      break;
  }
  const CharacterKey* key = findCharacterKey(makeCode);
  if (key == nullptr) {
    return press;  // modifiers, locks and keys this layout leaves out
  }
  if (alt) {
    if (makeCode >= 2 && makeCode <= 13) {  // Alt with the top row
      return queued(press, 0, static_cast<std::uint8_t>(makeCode + 118));
    }
    return queued(press, 0, makeCode);
  }
  if (ctrl) {
    if (makeCode == 3) {  // Ctrl+2 is the NUL character
      return queued(press, 0, 3);
    }
    return key->ctrl == 0 ? press : queued(press, key->ctrl, makeCode);
  }
  return queued(press, static_cast<std::uint8_t>(shift ? key->shifted : key->normal), makeCode);
}

std::optional<std::uint8_t> makeCodeForName(std::string_view name) {
  for (const auto& key : kNamedKeys) {
    if (key.name == name) {
      return key.makeCode;
    }
  }
  return std::nullopt;
}

std::optional<TypedKey> keyForCharacter(char c) {
  for (const auto& key : kCharacterKeys) {
    if (key.normal == c) {
      return TypedKey{key.makeCode, false};
    }
    if (key.shifted == c) {
      return TypedKey{key.makeCode, true};
    }
  }
  return std::nullopt;
}

}  // namespace attractor::machine
