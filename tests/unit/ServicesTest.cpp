// Argument ranges, key strings, the exit-key trap, Break and the fatal-error report.
#include <gtest/gtest.h>

#include "tests/unit/ServiceFixture.h"

namespace attractor::testing {
namespace {

using Services = ServiceFixture;

TEST_F(Services, StartHidesTheCursorAndLeavesTheScreen) {
  EXPECT_FALSE(vm_.display().cursorVisible());
  EXPECT_EQ(ServicesProbe::textScreen(s_).attribute(), 0x07);
  EXPECT_EQ(cell(1, 1).code, 32);
}

TEST_F(Services, LocateRange) {
  struct Case {
    std::int16_t row;
    std::int16_t column;
    bool accepted;
  };
  const Case cases[] = {{1, 1, true},  {25, 80, true}, {0, 1, false}, {26, 1, false},
                        {1, 0, false}, {1, 81, false}, {-1, 5, false}};
  for (const Case& c : cases) {
    if (c.accepted) {
      s_.locate(c.row, c.column);
      EXPECT_EQ(ServicesProbe::textScreen(s_).row(), c.row);
      EXPECT_EQ(ServicesProbe::textScreen(s_).column(), c.column);
    } else {
      EXPECT_EQ(endStatus([&] { s_.locate(c.row, c.column); }), 5) << c.row << "," << c.column;
    }
  }
}

TEST(ServicesRanges, ColourAndCharOfRefusals) {
  struct Case {
    const char* name;
    std::function<void(services::Services&)> call;
  };
  const Case cases[] = {
      {"setColour(32)", [](services::Services& s) { s.setColour(32); }},
      {"setColour(-1)", [](services::Services& s) { s.setColour(-1); }},
      {"setColour(7, 16)", [](services::Services& s) { s.setColour(7, 16); }},
      {"charOf(256)", [](services::Services& s) { s.charOf(256); }},
      {"charOf(-1)", [](services::Services& s) { s.charOf(-1); }},
      {"trapExitKey(0)", [](services::Services& s) { s.trapExitKey(0, [] {}); }},
      {"armExitKey(32)", [](services::Services& s) { s.armExitKey(32); }},
  };
  for (const Case& c : cases) {
    machine::VirtualMachine vm(0, 1'000'000'000);
    std::ostringstream errors;
    services::Services s(vm, services::kDefaultStatementNanos, &errors);
    s.startServices();
    int status = -1;
    try {
      c.call(s);
    } catch (const services::ProgramEnd& end) {
      status = end.status;
    }
    EXPECT_EQ(status, 5) << c.name;
    EXPECT_EQ(errors.str().rfind("Error 5 at pgm-ctr: ", 0), 0U) << c.name;
  }
}

TEST_F(Services, CharOfGivesOneCodeThatPrintsAsOneGlyph) {
  EXPECT_EQ(s_.charOf(13), std::string(1, '\r'));
  EXPECT_EQ(s_.charOf(0), std::string(1, '\0'));
  s_.locate(4, 4);
  s_.printText(s_.charOf(13));
  EXPECT_EQ(cell(4, 4).code, 13);
  EXPECT_EQ(ServicesProbe::textScreen(s_).row(), 4);
  EXPECT_EQ(ServicesProbe::textScreen(s_).column(), 5);
}

TEST_F(Services, ReadKeyStrings) {
  struct Case {
    const char* name;
    std::uint8_t make;
    machine::Modifiers mods;
    std::string expected;
  };
  const Case cases[] = {
      {"Escape", 1, {}, "\x1b"},
      {"Enter", 28, {}, "\r"},
      {"Backspace", 14, {}, "\b"},
      {"s", 31, {}, "s"},
      {"Shift+s", 31, {true, false, false}, "S"},
      {"Ctrl+a", 30, {false, true, false}, "\x01"},
      {"cursor up", 72, {}, std::string{'\0', 72}},
      {"cursor left", 75, {}, std::string{'\0', 75}},
      {"F2", 60, {}, std::string{'\0', 60}},
      {"Alt+x", 45, {false, false, true}, std::string{'\0', 45}},
  };
  EXPECT_EQ(s_.readKey(), "");
  for (const Case& c : cases) {
    press(c.make, c.mods);
    EXPECT_EQ(s_.readKey(), c.expected) << c.name;
    EXPECT_EQ(s_.readKey(), "") << c.name;
  }
  press(42);  // Shift alone queues nothing
  EXPECT_EQ(s_.readKey(), "");
}

TEST_F(Services, KeyQueueHoldsFifteenPressesAndLosesTheRest) {
  for (int i = 0; i < 16; ++i) {
    press(static_cast<std::uint8_t>(i < 15 ? 2 : 3));  // fifteen "1", then a "2"
  }
  int ones = 0;
  for (std::string key = s_.readKey(); !key.empty(); key = s_.readKey()) {
    EXPECT_EQ(key, "1");
    ++ones;
  }
  EXPECT_EQ(ones, 15);
}

TEST_F(Services, ExitKeyTrapStates) {
  int runs = 0;
  // Before the trap is armed F1 is an ordinary key.
  s_.trapExitKey(1, [&] { ++runs; });
  press(59);
  EXPECT_EQ(s_.readKey(), std::string({'\0', 59}));
  EXPECT_FALSE(ServicesProbe::exitKeyTrap(s_).pending());

  s_.armExitKey(1);
  press(59, {false, true, false});  // with Ctrl, still F1
  EXPECT_EQ(s_.readKey(), "");      // taken away before the queue
  EXPECT_TRUE(ServicesProbe::exitKeyTrap(s_).pending());
  s_.checkExitKey();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(ServicesProbe::exitKeyTrap(s_).pending());
  EXPECT_TRUE(ServicesProbe::exitKeyTrap(s_).armed());  // a handler that returns leaves it armed

  s_.checkExitKey();
  EXPECT_EQ(runs, 1);  // nothing pending, nothing runs
}

TEST_F(Services, F1WhileTheHandlerRunsIsKeptButRunsNothing) {
  int runs = 0;
  s_.trapExitKey(1, [&] {
    ++runs;
    press(59);  // pressed again while the handler runs
    EXPECT_TRUE(ServicesProbe::exitKeyTrap(s_).running());
    EXPECT_FALSE(ServicesProbe::exitKeyTrap(s_).armed());
    s_.checkExitKey();  // not armed: nothing runs
  });
  s_.armExitKey(1);
  press(59);
  s_.checkExitKey();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(s_.readKey(), "");  // the second F1 never reached the queue
  s_.checkExitKey();            // armed again: the pending press runs it now
  EXPECT_EQ(runs, 2);
}

TEST_F(Services, BreakIsTakenAwayAndHonouredWhereTheRulesSay) {
  press(70, {false, true, false});  // Ctrl+Break
  EXPECT_TRUE(ServicesProbe::breakRequested(s_));
  EXPECT_EQ(s_.readKey(), "");  // an empty queue does not look at it
  s_.checkExitKey();            // nor does the statement boundary
  press(2);
  EXPECT_EQ(endStatus([&] { (void)s_.readKey(); }), 0);
  EXPECT_EQ(errors_.str(), "");
}

TEST_F(Services, BreakEndsPrintTextBeforeItWrites) {
  press(70, {false, true, false});
  s_.locate(3, 1);
  EXPECT_EQ(endStatus([&] { s_.printText("never"); }), 0);
  EXPECT_EQ(rowText(3), "");
}

TEST_F(Services, ScrollLockAloneAndCtrlShiftBreakAreNotBreak) {
  press(70);
  press(70, {true, true, false});
  EXPECT_FALSE(ServicesProbe::breakRequested(s_));
}

TEST_F(Services, FatalReportGoesBelowTheCursorWithCodeAndLocation) {
  s_.locate(10, 5);
  s_.printText("abc");
  const services::CallSite here = services::CallSite::here();
  const int status = endStatus([&] { s_.locate(0, 1, here); });
  EXPECT_EQ(status, 5);  // a failure does not report success
  const std::string report = "Error 5 at pgm-ctr: " + std::to_string(here.number());
  EXPECT_EQ(rowText(11), report);
  EXPECT_EQ(cell(11, 1).attribute, 0x07);
  EXPECT_EQ(errors_.str(), report + "\n");
  EXPECT_TRUE(vm_.display().cursorVisible());  // the start-up cursor is back
}

TEST_F(Services, PendingArithmeticFaultIsReportedInsteadOfTheServicesOwnCode) {
  faultingAssignment(services::kErrorDivisionByZero);
  faultingAssignment(services::kErrorOverflow);  // a later fault does not replace the first
  EXPECT_EQ(endStatus([&] { s_.charOf(300); }), 11);
  EXPECT_EQ(errors_.str().rfind("Error 11 at pgm-ctr: ", 0), 0U);
}

TEST_F(Services, ClearScreenBlanksInTheCurrentColourAndHomesTheCursor) {
  s_.setColour(12, 1);
  s_.locate(9, 9);
  s_.clearScreen();
  EXPECT_EQ(cell(25, 80).code, 32);
  EXPECT_EQ(cell(25, 80).attribute, 0x1C);
  EXPECT_EQ(ServicesProbe::textScreen(s_).row(), 1);
  EXPECT_EQ(ServicesProbe::textScreen(s_).column(), 1);
}

}  // namespace
}  // namespace attractor::testing

namespace attractor::testing {
namespace {

TEST(CallSites, EveryCallHasItsOwnNumber) {
  // Two services called on one line, and the parts of one helper's calls.
  using services::Callee;
  using services::CallSite;
  const CallSite first = CallSite::here(Callee::setColour), second = CallSite::here(Callee::roundToInt16);
  EXPECT_NE(first.number(), second.number());
  EXPECT_NE(first.part(1).number(), first.part(2).number());
  EXPECT_NE(first.part(1).number(), second.number());
  EXPECT_GT(first.number(), 0);
  // Made of the line, the service and the part only, so that every
  // compiler's build reports the same number.
  const int line = __LINE__ + 1;
  const CallSite site = CallSite::here(Callee::locate).part(3);
  EXPECT_EQ(site.number(), line * 10000 + static_cast<int>(Callee::locate) * 10 + 3);
}

// Unpaced on a machine that skips idle waits: a loop that only polls for a
// key, or polls and draws on the text screen as the title does, moves
// straight to the next key press; one that does anything else between its
// polls runs on virtual time.
TEST(IdleWaits, OnlyALoopThatWaitsForAKeyMovesToTheNextKeyPress) {
  enum class Between { nothing, text, arithmetic, pause };
  for (const Between between : {Between::nothing, Between::text, Between::arithmetic, Between::pause}) {
    const bool busy = between == Between::arithmetic || between == Between::pause;
    machine::VirtualMachine vm(0, 3'600'000'000'000);
    vm.setSkipsIdleWaits(true);
    services::Services s(vm, services::kMaxSpeedStatementNanos, nullptr);
    s.startServices();
    vm.schedule(2'000'000'000, machine::VirtualMachine::ActionKind::input,
                [](machine::VirtualMachine& m) { m.pressKey(machine::keyForCharacter('1')->makeCode, {}); });
    Real value = 0;
    std::string key;
    int polls = 0;
    while (key.empty() && polls < 10'000) {
      s.checkExitKey();
      if (between == Between::text) {
        s.locate(5, 5);
        s.setColour(s.roundToInt16(s.randomBrightColour()));
        s.printText(s.charOf(205));
      } else if (between == Between::arithmetic) {
        s.guardedAssign(value, [&] { return value + 1; });
      } else if (between == Between::pause) {
        s.pause(Real{});
      }
      key = s.readKey();
      ++polls;
    }
    if (busy) {
      EXPECT_TRUE(key.empty()) << static_cast<int>(between);  // 10,000 polls of a few statements: far from 2 s
      EXPECT_LT(vm.nowNanos(), 1'000'000) << static_cast<int>(between);
    } else {
      EXPECT_EQ(key, "1") << static_cast<int>(between);
      // Two turns of the loop seen, one poll that idles, one that reads the key.
      EXPECT_EQ(polls, 4) << static_cast<int>(between);
      EXPECT_EQ(vm.nowNanos(), 2'000'000'000);
      EXPECT_GE(s.logicNanos(), 2'000'000'000);
    }
  }
}

}  // namespace
}  // namespace attractor::testing
