// What the logic waits in, as the machine hears of it through whole
// sessions: each change once, in the order the program goes through them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace attractor::testing
