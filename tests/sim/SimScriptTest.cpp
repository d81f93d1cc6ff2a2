// Parsing of the simulator's scripts.
#include <gtest/gtest.h>

#include <sstream>

#include "machine/session/SessionFormat.h"
#include "programs/sim/SimScript.h"

namespace attractor::testing {
namespace {

using sim::DumpKind;
using sim::parseScript;
using sim::ScriptError;
using sim::ScriptKey;
using sim::ScriptLine;

// Runs a script through parseScript and unwraps the result, so the tests can go straight to the
// lines it holds. A script that should have parsed but did not is recorded as a failure with its
// line and message, and the caller gets an empty vector. ADD_FAILURE does not stop the test, so
// callers check the size before they index.
std::vector<ScriptLine> parsed(const std::string& text) {
  std::istringstream in(text);
  auto result = parseScript(in);
  if (auto* error = std::get_if<ScriptError>(&result)) {
    ADD_FAILURE() << "line " << error->lineNumber << ": " << error->message;
    return {};
  }
  return std::get<std::vector<ScriptLine>>(result);
}

TEST(SimScript, LinesActAtTheVirtualTimeTheWaitsAddUpTo) {
  // Comments, blank lines and waits give no ScriptLine of their own, yet they count in the
  // numbering: six lines of text leave two entries, and the key line is number 4. Waits accumulate
  // instead of replacing each other, so the dump falls at 0.5 + 1.25 = 1.75 s.
  const auto lines = parsed("# a comment\n\nwait 0.5\nkey 1 x\nwait 1.25\ntext out.txt\n");
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[0].atNanos, 500'000'000);
  EXPECT_EQ(lines[0].lineNumber, 4);
  const auto& keys = std::get<std::vector<ScriptKey>>(lines[0].action);
  ASSERT_EQ(keys.size(), 2U);
  EXPECT_EQ(keys[0].makeCode, 2);
  EXPECT_EQ(keys[1].makeCode, 45);
  EXPECT_EQ(lines[1].atNanos, 1'750'000'000);
}

TEST(SimScript, KeyNamesAndTypedText) {
  struct Case {
    std::string line;
    std::vector<std::pair<std::uint8_t, bool>> expected;  // make code, shift
  };
  // A capital or a shifted sign has the make code of its key plus the shift flag: S and s are both
  // 31, and # is 4 with shift. In typed text a backslash followed by n means Enter (28), and a
  // blank is itself typed as Space (57), where after "key" it only separates names.
  const Case cases[] = {
      {"key Esc Enter Backspace Tab Space", {{1, false}, {28, false}, {14, false}, {15, false}, {57, false}}},
      {"key Left Right Up Down Home End Insert Delete",
       {{75, false}, {77, false}, {72, false}, {80, false}, {71, false}, {79, false}, {82, false}, {83, false}}},
      {"key F1 F10 F11 F12", {{59, false}, {68, false}, {87, false}, {88, false}}},
      {"key S s #", {{31, true}, {31, false}, {4, true}}},
      {"type -2.5e1\\n", {{12, false}, {3, false}, {52, false}, {6, false}, {18, false}, {2, false}, {28, false}}},
      {"type a b", {{30, false}, {57, false}, {48, false}}},
  };
  for (const Case& c : cases) {
    const auto lines = parsed(c.line + "\n");
    ASSERT_EQ(lines.size(), 1U) << c.line;
    const auto& keys = std::get<std::vector<ScriptKey>>(lines[0].action);
    // Fatal, because the loop below indexes the expected keys by the parsed count.
    ASSERT_EQ(keys.size(), c.expected.size()) << c.line;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(keys[i].makeCode, c.expected[i].first) << c.line << " #" << i;
      EXPECT_EQ(keys[i].modifiers.shift, c.expected[i].second) << c.line << " #" << i;
    }
  }
  // The keypad's keys and the locks.
  const auto pad = parsed("key KP0 KP9 KP. KP- KP+ KP* KP/ KPEnter NumLock CapsLock Delete\n");
  // Keypad keys share make codes with other keys, so the keypad flag alone tells them apart: KP.
  // and Delete are both 83, and KPEnter has the 28 of Enter.
  const auto& padKeys = std::get<std::vector<ScriptKey>>(pad[0].action);
  const std::pair<std::uint8_t, bool> padExpected[] = {{82, true},  {73, true},  {83, true}, {74, true},
                                                       {78, true},  {55, true},  {53, true}, {28, true},
                                                       {69, false}, {58, false}, {83, false}};
  ASSERT_EQ(padKeys.size(), std::size(padExpected));
  for (std::size_t i = 0; i < padKeys.size(); ++i) {
    EXPECT_EQ(padKeys[i].makeCode, padExpected[i].first) << i;
    EXPECT_EQ(padKeys[i].keypad, padExpected[i].second) << i;
  }
  const auto breakLine = parsed("key Ctrl+Break\n");
  const auto& key = std::get<std::vector<ScriptKey>>(breakLine[0].action)[0];
  EXPECT_EQ(key.makeCode, 70);
  EXPECT_TRUE(key.modifiers.ctrl);
  // Pause, the same key without Ctrl.
  const auto pauseLine = parsed("key Pause\n");
  const auto& pause = std::get<std::vector<ScriptKey>>(pauseLine[0].action)[0];
  EXPECT_EQ(pause.makeCode, machine::code(machine::MakeCode::Pause));
  EXPECT_FALSE(pause.modifiers.ctrl);
}

TEST(SimScript, BlanksAndTabsAfterADumpWordSeparateItFromTheName) {
  // Only the run of blanks between word and name is dropped: "a b.txt" keeps its inner blank.
  // Blanks before the word and a carriage return at the line's end do not reach the name either.
  const std::pair<const char*, const char*> cases[] = {
      {"shot x.png\n", "x.png"},           {"shot  x.png\n", "x.png"},         {"text\tt.txt\n", "t.txt"},
      {"attrs \t \ta b.txt\n", "a b.txt"}, {"  pixels\t\tp.pgm\r\n", "p.pgm"},
  };
  for (const auto& [line, name] : cases) {
    const auto lines = parsed(line);
    ASSERT_EQ(lines.size(), 1U) << line;
    const auto& dump = std::get<std::pair<DumpKind, std::string>>(lines[0].action);
    EXPECT_EQ(dump.second, name) << line;
  }
  const auto keys = parsed("key\tF1\tEsc\n");
  ASSERT_EQ(keys.size(), 1U);
  EXPECT_EQ(std::get<std::vector<ScriptKey>>(keys[0].action).size(), 2U);
}

TEST(SimScript, BadLinesAreNamed) {
  // The number is that of the offending line, not of the script's start: "wait soon" is reported
  // as 2 after a good first line. A word that lacks its argument is an error too, as with "key",
  // "text" and "type ".
  const std::pair<std::string, int> cases[] = {
      {"wait 1\nwait soon\n", 2},
      {"wait -1\n", 1},
      {"key\n", 1},
      {"key F13\n", 1},
      {"key Ctrl+Q\n", 1},
      {"text\n", 1},
      {"jump 3\n", 1},
      {"type \n", 1},
      {"type caf\xe2\x82\xac\n", 1},  // the euro sign, which the code page lacks
      {"type \xff\n", 1},             // no UTF-8
  };
  for (const auto& [text, line] : cases) {
    std::istringstream in(text);
    auto result = parseScript(in);
    // Must be fatal: std::get below throws when the variant holds parsed lines instead.
    ASSERT_TRUE(std::holds_alternative<ScriptError>(result)) << text;
    EXPECT_EQ(std::get<ScriptError>(result).lineNumber, line) << text;
    EXPECT_FALSE(std::get<ScriptError>(result).message.empty());
  }
}

// A kept session's moments are written as whole seconds with up to nine
// decimals and must read back to the nanosecond, up to the longest session.
TEST(SimScript, SecondsAsKeptSessionsWriteThemReadBackExactly) {
  // From a single nanosecond, through both sides of a whole second, to 10^15 ns, which is the
  // 1000000 seconds that waits may add up to.
  const std::int64_t moments[] = {1,
                                  999'999'999,
                                  1'000'000'001,
                                  86'399'999'999'999,
                                  123'456'789'012'345,
                                  999'999'999'999'999,
                                  1'000'000'000'000'000};
  for (const std::int64_t nanos : moments) {
    const std::string text = machine::secondsText(nanos);
    // A wait alone yields no entry, so a dump line follows to carry the time it reached.
    const auto lines = parsed("wait " + text + "\ntext out.txt\n");
    ASSERT_EQ(lines.size(), 1U) << text;
    EXPECT_EQ(lines[0].atNanos, nanos) << text;
  }
  // The other forms of the same number, as everywhere.
  EXPECT_EQ(parsed("wait 1e-9\ntext out.txt\n").at(0).atNanos, 1);
  // at(0) throws if the parse failed and left the vector empty, which ends the test instead of
  // reading past the end.
  EXPECT_EQ(parsed("wait .000000001\ntext out.txt\n").at(0).atNanos, 1);
}

}  // namespace
}  // namespace attractor::testing

namespace attractor::testing {
namespace {

// Gives "line: message" for a refused script and an empty string for an accepted one, so one
// comparison checks outcome, line and wording. The two cannot be confused, since an error's text
// has at least its number and colon.
std::string errorOf(const std::string& text) {
  std::istringstream in(text);
  auto result = sim::parseScript(in);
  if (!std::holds_alternative<sim::ScriptError>(result)) {
    return "";
  }
  const auto& error = std::get<sim::ScriptError>(result);
  return std::to_string(error.lineNumber) + ": " + error.message;
}

TEST(SimScript, WaitsTakeTheSettingsFormAndTheirSumIsBounded) {
  const std::pair<std::string, std::string> cases[] = {
      {"wait 1000000\n", ""},
      {"wait 1e6\nwait 0\n", ""},
      {"wait .5\nwait 2.5e-1\n", ""},
      {"wait 1000000.001\n", "1: wait needs a number of seconds from 0 to 1000000, not '1000000.001'"},
      {"wait 1e300\n", "1: wait needs a number of seconds from 0 to 1000000, not '1e300'"},
      {"wait 0x10\n", "1: wait needs a number of seconds from 0 to 1000000, not '0x10'"},
      // Blanks and tabs after the word separate it from its number; a
      // blank inside the number is refused.
      {"wait \t 5\n", ""},
      {"wait 5 5\n", "1: wait needs a number of seconds from 0 to 1000000, not '5 5'"},
      {"wait inf\n", "1: wait needs a number of seconds from 0 to 1000000, not 'inf'"},
      {"wait 600000\nwait 400000\nwait 0.000000001\n", "3: the waits add up to more than 1000000 seconds"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(errorOf(text), expected) << text;
  }
  // 9,300 of the longest waits would once have wrapped round.
  std::string many;
  for (int i = 0; i < 9300; ++i) {
    many += "wait 1000000\n";
  }
  EXPECT_EQ(errorOf(many), "2: the waits add up to more than 1000000 seconds");
}

// Characters of the code page that no US key types go by their codes, as
// Alt with the keypad's digits types them; the rest by their keys.
TEST(SimScript, TypedCharactersOfTheCodePageGoByTheirCodes) {
  // A hex escape swallows every hex digit after it, so the character that follows one here must
  // not be such a digit; the "!" is not.
  const auto lines = parsed("type a\xc2\xa7\xc2\xb6\xc3\xa9\xe2\x98\xba\xe2\x8c\x82!\n");  // a§¶é☺⌂!
  ASSERT_EQ(lines.size(), 1U);
  const auto& keys = std::get<std::vector<ScriptKey>>(lines[0].action);
  // Zero marks a character typed by its key, here the a and the "!". For the others each UTF-8
  // sequence becomes one code: the two bytes of é give 0x82.
  const std::uint8_t expected[] = {0, 0x15, 0x14, 0x82, 0x01, 0x7F, 0};
  ASSERT_EQ(keys.size(), std::size(expected));
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].composedCode, expected[i]) << i;
  }
  EXPECT_EQ(keys[0].makeCode, 30);  // a
  EXPECT_EQ(keys[6].makeCode, 2);   // Shift+1
  // The message quotes the whole three-byte character, not just the first byte that failed.
  EXPECT_EQ(errorOf("type \xe2\x82\xac\n"), "1: the character '\xe2\x82\xac' is not in the code page");
}

}  // namespace
}  // namespace attractor::testing
