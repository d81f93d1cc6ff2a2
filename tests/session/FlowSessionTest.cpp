// Whole sessions through the real program flow on the virtual machine.
#include <gtest/gtest.h>

#include <new>

#include "programs/RunProgram.h"
#include "tests/session/Session.h"
#include "tests/support/ServicesProbe.h"

namespace attractor::testing {
namespace {

using namespace keys;

TEST(TitleScreen, LinesAndDecorationsStandAtTheirCells) {
  Session session;  // clock 0: the generator is seeded with 0
  auto& title = session.snapshotAt(0.5);
  session.press(1.0, {kX});
  session.run();

  EXPECT_EQ(Session::row(title, 7).substr(20, 36), "The Remarkable Warbling Chaos Pairs!");
  EXPECT_EQ(Session::row(title, 10).substr(29, 19), "by:   Veltrantobium");
  EXPECT_EQ(Session::row(title, 15).substr(28, 37), "http://www.example.org/chaospairs.htm");
  EXPECT_EQ(Session::row(title, 18).substr(29, 20), "Hit any key to start");
  // After seeding with 0 the first draws are 0, 0.0313..., 0.8610...:
  // colours 9, 9 and 15 for the first three lines.
  EXPECT_EQ(Session::attribute(title, 7, 21), 0x09);
  EXPECT_EQ(Session::attribute(title, 10, 30), 0x09);
  EXPECT_EQ(Session::attribute(title, 15, 29), 0x0F);
  const int last = Session::attribute(title, 18, 30);
  EXPECT_TRUE(last >= 9 && last <= 15);

  auto code = [&](int row, int column) {
    return static_cast<unsigned char>(Session::row(title, row)[static_cast<std::size_t>(column - 1)]);
  };
  auto inBorder = [](int row, int column) {
    return (row >= 2 && row <= 3) || (row >= 22 && row <= 23) ||
           (row >= 4 && row <= 21 && (column <= 4 || column >= 77));
  };
  auto onFrame = [](int row, int column) {
    return ((row == 4 || row == 19) && column >= 8 && column <= 73) ||
           (row >= 4 && row <= 19 && (column == 8 || column == 73));
  };
  int borderCells = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const unsigned char c = code(row, column);
      if (inBorder(row, column)) {
        ++borderCells;
        EXPECT_TRUE(c == 13 || c == 14) << row << "," << column;
        const int colour = Session::attribute(title, row, column);
        EXPECT_TRUE(colour >= 9 && colour <= 15) << row << "," << column;
      } else if (onFrame(row, column)) {
        const bool corner = (row == 4 || row == 19) && (column == 8 || column == 73);
        const bool horizontal = row == 4 || row == 19;
        const unsigned char expected = !corner    ? (horizontal ? 205 : 186)
                                       : row == 4 ? (column == 8 ? 201 : 187)
                                                  : (column == 8 ? 200 : 188);
        EXPECT_EQ(c, expected) << row << "," << column;
      } else if (!(row >= 5 && row <= 18 && column >= 9 && column <= 72)) {
        // Row 1, rows 24 and 25, rows 20 and 21 inside the band, and the
        // three columns on either side between band and frame.
        EXPECT_EQ(c, ' ') << row << "," << column;
      } else if (row != 7 && row != 10 && row != 15 && row != 18) {
        EXPECT_EQ(c, ' ') << row << "," << column;  // inside the box, only the title lines
      }
    }
  }
  EXPECT_EQ(borderCells, 464);
}

TEST(TitleScreen, AnyKeyEndsTheWaitAndIsNotPassedOn) {
  struct Case {
    const char* name;
    std::uint8_t key;
  };
  for (const Case& c : {Case{"1", k1}, Case{"x", kX}, Case{"Esc", kEsc}, Case{"Up", kUp}}) {
    Session session;
    session.press(0.2, {c.key});
    auto& menu = session.snapshotAt(1.0);
    session.press(1.5, {kX});
    EXPECT_EQ(session.run(), 0) << c.name;
    EXPECT_EQ(Session::trimmedRow(menu, 7), "         1 - LORENZ ORBITS XY") << c.name;
    EXPECT_EQ(Session::trimmedRow(menu, 12), "         Pik 1,2, or 3, (x to exit)") << c.name;
  }
}

TEST(TitleScreen, KeyPressedAtTheStartStaysQueuedForTheFirstPoll) {
  Session session;
  session.press(0.0, {kQ});  // pressed as the program starts
  auto& menu = session.snapshotAt(0.5);
  session.press(1.0, {kX});
  EXPECT_EQ(session.run(), 0);
  EXPECT_EQ(Session::trimmedRow(menu, 8), "         2 - LORENZ ORBITS XZ");
}

TEST(Menus, ViewMenuIgnoresOtherKeysAndTheSoundMenuFollows) {
  Session session;
  session.press(0.2, {kQ});
  // "X" with Shift, "0", "4", Escape, Enter, cursor up, "s", "f": all ignored.
  session.press(0.5, {kX}, machine::Modifiers{true, false, false});
  session.press(0.5, {k0, k4, kEsc, kEnter, kUp, kS, kF});
  auto& stillView = session.snapshotAt(1.0);
  session.press(1.2, {k3});
  // In the sound menu "2", "3" and "X" are ignored.
  session.press(1.5, {k2, k3});
  session.press(1.5, {kX}, machine::Modifiers{true, false, false});
  auto& sound = session.snapshotAt(2.0);
  session.press(2.5, {kX});
  EXPECT_EQ(session.run(), 0);

  EXPECT_EQ(Session::trimmedRow(stillView, 9), "         3 - LORENZ ORBITS YZ");
  EXPECT_EQ(Session::trimmedRow(sound, 8), "         0 - Sound OFF");
  EXPECT_EQ(Session::trimmedRow(sound, 9), "         1 - Sound ON!");
  EXPECT_EQ(Session::trimmedRow(sound, 12), "         Choose an option  (x to exit)");
  EXPECT_EQ(session.flow().menuKeys().viewKey, "3");
  EXPECT_EQ(session.flow().menuKeys().soundKey, "x");
}

TEST(Menus, TypedAheadKeysCarryOver) {
  Session session;
  session.press(0.2, {kQ});
  session.press(0.5, {k2, k1});  // XZ view, then sound on, in one go
  auto& afterwards = session.snapshotAt(1.0);
  session.press(1.5, {kF1, kEnter});  // F1 takes effect once the entry ends
  EXPECT_EQ(session.run(), 0);
  // The parameter screens of the XZ view follow.
  EXPECT_EQ(Session::trimmedRow(afterwards, 8), "         LORENZ ORBITS XZ");
  EXPECT_EQ(session.flow().menuKeys().soundKey, "1");
}

TEST(ExitPath, XInEitherMenuAndF1AnywhereEndTheProgramOnAClearedScreen) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> keys;
    machine::Modifiers mods;
  };
  const std::vector<Case> cases = {
      {"x in the view menu", {kQ, kX}, {}},
      {"x in the sound menu", {kQ, k1, kX}, {}},
      {"F1 on the title screen", {kF1}, {}},
      {"F1 in the view menu", {kQ, kF1}, {}},
      {"Shift+F1 in the sound menu", {kQ, k2, kF1}, {true, false, false}},
  };
  for (const Case& c : cases) {
    Session session;
    double t = 0.2;
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      const bool last = i + 1 == c.keys.size();
      session.press(t, {c.keys[i]}, last ? c.mods : machine::Modifiers{});
      t += 0.3;
    }
    auto& end = session.snapshotAt(30.0);  // taken on the final screen
    EXPECT_EQ(session.run(), 0) << c.name;
    EXPECT_TRUE(Session::blank(end)) << c.name;
    EXPECT_EQ(session.errors(), "") << c.name;
    // The rising run and then the falling run play out, and the program ends
    // with them: 22 tones of two ticks from the first tick on.
    EXPECT_LT(session.vm().nowNanos(), 2'600'000'000) << c.name << ": ends with its tones";
    const auto& log = session.vm().speakerLog();
    ASSERT_EQ(log.size(), 23U) << c.name;  // 22 tones and the silence after them
    EXPECT_EQ(log[11].divisor, 1193182 / 880) << c.name;
    EXPECT_EQ(log[21].divisor, 1193182 / 440) << c.name;
    EXPECT_EQ(log[22].divisor, 0) << c.name;
  }
}

TEST(ExitPath, CtrlBreakIsHonouredOnlyWhenAKeyIsWaiting) {
  Session session;
  session.press(0.2, {kQ});
  session.press(0.5, {kBreak}, machine::Modifiers{false, true, false});
  auto& stillThere = session.snapshotAt(1.0);
  session.press(1.5, {k1});  // the next poll finds a key and the request
  auto& end = session.snapshotAt(30.0);
  EXPECT_EQ(session.run(), 0);
  EXPECT_EQ(Session::trimmedRow(stillThere, 7), "         1 - LORENZ ORBITS XY");
  // No exit handler: the screen is not cleared and the choice is not taken.
  EXPECT_EQ(Session::trimmedRow(end, 7), "         1 - LORENZ ORBITS XY");
  EXPECT_EQ(session.flow().menuKeys().viewKey, "");
  EXPECT_LT(session.vm().nowNanos(), 2'000'000'000);
}

TEST(ExitPath, ClosingTheWindowEndsTheProgramAtOnce) {
  Session session;
  session.closeAt(0.5);
  EXPECT_EQ(session.run(), 0);
  EXPECT_LT(session.vm().nowNanos(), 600'000'000);
}

TEST(Pace, TheTitleWaitIdlesOnVirtualTimeAtTheStatementPace) {
  // Every turn of the wait redraws the box frame: 78 colour draws in 561
  // statements (64 top-and-bottom columns and 14 rows of 7 statements each,
  // 4 corners of 3, and the loop's own 3). Counted from the generator's
  // state, the draws of one second show how many statements it passed.
  Session session(0, 2.0);
  std::uint32_t stateAtOne = 0;
  std::uint32_t stateAtTwo = 0;
  session.vm().schedule(1'000'000'000, machine::VirtualMachine::ActionKind::observation, [&](machine::VirtualMachine&) {
    stateAtOne = services::ServicesProbe::randomGenerator(session.services()).state();
  });
  session.vm().schedule(2'000'000'000, machine::VirtualMachine::ActionKind::observation, [&](machine::VirtualMachine&) {
    stateAtTwo = services::ServicesProbe::randomGenerator(session.services()).state();
  });
  EXPECT_EQ(session.run(), kStatusCutOff);  // nobody pressed a key
  EXPECT_EQ(session.vm().nowNanos(), 2'000'000'000);

  services::RandomGenerator replay;
  replay.seed(0);
  long draws = 0;
  while (replay.state() != stateAtOne && draws < 10'000'000) {
    replay.unit();
    ++draws;
  }
  long drawsInASecond = 0;
  while (replay.state() != stateAtTwo && drawsInASecond < 10'000'000) {
    replay.unit();
    ++drawsInASecond;
  }
  const double turns = 1e9 / (561.0 * static_cast<double>(services::kDefaultStatementNanos));
  EXPECT_NEAR(static_cast<double>(drawsInASecond), turns * 78, 78);  // within one turn
}

}  // namespace
}  // namespace attractor::testing

namespace attractor::testing {
namespace {

TEST(ExitPath, AFailedAllocationInTheLogicEndsAsErrorSeven) {
  machine::VirtualMachine vm(0, 60'000'000'000);
  vm.schedule(500'000'000, machine::VirtualMachine::ActionKind::input,
              [](machine::VirtualMachine&) { throw std::bad_alloc(); });
  std::ostringstream errors;
  const ProgramResult result = runProgram(vm, services::kDefaultStatementNanos, true, &errors);
  EXPECT_EQ(result.status, 7);
  EXPECT_TRUE(result.holdScreen);
  EXPECT_EQ(errors.str().rfind("Error 7 at pgm-ctr: ", 0), 0U);
}

}  // namespace
}  // namespace attractor::testing
