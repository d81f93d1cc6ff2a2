// The command-line contract of attractor-sim, run as a separate process.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "machine/FrameRenderer.h"
#include "machine/PngFile.h"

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
    const std::string command = std::string(ATTRACTOR_SIM) + " " + args + " 2>" + err;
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
  const std::string golden = ATTRACTOR_GOLDEN_DIR;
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
  const std::string golden = ATTRACTOR_GOLDEN_DIR;
  ASSERT_EQ(sim("--tones " + path("run.tones") + " " + golden + "/sound-on-run.script").status, 0);
  EXPECT_EQ(read(path("run.tones")), read(golden + "/sound-on-run.tones"));
}

}  // namespace
}  // namespace attractor::testing
