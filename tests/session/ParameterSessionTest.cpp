// The six parameter screens, in whole sessions.
#include <gtest/gtest.h>

#include <algorithm>

#include "flow/Texts.h"
#include "tests/session/Session.h"
#include "tests/support/ExactDecimal.h"

namespace attractor::testing {

using namespace attractor::testing::literals;
namespace {

using services::Real;

// Title key, view key, sound key; returns when the first screen is up.
double throughTheMenus(Session& s, char view, char sound) {
  // These calls only schedule the keys; nothing happens until `run()`. The half-second gaps give
  // each screen time to come up before its key arrives, and the fixed 2.0 is where callers start
  // their own timeline.
  s.type(0.5, "a");
  s.type(1.0, std::string(1, view));
  s.type(1.5, std::string(1, sound));
  return 2.0;
}

TEST(ParameterScreens, NumbersTypedOnTheKeypadAreTheSameNumbers) {
  const char* lines[] = {"10\n", "28\n", "2.7\n", "10\n", "-28.5\n", "+2.7\n"};
  Session main;
  Session pad;
  double t = throughTheMenus(main, '2', '0');
  // The result is dropped because it is the same 2.0 already held in `t`.
  throughTheMenus(pad, '2', '0');
  for (const char* line : lines) {
    main.type(t + 0.3, line);
    // Both sessions share `t`, since either way of typing advances 20 ms a character. The first
    // line goes in at 2.3, ends at 2.36 and leaves `t` at 2.66. Identical timing is needed for the
    // pixel comparison below.
    t = pad.typeOnKeypad(t + 0.3, line) + 0.3;
  }
  // The reference is valid at once but is filled only during `run()`, so read it after that.
  auto& onMain = main.snapshotAt(t + 1.5);
  auto& onPad = pad.snapshotAt(t + 1.5);
  main.press(t + 2, {keys::kF1});
  pad.press(t + 2, {keys::kF1});
  EXPECT_EQ(main.run(), 0);
  EXPECT_EQ(pad.run(), 0);
  const auto& a = main.flow().orbiters();
  const auto& b = pad.flow().orbiters();
  for (const auto& [typed, padded] : {std::pair{&a.orbiterA, &b.orbiterA}, std::pair{&a.orbiterB, &b.orbiterB}}) {
    EXPECT_EQ(typed->params.sigma, padded->params.sigma);
    EXPECT_EQ(typed->params.rho, padded->params.rho);
    EXPECT_EQ(typed->params.beta, padded->params.beta);
  }
  // Ties the comparison to a known number, as two sessions storing the same wrong value would
  // otherwise agree.
  EXPECT_EQ(b.orbiterB.params.rho, -28.5_real);
  EXPECT_EQ(onMain.mode, machine::DisplayMode::graphics);
  EXPECT_EQ(onMain.pixels, onPad.pixels);  // the same orbits, point for point
  // At least one pixel is lit; two empty planes would also have compared equal.
  EXPECT_NE(std::count(onPad.pixels.begin(), onPad.pixels.end(), 0), machine::kPlanePixels);
}

TEST(ParameterScreens, SixScreensWithTheViewsHeadingAndTheValuesStoredAsTyped) {
  const std::pair<char, std::string_view> views[] = {
      {'1', flow::kHeadingXY}, {'2', flow::kHeadingXZ}, {'3', flow::kHeadingYZ}};
  for (const auto& [view, heading] : views) {
    Session s;
    double t = throughTheMenus(s, view, '0');
    // Besides plain decimals, these cover an exponent, a zero and a hexadecimal number (`&H10` is
    // 16).
    const char* lines[] = {"10\n", "28\n", "2.7\n", "-1.5e3\n", "0\n", "&H10\n"};
    const std::string_view prompts[] = {flow::kPrandtlPrompt, flow::kRayleighPrompt, flow::kThirdParameterPrompt};
    std::vector<machine::DisplaySnapshot*> screens;
    for (const char* line : lines) {
      // Taken 0.2 s before the typing starts, so the row still ends at the empty prompt.
      screens.push_back(&s.snapshotAt(t + 0.3));
      t = s.type(t + 0.5, line) + 0.5;
    }
    auto& run = s.snapshotAt(t + 1.0);
    s.press(t + 1.5, {keys::kF1});
    EXPECT_EQ(s.run(), 0);
    for (std::size_t i = 0; i < screens.size(); ++i) {
      const auto& screen = *screens[i];
      EXPECT_EQ(Session::trimmedRow(screen, 8), std::string(9, ' ') + std::string(heading)) << view << i;
      // The three prompts come round again for the second orbiter: screen 4 gives 4 % 3 = 1, the
      // Rayleigh prompt.
      const std::string prompt(prompts[i % 3]);
      // Uses the untrimmed row because trimming would remove the space after the question mark.
      // Offset 9 is column 10.
      EXPECT_EQ(Session::row(screen, 10).substr(9, prompt.size() + 2), prompt + "? ") << i;
      // Everything else is blank: earlier answers are not shown again.
      for (int row = 1; row <= 25; ++row) {
        if (row != 8 && row != 10) {
          EXPECT_EQ(Session::trimmedRow(screen, row), "") << i << " row " << row;
        }
      }
      EXPECT_TRUE(screen.cursorVisible) << i;
    }
    const auto& p = s.flow().orbiters();
    EXPECT_EQ(p.orbiterA.params.sigma, 10);
    EXPECT_EQ(p.orbiterA.params.rho, 28);
    EXPECT_EQ(p.orbiterA.params.beta, 2.7_real);
    EXPECT_EQ(p.orbiterB.params.sigma, -1500);
    EXPECT_EQ(p.orbiterB.params.rho, 0);
    EXPECT_EQ(p.orbiterB.params.beta, 16);
    EXPECT_EQ(run.mode, machine::DisplayMode::graphics);  // the run follows the sixth value
  }
}

TEST(ParameterScreens, HeadingAndPromptTakeTwoColourDraws) {
  // Over many screens the two colours differ at times; each is bright.
  Session s(1234.5);
  double t = throughTheMenus(s, '1', '0');
  std::vector<machine::DisplaySnapshot*> screens;
  for (int i = 0; i < 6; ++i) {
    screens.push_back(&s.snapshotAt(t + 0.3));
    t = s.type(t + 0.5, "1\n") + 0.5;
  }
  s.press(t + 1.0, {keys::kF1});
  EXPECT_EQ(s.run(), 0);
  int differing = 0;
  for (const auto* screen : screens) {
    // Column 10 holds the first character of both heading and prompt, so neither reading falls on
    // the blank indent.
    const std::uint8_t heading = Session::attribute(*screen, 8, 10);
    const std::uint8_t prompt = Session::attribute(*screen, 10, 10);
    EXPECT_GE(heading, 9);
    EXPECT_LE(heading, 15);
    EXPECT_GE(prompt, 9);
    EXPECT_LE(prompt, 15);
    differing += heading != prompt ? 1 : 0;
  }
  // Two draws may coincide on a single screen, so just one difference among the six is required.
  EXPECT_GT(differing, 0);
}

TEST(ParameterScreens, F1WhileTypingEndsTheProgramAfterTheValueIsStored) {
  Session s;
  double t = throughTheMenus(s, '1', '1');
  t = s.type(t + 0.5, "1");
  // F1 arrives between the two digits: "1" at 2.5, F1 at 2.52, "2" at 2.62 and Enter at 2.64.
  s.press(t, {keys::kF1});
  t = s.type(t + 0.1, "2\n");
  auto& after = s.snapshotAt(t + 1.0);
  EXPECT_EQ(s.run(), 0);
  // A stored 12 shows that F1 neither cut the number short nor got into it.
  EXPECT_EQ(s.flow().orbiters().orbiterA.params.sigma, 12);
  EXPECT_TRUE(Session::blank(after));  // the exit path cleared the text screen
  EXPECT_EQ(after.mode, machine::DisplayMode::text);
}

}  // namespace
}  // namespace attractor::testing

namespace attractor::testing {
namespace {

TEST(ExitFromARun, TheFallingRunSoundsAfterTheGraphicsScreenIsCleared) {
  Session s;
  double t = throughTheMenus(s, '3', '1');
  for (const char* line : {"10\n", "28\n", "2.7\n", "10\n", "28\n", "2.7\n"}) {
    t = s.type(t + 0.3, line);
  }
  const double f1At = t + 2.0;
  s.press(f1At, {keys::kF1});
  // The falling run queues behind the orbit tones still waiting (a third of
  // a second at most) and lasts 1.2 s; look half-way through it.
  auto& during = s.snapshotAt(f1At + 1.0);
  EXPECT_EQ(s.run(), 0);
  // Still in graphics mode with an empty plane: the clearing comes before the tones, and the
  // return to text has not happened yet.
  EXPECT_EQ(during.mode, machine::DisplayMode::graphics);
  EXPECT_TRUE(std::all_of(during.pixels.begin(), during.pixels.end(), [](std::uint8_t p) { return p == 0; }));
  // The last eleven tones are the falling run, sounded to their end before
  // the program ended; then silence.
  const auto& log = s.vm().speakerLog();
  // Eleven tones plus the closing silence. It must be an ASSERT, because on a shorter log the
  // unsigned index below would wrap round.
  ASSERT_GE(log.size(), 12U);
  for (int i = 0; i < 11; ++i) {
    // Integer division, as in 1193182 / 880 = 1355 for the first tone and 1193182 / 440 = 2711 for
    // the last.
    EXPECT_EQ(log[log.size() - 12 + static_cast<std::size_t>(i)].divisor, 1193182 / (880 - 44 * i)) << i;
  }
  EXPECT_EQ(log.back().divisor, 0);
  // The clock had reached the closing silence when the program ended, so the last tone was not cut
  // off.
  EXPECT_GE(s.vm().nowNanos(), log.back().atNanos);
  // The first of the eleven begins after the key press, so none of them belongs to the run before
  // it.
  EXPECT_GT(log[log.size() - 12].atNanos, static_cast<std::int64_t>(f1At * 1e9));
}

}  // namespace
}  // namespace attractor::testing
