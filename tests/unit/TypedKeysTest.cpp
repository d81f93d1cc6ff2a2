// Key presses paired with the text the layout typed, as a host that sends
// them apart (a key event, then a text event) reports them: dead keys,
// their combinations, and presses that bring no text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/keyboard/TypedKeys.h"
#include "machine/keyboard/Utf8.h"

namespace attractor::machine {
namespace {

using Kind = LayoutCharacter::Kind;

// The three flags are Shift, Ctrl and Alt, in that order.
constexpr Modifiers kNone{};
constexpr Modifiers kShift{true, false, false};
constexpr Modifiers kCtrl{false, true, false};

// A German keyboard's keys by their places: the layout's symbol on each.
HostKeyEvent key(MakeCode place, char32_t symbol, Modifiers mods = kNone) {
  // The symbol is what the layout puts on the key, 0 if it has none. The place alone decides the
  // scan code, whatever the layout types there.
  return HostKeyEvent{code(place), false, mods, true, false, 0, symbol};
}
// Has no modifiers, even in the AltGr case below: there the '@' comes only from the layout
// argument of the press.
const HostKeyEvent kQ = key(MakeCode::Q, 'q');
const HostKeyEvent kAcute = key(MakeCode::Equal, 0);           // dead acute, at the US "=" place
const HostKeyEvent kCircumflex = key(MakeCode::Backquote, 0);  // dead circumflex, at the US "`" place
const HostKeyEvent kThreeShifted = key(MakeCode::Digit3, '3', kShift);
const HostKeyEvent kF2 = key(MakeCode::F2, 0);
const LayoutCharacter kDead{Kind::dead, 0};
// Stands for a system that cannot say what the layout gives, so the pairing has to manage with the
// event's own symbol.
const LayoutCharacter kUnknown{};

LayoutCharacter gives(char32_t c) {
  return {Kind::character, c};
}

// One event of the host, or the end of a moment's events.
struct Step {
  // The kind decides which other fields count: press reads event and layout, text reads utf8, and
  // settle reads none of them.
  enum class What : std::uint8_t { press, text, settle } what;
  HostKeyEvent event{};
  LayoutCharacter layout{};
  std::string utf8{};
};
Step press(const HostKeyEvent& event, LayoutCharacter layout) {
  return {Step::What::press, event, layout, {}};
}
Step text(std::string utf8) {
  return {Step::What::text, {}, {}, std::move(utf8)};
}
const Step kSettle{Step::What::settle, {}, {}, {}};

// What the BIOS queued: code and scan code of each press that queued.
struct Queued {
  std::uint8_t charCode;
  std::uint8_t scanCode;
  // Lets the tests compare whole vectors of queued keys, order included.
  bool operator==(const Queued&) const = default;
};

// Plays the steps into a fresh TypedKeys and returns what reached the queue. No settle is added at
// the end, so a case without one shows what is delivered before its moment ends.
std::vector<Queued> run(const std::vector<Step>& steps, std::size_t* delivered = nullptr) {
  std::vector<Queued> queued;
  std::size_t count = 0;
  // The callback may run during any of the three calls below, as a waiting press is handed on by a
  // later event. It writes to queued and count, which are declared first and so outlive keys.
  TypedKeys keys([&](const HostKeyEvent& event) {
    ++count;
    const KeyPress p = pcKeyPressFor(event);
    // A dead key's press is delivered but queues nothing, so it shows only in the count.
    if (p.queues) {
      queued.push_back({p.charCode, p.scanCode});
    }
  });
  for (const Step& s : steps) {
    switch (s.what) {
      case Step::What::press:
        // mayType decides from the event alone whether this press waits for its text or goes at
        // once.
        keys.keyDown(s.event, mayType(s.event), s.layout);
        break;
      case Step::What::text:
        keys.text(s.utf8);
        break;
      case Step::What::settle:
        keys.settle();
        break;
    }
  }
  if (delivered != nullptr) {
    *delivered = count;
  }
  return queued;
}

TEST(TypedKeys, EachPressCarriesWhatTheLayoutTyped) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<Queued> queued;
    // Can exceed the queued keys. Circumflex then Q delivers 3 presses: the dead key itself, then
    // '^' and 'q', and only the last two queue.
    std::size_t presses;  // delivered, queuing or not
  };
  const std::uint8_t q = code(MakeCode::Q);
  const std::uint8_t hat = code(MakeCode::Backquote);
  // Expected characters are code page 437 bytes, not Unicode: the text C3 A2 is U+00E2, which is
  // 0x83 there, and the section sign is 0x15. Ctrl+Q gives 17 because Q is the 17th letter. Late
  // text counts only if the settled press typed nothing: "^" after a dead circumflex adds a second
  // press at the same place, while "q" after a typed 'q' is dropped.
  const std::vector<Case> cases{
      {"a key and its text", {press(kQ, gives('q')), text("q"), kSettle}, {{'q', q}}, 1},
      {"a key whose text does not come takes the layout's character", {press(kQ, gives('@')), kSettle}, {{'@', q}}, 1},
      {"without the system's view, the key's own symbol",
       {press(key(MakeCode::Q, 'q', kShift), kUnknown), kSettle},
       {{'Q', q}},
       1},
      {"acute, then AltGr+Q with no text: '@', never the US 'q'",
       {press(kAcute, kDead), kSettle, press(kQ, gives('@')), kSettle},
       {{'@', q}},
       2},
      {"circumflex, then Q typing both: '^' and 'q', both at Q's place",
       {press(kCircumflex, kDead), kSettle, press(kQ, gives('q')), text("^q"), kSettle},
       {{'^', q}, {'q', q}},
       3},
      {"circumflex twice, one '^'",
       {press(kCircumflex, kDead), kSettle, press(kCircumflex, kDead), text("^"), kSettle},
       {{'^', hat}},
       2},
      {"circumflex twice, '^^'",
       {press(kCircumflex, kDead), kSettle, press(kCircumflex, kDead), text("^^"), kSettle},
       {{'^', hat}, {'^', hat}},
       3},
      {"a combination that comes after the moment of its key",
       {press(kCircumflex, kDead), kSettle, text("^")},
       {{'^', hat}},
       2},
      {"the same where the system cannot tell a dead key: it has no symbol",
       {press(kCircumflex, kUnknown), kSettle, text("^")},
       {{'^', hat}},
       2},
      {"circumflex, then A: the combined letter",
       {press(kCircumflex, kDead), kSettle, press(key(MakeCode::A, 'a'), gives('a')), text("\xC3\xA2"), kSettle},
       {{0x83, code(MakeCode::A)}},
       2},
      {"Shift+3 types the section sign, a control code's glyph",
       {press(kThreeShifted, gives(U'§')), text("\xC2\xA7"), kSettle},
       {{0x15, code(MakeCode::Digit3)}},
       1},
      {"text after a press already typed is not typed again",
       {press(kQ, gives('q')), kSettle, text("q")},
       {{'q', q}},
       1},
      {"text with no press of its own is not typed", {text("x")}, {}, 0},
      {"broken text is not typed", {press(kQ, gives('q')), text("\xC3"), kSettle}, {{'q', q}}, 1},
      {"a key without a character goes at once, after the one still waiting",
       {press(kQ, gives('q')), press(kF2, kUnknown)},
       {{'q', q}, {0, code(MakeCode::F2)}},
       2},
      {"Ctrl with a letter goes at once, as its control code",
       {press(key(MakeCode::Q, 'q', kCtrl), kUnknown)},
       {{17, q}},
       1},
  };
  for (const Case& c : cases) {
    // Starts anew for each case and is filled by run through the pointer.
    std::size_t presses = 0;
    EXPECT_EQ(run(c.steps, &presses), c.queued) << c.what;
    EXPECT_EQ(presses, c.presses) << c.what;
  }
}

TEST(TypedKeys, WhichPressesWaitForTheirText) {
  struct Case {
    const char* what;
    HostKeyEvent event;
    bool waits;
  };
  // Ctrl and Alt keep even a letter from waiting. The dead circumflex waits without a symbol
  // because its place holds a character on a US keyboard; the ISO key has no such place, so its
  // symbol decides.
  for (const Case& c : {
           Case{"a letter", kQ, true},
           Case{"a dead key at a US character's place", kCircumflex, true},
           Case{"the ISO key with the layout's symbol", key(MakeCode::IsoBackslash, '<'), true},
           Case{"the ISO key without one", key(MakeCode::IsoBackslash, 0), false},
           Case{"Ctrl with a letter", key(MakeCode::Q, 'q', kCtrl), false},
           Case{"Alt with a letter", key(MakeCode::Q, 'q', Modifiers{false, false, true}), false},
           Case{"a function key", kF2, false},
           Case{"the keypad", HostKeyEvent{code(MakeCode::Keypad1), true, kNone, true, false, 0, 0}, false},
       }) {
    EXPECT_EQ(mayType(c.event), c.waits) << c.what;
  }
}

TEST(Utf8, TheFirstCharacterOfATypedText) {
  EXPECT_EQ(firstUtf8Character("+").character, U'+');
  // C3 gives the bits 3 and A4 the bits 0x24: 3 * 64 + 0x24 = 0xE4.
  EXPECT_EQ(firstUtf8Character("\xC3\xA4").character, U'ä');
  // Three bytes make one character, 0x20AC, and the "!" after it is ignored.
  EXPECT_EQ(firstUtf8Character("\xE2\x82\xAC!").character, U'€');
  // Four bytes give a value above 0xFFFF, so the result must hold more than 16 bits.
  EXPECT_EQ(firstUtf8Character("\xF0\x9F\x98\x80").character, U'\U0001F600');
  // Zero is the answer for no character, be the text empty or malformed.
  EXPECT_EQ(firstUtf8Character("").character, 0U);
  EXPECT_EQ(firstUtf8Character("\xC3").character, 0U);   // cut short
  // A continuation byte has 10 as its top bits; "(" is 0x28 and has 00.
  EXPECT_EQ(firstUtf8Character("\xC3(").character, 0U);  // not a continuation
  // The valid "x" behind the bad byte is not taken instead: decoding does not skip ahead.
  EXPECT_EQ(firstUtf8Character("\x80x").character, 0U);  // a stray continuation
}

}  // namespace
}  // namespace attractor::machine
