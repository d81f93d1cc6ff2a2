// The command-line contract of attractor-sim, run as a separate process.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "machine/display/FrameRenderer.h"
#include "machine/display/PngFile.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/ExactDecimal.h"

namespace attractor::testing {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string err;
};

class SimContract : public ::testing::Test {
 protected:
  SimContract() : dir_(fs::temp_directory_path() / ("sim-contract-" + std::to_string(::getpid()) + "-" + name())) {
    fs::create_directories(dir_);
  }
  ~SimContract() override { fs::remove_all(dir_); }

  static std::string name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }
  std::string path(const std::string& file) const { return (dir_ / file).string(); }
  std::string script(const std::string& text) {
    const std::string file = path("session.script");
    std::ofstream(file) << text;
    return file;
  }
  Outcome sim(const std::string& args) {
    const std::string err = path("stderr.txt");
    const std::string command = std::string(simulatorCommand()) + " " + args + " 2>" + err;
    const int raw = std::system(command.c_str());
    return Outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read(err)};
  }
  static std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // Counts UTF-8 characters (not bytes).
  static std::size_t glyphs(const std::string& line) {
    std::size_t n = 0;
    for (unsigned char c : line) n += (c & 0xC0) != 0x80;
    return n;
  }

  fs::path dir_;
};

// What a type line types reaches the number prompt as its codes: the
// control codes' glyphs too, shown as the text dump's characters.
TEST_F(SimContract, TypedCharactersOfTheCodePageReachThePrompt) {
  const std::string s = script(
      "wait 0.5\nkey q\nwait 0.3\nkey 1\nwait 0.3\nkey 0\nwait 0.3\ntype 1\xc2\xa7\xc2\xb6\xc3\xa9\xe2\x98\xba\nwait "
      "0.3\ntext " +
      path("t.txt") + "\nkey Esc\nwait 0.2\nkey F1\n");
  const Outcome out = sim("--limit 30 " + s);
  EXPECT_EQ(out.err, "");
  const std::string text = read(path("t.txt"));
  EXPECT_NE(text.find("? 1\xc2\xa7\xc2\xb6\xc3\xa9\xe2\x98\xba"), std::string::npos) << text;  // 1§¶é☺
}

TEST_F(SimContract, DumpsHaveTheirFormatsAndTheStatusIsTheProgramsOwn) {
  const std::string s = script("wait 0.5\ntext " + path("t.txt") + "\nattrs " + path("a.txt") + "\npixels " +
                               path("p.pgm") + "\nshot " + path("s.png") + "\nkey q\nwait 0.5\nkey x\n");
  const Outcome out = sim(s);
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.err, "");

  const auto text = lines(read(path("t.txt")));
  ASSERT_EQ(text.size(), 25U);
  for (const auto& line : text) EXPECT_EQ(glyphs(line), 80U);
  EXPECT_NE(text[6].find("The Remarkable Warbling Chaos Pairs!"), std::string::npos);

  const auto attrs = lines(read(path("a.txt")));
  ASSERT_EQ(attrs.size(), 25U);
  for (const auto& line : attrs) {
    EXPECT_EQ(line.size(), 160U);
    EXPECT_EQ(line.find_first_not_of("0123456789abcdef"), std::string::npos);
  }
  EXPECT_EQ(attrs[6].substr(40, 2), "09");  // seeded with 0: the first colour is 9

  const std::string pgm = read(path("p.pgm"));
  const std::string header = "P5 640 480 15\n";
  ASSERT_EQ(pgm.size(), header.size() + 640U * 480U);
  EXPECT_EQ(pgm.substr(0, header.size()), header);
  EXPECT_EQ(pgm.find_first_not_of('\0', header.size()), std::string::npos);  // no graphics yet

  machine::Image shot;
  ASSERT_TRUE(machine::readPng(path("s.png"), shot));
  EXPECT_EQ(shot.width, 720);
  EXPECT_EQ(shot.height, 400);
  // The title's first letter in light blue: row 7, column 21 is cell (6, 20).
  bool lightBlue = false;
  for (int y = 6 * 16; y < 7 * 16; ++y)
    for (int x = 20 * 9; x < 21 * 9; ++x) lightBlue |= shot.pixels[static_cast<std::size_t>(y * 720 + x)] == 0x5555FF;
  EXPECT_TRUE(lightBlue);
}

TEST_F(SimContract, TheClockSeedsTheColours) {
  const std::string s = script("wait 0.5\nattrs " + path("a.txt") + "\nkey q x\n");
  ASSERT_EQ(sim(s).status, 0);
  const std::string atMidnight = read(path("a.txt"));
  ASSERT_EQ(sim("--clock 43210.5 " + s).status, 0);
  EXPECT_NE(read(path("a.txt")), atMidnight);
}

TEST_F(SimContract, ObservationsAfterTheEndSeeTheLastScreen) {
  const std::string s = script("wait 0.3\nkey q\nwait 0.3\nkey x\nwait 5\ntext " + path("t.txt") + "\n");
  ASSERT_EQ(sim(s).status, 0);
  const auto text = lines(read(path("t.txt")));
  ASSERT_EQ(text.size(), 25U);
  for (const auto& line : text) EXPECT_EQ(line, std::string(80, ' '));  // the exit path cleared it
}

TEST_F(SimContract, TheLimitCutsTheRunOffWithStatusThree) {
  const Outcome out = sim("--limit 1.5 " + script("wait 1\n"));
  EXPECT_EQ(out.status, 3);
}

TEST_F(SimContract, ScriptFromStandardInputAndEveryOption) {
  const std::string command = "--layers --clock 100 --speed max --limit 10 --tones " + path("tones.txt") + " --wav " +
                              path("out.wav") + " - < " + script("key q\nwait 0.1\nkey x\n");
  const Outcome out = sim(command);
  EXPECT_EQ(out.status, 0);
  // The rising run, then the falling run after "x", each of eleven tones.
  const auto tones = lines(read(path("tones.txt")));
  ASSERT_EQ(tones.size(), 22U);
  EXPECT_EQ(tones.front().substr(tones.front().find('\t')), "\t2711\t64");
  EXPECT_EQ(tones.back().substr(tones.back().find('\t')), "\t2711\t64");
  // The recording lasts to the end of the falling run: 44 ticks and more.
  const std::string wav = read(path("out.wav"));
  ASSERT_GT(wav.size(), 44U);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  const std::size_t samples = (wav.size() - 44) / 2;
  EXPECT_GT(samples, 44U * 48000U * 65536U / 1193182U);
  std::size_t loud = 0;
  for (std::size_t i = 44; i + 1 < wav.size(); i += 2) {
    const auto value =
        static_cast<std::int16_t>(static_cast<unsigned char>(wav[i]) | (static_cast<unsigned char>(wav[i + 1]) << 8));
    loud += std::abs(value) > 4000 ? 1 : 0;
  }
  EXPECT_GT(loud, samples / 2);
}

// The speaker's setting shapes the recording: raw is the bare wave; a value
// it does not take is named and the speaker is filtered as usual.
TEST_F(SimContract, TheSpeakerSettingShapesTheRecordingAndNamesAValueItDoesNotTake) {
  const std::string s = script("key q\nwait 0.1\nkey x\n");
  const auto recorded = [&](const char* speaker) {
    if (speaker != nullptr) {
      ::setenv("ATTRACTOR_SPEAKER", speaker, 1);  // the test has one thread
    }
    const Outcome out = sim("--speed max --limit 10 --wav " + path("out.wav") + " " + s);
    ::unsetenv("ATTRACTOR_SPEAKER");
    EXPECT_EQ(out.status, 0) << out.err;
    return std::pair{read(path("out.wav")), out.err};
  };
  const auto [filtered, quiet] = recorded(nullptr);
  const auto [bare, rawSaid] = recorded("raw");
  const auto [unknown, unknownSaid] = recorded("loud\x1b[2J");
  ASSERT_GT(filtered.size(), 44U);
  EXPECT_EQ(quiet, "");
  EXPECT_EQ(rawSaid, "");
  EXPECT_EQ(bare.size(), filtered.size());
  EXPECT_NE(bare, filtered);
  EXPECT_EQ(unknown, filtered);
  EXPECT_EQ(unknownSaid,
            "attractor-sim: ATTRACTOR_SPEAKER can only be raw (the square wave unfiltered), not 'loud\\x1b[2J'; the "
            "speaker is filtered as usual\n");
}

TEST_F(SimContract, BadScriptLineGivesStatusTwoAndNamesTheLine) {
  const std::string s = script("wait 1\n\nkey NoSuchKey\n");
  const Outcome out = sim(s);
  EXPECT_EQ(out.status, 2);
  const auto err = lines(out.err);
  ASSERT_EQ(err.size(), 1U) << out.err;
  EXPECT_NE(err[0].find(s + ":3:"), std::string::npos) << err[0];
}

TEST_F(SimContract, BadCommandLinesGiveStatusTwo) {
  const std::string s = script("key x\n");
  for (const std::string& args : {std::string(""), "--speed fast " + s, "--clock " + s, "--limit -1 " + s,
                                  "--bogus " + s, s + " " + s, path("missing.script")}) {
    const Outcome out = sim(args);
    EXPECT_EQ(out.status, 2) << args;
    EXPECT_FALSE(out.err.empty()) << args;
  }
}

TEST_F(SimContract, KeyPressesLostToAFullQueueAreReportedOncePerLine) {
  // At the first parameter prompt: 22 presses at one moment, of which the
  // queue takes 15.
  const std::string prompt = "wait 0.5\nkey Space\nwait 0.3\nkey 1\nwait 0.3\nkey 0\nwait 0.3\n";
  const std::string lossy =
      script(prompt + "type 2.69999999999999999999\nwait 0.5\ntext " + path("lossy.txt") + "\nkey Enter\n");
  // Left at the next prompt, the session runs into its limit: status 3,
  // with or without the warning.
  const Outcome lost = sim("--limit 3 " + lossy);
  EXPECT_EQ(lost.status, 3);
  EXPECT_EQ(lost.err, "attractor-sim: " + lossy +
                          ":8: 7 of 22 key presses lost: the key queue holds 15 (split the line "
                          "with wait lines)\n");
  EXPECT_NE(read(path("lossy.txt")).find("? 2.6999999999999"), std::string::npos);

  const std::string chunked = script(prompt + "type 2.69999999999\nwait 0.2\ntype 999999999\nwait 0.5\ntext " +
                                     path("whole.txt") + "\nkey Enter\n");
  const Outcome whole = sim("--limit 3 " + chunked);
  EXPECT_EQ(whole.status, 3);
  EXPECT_EQ(whole.err, "");
  EXPECT_NE(read(path("whole.txt")).find("? 2.69999999999999999999"), std::string::npos);
}

TEST_F(SimContract, GoldenTitleAndMenuSession) {
  const std::vector<std::string> kGoldenFiles = {"title.txt", "title.attrs", "view-menu.txt", "sound-menu.txt"};
  const std::string golden = goldenFolder();
  std::string text = read(golden + "/title-and-menus.script");
  for (const std::string& name : kGoldenFiles) {
    const auto at = text.find("OUT/" + name);
    ASSERT_NE(at, std::string::npos) << name;
    text.replace(at, 4 + name.size(), path(name));
  }
  ASSERT_EQ(sim("--tones " + path("tones.log") + " " + script(text)).status, 0);
  for (const std::string& name : kGoldenFiles) {
    EXPECT_EQ(read(path(name)), read(golden + "/" + name)) << name;
  }
  // The rising run from the first tick, then the falling run after "x".
  EXPECT_EQ(read(path("tones.log")), read(golden + "/tones.log"));
}

}  // namespace
}  // namespace attractor::testing

namespace attractor::testing {
namespace {

TEST_F(SimContract, GoldenSoundOnRunTones) {
  const std::string golden = goldenFolder();
  ASSERT_EQ(sim("--tones " + path("run.tones") + " " + golden + "/sound-on-run.script").status, 0);
  EXPECT_EQ(read(path("run.tones")), read(golden + "/sound-on-run.tones"));
}

}  // namespace
}  // namespace attractor::testing

namespace attractor::testing {
namespace {

// From the view menu to a sound-off run in the XY view with these two triples.
std::string toARun(const std::string& a, const std::string& b) {
  std::string s = "key 1\nwait 0.3\nkey 0\nwait 0.3\n";
  for (const std::string& triple : {a, b}) {
    std::istringstream values(triple);
    for (std::string value; values >> value;) {
      s += "type " + value + "\\n\nwait 0.2\n";
    }
  }
  return s;
}

// The same from the title.
std::string throughTheMenus(const std::string& a, const std::string& b) {
  return "wait 0.3\nkey Space\nwait 0.3\n" + toARun(a, b);
}

struct TraceLine {
  int run, pass, step;
  double time;
  services::Real xA, yA, zA, xB, yB, zB, distance;
};

std::vector<TraceLine> readTrace(const std::string& text) {
  std::vector<TraceLine> out;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    TraceLine t{};
    char* at = line.data();
    t.run = static_cast<int>(std::strtol(at, &at, 10));
    t.pass = static_cast<int>(std::strtol(at, &at, 10));
    t.step = static_cast<int>(std::strtol(at, &at, 10));
    t.time = std::strtod(at, &at);
    std::istringstream fields(at);
    std::string field;
    for (services::Real* v : {&t.xA, &t.yA, &t.zA, &t.xB, &t.yB, &t.zB, &t.distance}) {
      fields >> field;
      *v = testing::realFromDecimal(field);  // 21 digits: back to the very bits
    }
    out.push_back(t);
  }
  return out;
}

TEST_F(SimContract, TheTraceHoldsEveryStepOfEveryRunExactly) {
  // A run with equal triples, ended by Escape held at the end of its first
  // pass; then a run with 2.5 against 2.7, cut off by the limit.
  std::string s = throughTheMenus("10 28 2.5", "10 28 2.5") + "wait 1.7\n";  // the run began 0.2 s ago
  for (int i = 0; i < 3000; ++i) {
    s += "key Esc Esc Esc\nwait 0.0001\n";  // some always waiting when the pass starts
  }
  s += "wait 0.5\n" + toARun("10 28 2.5", "10 28 2.7");
  const Outcome out = sim("--limit 12 --trace " + path("trace.tsv") + " " + script(s));
  ASSERT_EQ(out.status, 3) << out.err;
  const std::string text = read(path("trace.tsv"));
  EXPECT_EQ(text.substr(0, text.find('\n')), "run\tpass\tstep\ttime\txA\tyA\tzA\txB\tyB\tzB\tdistance");
  const auto trace = readTrace(text);
  ASSERT_GT(trace.size(), 10001U);

  // The first steps, bit for bit as the Euler step gives them.
  using services::Real;
  const Real h = 0.001F;
  Real x = 3.141593, y = 3.141593, z = 3.141593;
  for (std::size_t i = 0; i < 5; ++i) {
    x = h * ((y - x) * 10) + x;
    y = h * ((x * 28 - y) - z * x) + y;
    z = h * (y * x - z * Real{2.5}) + z;
    EXPECT_EQ(trace[i].xA, x) << i;
    EXPECT_EQ(trace[i].yA, y) << i;
    EXPECT_EQ(trace[i].zA, z) << i;
  }
  // Every step once, in order; equal triples stay together.
  std::size_t firstOfRunTwo = 0;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    const TraceLine& t = trace[i];
    if (t.run == 1) {
      ASSERT_EQ(t.pass, 1) << i;  // Escape ended it at the first pass's end
      ASSERT_EQ(t.step, static_cast<int>(i) + 1);
      ASSERT_EQ(t.distance, 0) << i;
      ASSERT_EQ(t.xA, t.xB);
    } else if (firstOfRunTwo == 0) {
      firstOfRunTwo = i;
    }
  }
  EXPECT_EQ(firstOfRunTwo, 10001U);
  const TraceLine& second = trace[firstOfRunTwo];
  EXPECT_EQ(second.run, 2);
  EXPECT_EQ(second.pass, 1);
  EXPECT_EQ(second.step, 1);
  EXPECT_EQ(second.xA, trace[0].xA);  // from the start point again
  EXPECT_GT(trace.back().distance, 0);
  EXPECT_GT(second.time, trace[firstOfRunTwo - 1].time);
  EXPECT_NEAR(trace[100].time - trace[0].time, 100 * 2.0 / 10001, 1e-4);  // the pace of a sound-off step
}

TEST_F(SimContract, TheRecordingHasAFrameEveryTenthOfASecondAndEachIsTheScreenshot) {
  const std::string s = script(throughTheMenus("10 28 2.7", "10 28 2.8") + "wait 1\nshot " + path("run.png") + "\n");
  const Outcome out = sim("--limit 4.5 --gif " + path("run.gif") + " " + s);
  ASSERT_EQ(out.status, 3) << out.err;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path("run.gif").c_str(), &error);
  ASSERT_NE(gif, nullptr);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  EXPECT_EQ(gif->SWidth, 720);
  EXPECT_EQ(gif->SHeight, 540);
  EXPECT_EQ(gif->ImageCount, 46);  // 0 to 4.5 s at 10 a second
  // The screen at the shot's moment, 3.4 s: frames 0 to 34 laid one on another.
  std::vector<std::uint8_t> screen(720 * 540);
  std::size_t storedPixels = 0;
  for (int f = 0; f <= 34; ++f) {
    const SavedImage& frame = gif->SavedImages[f];
    const GifImageDesc& d = frame.ImageDesc;
    GraphicsControlBlock control{};
    ASSERT_EQ(DGifSavedExtensionToGCB(gif, f, &control), GIF_OK);
    EXPECT_EQ(control.DelayTime, 10);  // hundredths of a second
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        const int number = frame.RasterBits[y * d.Width + x];
        if (number != control.TransparentColor) {  // unchanged pixels show through
          screen[static_cast<std::size_t>((d.Top + y) * 720 + d.Left + x)] = static_cast<std::uint8_t>(number);
          ++storedPixels;
        }
      }
    }
  }
  EXPECT_LT(storedPixels, 35U * 720 * 540 / 4);  // only what changed is stored as colours
  machine::Image shot;
  ASSERT_TRUE(machine::readPng(path("run.png"), shot));
  ASSERT_EQ(shot.width, 640);  // the graphics plane
  const ColorMapObject* colours = gif->SColorMap;
  ASSERT_GE(colours->ColorCount, 16);
  int lit = 0;
  for (int y = 0; y < 540; ++y) {
    for (int x = 0; x < 720; ++x) {
      const GifColorType c = colours->Colors[screen[static_cast<std::size_t>(y * 720 + x)]];
      const std::uint32_t rgb = (static_cast<std::uint32_t>(c.Red) << 16) | (c.Green << 8) | c.Blue;
      const int sx = (2 * x + 1) * 640 / (2 * 720);
      const int sy = (2 * y + 1) * 480 / (2 * 540);
      ASSERT_EQ(rgb, shot.pixels[static_cast<std::size_t>(sy * 640 + sx)]) << x << "," << y;
      lit += rgb != 0;
    }
  }
  EXPECT_GT(lit, 1000);
  DGifCloseFile(gif, &error);
}

TEST_F(SimContract, BadRecordingOptionsGiveStatusTwoAndSayWhy) {
  const std::string s = script("key x\n");
  const std::string nowhere = path("no/such/folder/file");
  const std::pair<std::string, std::string> cases[] = {
      {"--fps 0 --gif " + path("a.gif") + " " + s, "--fps"},
      {"--fps 101 " + s, "--fps"},
      {"--fps ten " + s, "--fps"},
      {"--gif " + nowhere + " " + s, nowhere},
      {"--trace " + nowhere + " " + s, nowhere},
      {"--trace", "--trace"},
  };
  for (const auto& [args, named] : cases) {
    const Outcome out = sim(args);
    EXPECT_EQ(out.status, 2) << args;
    EXPECT_NE(lines(out.err).at(0).find(named), std::string::npos) << out.err;
  }
}

TEST_F(SimContract, AtMaxTheMenusWaitsAreSkippedAndTheRunStepsOnVirtualTime) {
  // The menus with long waits; the run starts as the last number is read.
  const std::string s = script("wait 0.3\nkey Space\nwait 50\n" + toARun("10 28 2.5", "10 28 2.7"));
  const double runStart = 0.3 + 50 + 0.3 + 0.3 + 6 * 0.2 - 0.2;
  std::ostringstream limit;
  limit.precision(17);
  limit << runStart + 0.0002;
  const Outcome out = sim("--speed max --limit " + limit.str() + " --trace " + path("trace.tsv") + " " + s);
  ASSERT_EQ(out.status, 3) << out.err;
  const auto trace = readTrace(read(path("trace.tsv")));
  // 0.2 ms of statements of a nanosecond: some 13,000 steps, more than a pass.
  ASSERT_GT(trace.size(), 10001U);
  EXPECT_EQ(trace[10001].pass, 2);
  EXPECT_GE(trace.front().time, runStart);
  EXPECT_LT(trace.back().time - trace.front().time, 0.0002 + 0.001);  // the logic's lead on the clock
}

TEST_F(SimContract, AtMaxAKeyEndsTheWaitAtItsOwnMomentAndEveryOutputIsTheScripts) {
  // F1 half a minute into the view menu: the falling run starts then.
  const std::string s = script("wait 0.3\nkey Space\nwait 30\nkey F1\n");
  for (const std::string run : {"a", "b"}) {
    const Outcome out = sim("--speed max --tones " + path(run + ".tones") + " --gif " + path(run + ".gif") + " " + s);
    ASSERT_EQ(out.status, 0) << out.err;
  }
  EXPECT_EQ(read(path("a.tones")), read(path("b.tones")));
  EXPECT_EQ(read(path("a.gif")), read(path("b.gif")));
  const auto tones = lines(read(path("a.tones")));
  ASSERT_EQ(tones.size(), 22U);  // the rising run and the falling run
  const long fallingStart = std::stol(tones[11]);
  const auto unitAt = [](double seconds) { return static_cast<long>(seconds * 1193182 / 2048); };
  EXPECT_GE(fallingStart, unitAt(30.3));
  EXPECT_LE(fallingStart, unitAt(30.3 + 0.03));
}

TEST_F(SimContract, AtMaxHowLongTheTitleWaitsChangesNothingThatFollows) {
  // Every poll of the title's wait redraws its frame in fresh colours, so
  // the view menu's colours tell how many polls it took. At max the wait
  // moves on to the key press after the same few turns however long it is;
  // at speed 1 a longer wait takes more turns.
  const auto menuColours = [&](const std::string& speed, const std::string& wait) {
    const std::string s = script("wait " + wait + "\nkey Space\nwait 0.3\nattrs " + path("menu.attrs") + "\nkey x\n");
    EXPECT_EQ(sim("--speed " + speed + " " + s).status, 0) << speed << " " << wait;
    return read(path("menu.attrs"));
  };
  EXPECT_EQ(menuColours("max", "1"), menuColours("max", "2"));
  EXPECT_NE(menuColours("1", "1"), menuColours("1", "2"));
}

}  // namespace
}  // namespace attractor::testing
