// What the logic waits in, as the machine hears of it through whole
// sessions: each change once, in the order the program goes through them.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "flow/Texts.h"
#include "machine/keyboard/PcKeyboard.h"
#include "tests/session/Session.h"

namespace attractor::testing {
namespace {

using namespace keys;

// The log as "state" or "state: label", one entry a change.
std::vector<std::string> states(const machine::VirtualMachine& vm) {
  std::vector<std::string> names;
  for (const auto& entry : vm.inputLog()) {
    std::string name(machine::inputStateName(entry.state));
    if (!entry.label.empty()) {
      name += ": " + entry.label;
    }
    names.push_back(name);
  }
  return names;
}

TEST(InputStates, FollowTheTitleTheMenusTheNumbersAndTheRunsPasses) {
  Session session;
  session.press(0.5, {kQ});
  session.press(1.0, {k2});
  session.press(1.5, {k0});
  double t = 2.0;
  for (const char* line : {"10\n", "28\n", "2.6\n", "10\n", "28\n", "2.7\n"}) {
    t = session.type(t, line) + 0.2;
  }
  session.press(t + 5.0, {kF1});  // some passes in
  EXPECT_EQ(session.run(), 0);
  const std::vector<std::string> logged = states(session.vm());
  // The six numbers are one state; each pass start is a change of label.
  std::vector<std::string> expected = {"busy", "title", "view-menu", "sound-menu", "number"};
  const auto passes =
      std::count_if(logged.begin(), logged.end(), [](const std::string& s) { return s.starts_with("run"); });
  EXPECT_GE(passes, 2);
  for (int pass = 1; pass <= passes; ++pass) {
    expected.push_back("run: XZ view, pass " + std::to_string(pass));
  }
  expected.insert(expected.end(), {"busy", "ended"});  // F1: the falling run, then the end
  EXPECT_EQ(logged, expected);
}

TEST(InputStates, AnEndFromAnywhereComesLast) {
  struct Press {
    double at;
    std::uint8_t key;
    machine::Modifiers mods;
  };
  struct Case {
    const char* name;
    std::vector<Press> presses;
    std::vector<std::string> expected;
  };
  const machine::Modifiers ctrl{false, true, false};
  const std::vector<Case> cases = {
      {"F1 at the title", {{3.0, kF1, {}}}, {"busy", "title", "busy", "ended"}},
      {"F1 in number entry, taken when the entry ends",
       {{0.5, kQ, {}}, {1.0, k1, {}}, {1.5, k1, {}}, {2.0, kF1, {}}, {2.5, kEnter, {}}},
       {"busy", "title", "view-menu", "sound-menu", "number", "busy", "ended"}},
      // Ctrl+Break is honoured at the next poll that finds a key: no exit path.
      {"Ctrl+Break in the view menu",
       {{0.5, kQ, {}}, {1.0, kBreak, ctrl}, {1.5, k1, {}}},
       {"busy", "title", "view-menu", "ended"}},
  };
  for (const Case& c : cases) {
    Session session;
    for (const Press& p : c.presses) {
      session.press(p.at, {p.key}, p.mods);
    }
    EXPECT_EQ(session.run(), 0) << c.name;
    EXPECT_EQ(states(session.vm()), c.expected) << c.name;
  }
}

// The keys inputStateKeys names for a state, one by one.
std::vector<std::string> keysOf(machine::InputState state) {
  std::vector<std::string> names;
  std::istringstream words{std::string(machine::inputStateKeys(state))};
  for (std::string word; words >> word;) {
    names.push_back(word);
  }
  return names;
}

// Presses a key as inputStateKeys names it: a character, or a key's name.
void pressNamed(Session& session, double at, const std::string& name) {
  if (name.size() == 1) {
    const auto key = machine::keyForCharacter(name[0]);
    ASSERT_TRUE(key) << name;
    session.press(at, {key->makeCode}, machine::Modifiers{key->shift, false, false});
  } else {
    // The key table calls Escape by its key cap.
    const auto key = machine::keyForName(name == "Escape" ? "Esc" : name);
    ASSERT_TRUE(key) << name;
    session.press(at, {key->makeCode});
  }
}

// Each key the title and the menus are said to answer leads on, and a key
// they are not said to answer leaves them waiting: the page offers exactly
// these keys for touch.
TEST(InputStates, TheKeysEachMenuNamesAreTheKeysItAnswers) {
  struct Case {
    machine::InputState state;
    std::vector<std::string> before;                        // the keys that reach it
    std::vector<std::pair<std::string, std::string>> next;  // a named key, the state it leads to
    std::vector<std::string> unanswered;
  };
  const std::vector<Case> cases = {
      {machine::InputState::title, {}, {{"any", "view-menu"}}, {}},
      {machine::InputState::viewMenu,
       {"q"},
       {{"1", "sound-menu"}, {"2", "sound-menu"}, {"3", "sound-menu"}, {"x", "busy"}},
       {"4", "0", "s", "Escape", "X"}},
      {machine::InputState::soundMenu,
       {"q", "1"},
       {{"0", "number"}, {"1", "number"}, {"x", "busy"}},
       {"2", "s", "Enter"}},
  };
  for (const Case& c : cases) {
    const std::string name(machine::inputStateName(c.state));
    std::vector<std::string> named;
    for (const auto& [key, next] : c.next) {
      named.push_back(key);
    }
    EXPECT_EQ(keysOf(c.state), named) << name;
    const auto reached = [&](Session& session, double& t) {
      for (const std::string& key : c.before) {
        pressNamed(session, t, key);
        t += 0.5;
      }
    };
    for (const auto& [key, next] : c.next) {
      Session session(0, 8);
      double t = 0.5;
      reached(session, t);
      pressNamed(session, t, key == "any" ? "q" : key);
      session.run();
      const std::vector<std::string> logged = states(session.vm());
      const auto at = std::find(logged.begin(), logged.end(), name);
      ASSERT_NE(at, logged.end()) << name;
      ASSERT_NE(at + 1, logged.end()) << name << ": " << key << " answered";
      EXPECT_EQ(at[1], next) << name << ": " << key;
    }
    for (const std::string& key : c.unanswered) {
      Session session(0, 8);
      double t = 0.5;
      reached(session, t);
      pressNamed(session, t, key);
      session.run();
      const std::vector<std::string> logged = states(session.vm());
      ASSERT_FALSE(logged.empty());
      EXPECT_EQ(logged.back(), name) << name << ": " << key << " is not answered";
    }
  }
}

// Each character key named for the numbers goes into the line, Backspace
// rubs one out, Escape clears the line and Enter ends the number.
TEST(InputStates, TheKeysNamedForTheNumbersEditAndEndTheLine) {
  std::vector<std::string> characters;
  std::vector<std::string> others;
  for (const std::string& key : keysOf(machine::InputState::number)) {
    (key.size() == 1 ? characters : others).push_back(key);
  }
  EXPECT_EQ(others, (std::vector<std::string>{"Backspace", "Escape", "Enter"}));
  std::string line;
  for (const std::string& c : characters) {
    line += c;
  }
  Session session(0, 20);
  double t = 0.5;
  for (const char* key : {"q", "1", "0"}) {
    pressNamed(session, t, key);
    t += 0.5;
  }
  for (const std::string& c : characters) {
    pressNamed(session, t, c);
    t += 0.05;
  }
  auto& typed = session.snapshotAt(t + 0.3);
  pressNamed(session, t + 0.5, "Backspace");
  auto& rubbed = session.snapshotAt(t + 0.8);
  pressNamed(session, t + 1.0, "Escape");
  auto& cleared = session.snapshotAt(t + 1.3);
  pressNamed(session, t + 1.5, "7");
  pressNamed(session, t + 1.6, "Enter");
  auto& ended = session.snapshotAt(t + 2.0);
  session.run();
  const auto screen = [](const machine::DisplaySnapshot& s) {
    std::string text;
    for (int r = 1; r <= machine::kTextRows; ++r) {
      text += Session::trimmedRow(s, r) + "\n";
    }
    return text;
  };
  EXPECT_NE(screen(typed).find(line), std::string::npos) << screen(typed);
  const std::string shorter = line.substr(0, line.size() - 1);
  EXPECT_NE(screen(rubbed).find(shorter), std::string::npos) << screen(rubbed);
  EXPECT_EQ(screen(rubbed).find(line), std::string::npos) << screen(rubbed);
  EXPECT_EQ(screen(cleared).find(shorter), std::string::npos) << screen(cleared);
  EXPECT_NE(screen(ended).find(flow::kRayleighPrompt), std::string::npos) << screen(ended);
}

}  // namespace
}  // namespace attractor::testing
