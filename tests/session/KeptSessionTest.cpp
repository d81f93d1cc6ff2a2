// A session kept on a machine whose clock and key timing no script could
// foresee, replayed by attractor-sim: every step, tone and screen the same.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "machine/session/SessionFormat.h"
#include "machine/session/SessionPlayer.h"
#include "machine/session/SessionRecorder.h"
#include "machine/sound/SpeakerRecording.h"
#include "machine/virtual/ScreenDumps.h"
#include "programs/KeptSessionFile.h"
#include "programs/RunProgram.h"
#include "programs/sim/StepTrace.h"
#include "services/time/Pace.h"
#include "services/time/TickClock.h"
#include "tests/support/BuildPaths.h"

namespace attractor::testing {
namespace {

namespace fs = std::filesystem;
using machine::KeyPress;
using machine::Modifiers;

struct TimedPress {
  std::int64_t atNanos;
  KeyPress press;
};

// Like the window: the clock runs on while the logic computes, sleeps
// overshoot, the logic now and then stalls, presses arrive whenever the
// user makes them (in the middle of the logic's statements), and the sound
// thread runs the tone timer 12 ms behind the clock (here only while the
// logic sleeps: it reads the clock under the tone generator's lock, which a
// real sound thread would simply wait for).
class UnpredictableMachine final : public machine::Machine {
 public:
  UnpredictableMachine(std::vector<TimedPress> presses, std::uint64_t seed)
      : presses_(std::move(presses)), random_(seed) {}
  // Something else the user does at a moment (as pressing Pause).
  void at(std::int64_t nanos, std::function<void()> call) { calls_.emplace_back(nanos, std::move(call)); }

  machine::DisplayMemory& display() override { return display_; }
  void setEventSink(machine::MachineEvents* sink) override { sink_ = sink; }
  [[nodiscard]] std::int64_t nowNanos() override {
    now_ += std::uniform_int_distribution<std::int64_t>(0, 40'000)(random_);
    if (std::uniform_int_distribution<int>(0, 1500)(random_) == 0) {
      now_ += std::uniform_int_distribution<std::int64_t>(5'000'000, 60'000'000)(random_);  // a stall
    }
    arrive(false);
    return now_;
  }
  [[nodiscard]] double timeOfDayAtStartSeconds() const override { return 43210.987654321; }
  void sleepUntil(std::int64_t nanos) override {
    if (next_ < presses_.size() && presses_[next_].atNanos <= nanos) {
      now_ = std::max(now_, presses_[next_].atNanos);
    } else {
      now_ = std::max(now_, nanos + std::uniform_int_distribution<std::int64_t>(0, 300'000)(random_));
    }
    arrive(true);
  }
  void setSpeaker(const machine::SpeakerChange& change) override { speakerLog_.push_back(change); }

  [[nodiscard]] const std::vector<machine::SpeakerChange>& speakerLog() const { return speakerLog_; }
  [[nodiscard]] std::int64_t realNanos() const { return now_; }

 private:
  void arrive(bool sound) {
    while (nextCall_ < calls_.size() && calls_[nextCall_].first <= now_) {
      calls_[nextCall_++].second();
    }
    if (sink_ == nullptr) {
      return;
    }
    while (next_ < presses_.size() && presses_[next_].atNanos <= now_) {
      static_cast<void>(sink_->keyPressed(presses_[next_++].press));
    }
    if (sound) {
      sink_->runToneTimer(now_ - 12'000'000);
    }
  }

  machine::DisplayMemory display_;
  machine::MachineEvents* sink_ = nullptr;
  std::vector<TimedPress> presses_;
  std::size_t next_ = 0;
  std::vector<std::pair<std::int64_t, std::function<void()>>> calls_;
  std::size_t nextCall_ = 0;
  std::int64_t now_ = 0;
  std::mt19937_64 random_;
  std::vector<machine::SpeakerChange> speakerLog_;
};

// Between the logic and the recorder: writes the graphics plane as the
// logic is handed F1, the screen the window showed then.
class ScreenAtF1 final : public machine::Machine, private machine::MachineEvents {
 public:
  ScreenAtF1(machine::Machine& inner, std::string file) : inner_(inner), file_(std::move(file)) {}
  machine::DisplayMemory& display() override { return inner_.display(); }
  void setEventSink(machine::MachineEvents* sink) override {
    sink_ = sink;
    inner_.setEventSink(sink != nullptr ? this : nullptr);
  }
  [[nodiscard]] std::int64_t nowNanos() override { return inner_.nowNanos(); }
  [[nodiscard]] double timeOfDayAtStartSeconds() const override { return inner_.timeOfDayAtStartSeconds(); }
  void sleepUntil(std::int64_t nanos) override { inner_.sleepUntil(nanos); }
  void setSpeaker(const machine::SpeakerChange& change) override { inner_.setSpeaker(change); }

 private:
  machine::PressOutcome keyPressed(const KeyPress& press) override {
    if (press.makeCode == machine::code(machine::MakeCode::F1)) {
      machine::DisplaySnapshot snapshot;
      inner_.display().snapshot(snapshot, true);
      std::ofstream out(file_, std::ios::binary);
      machine::writePlanePgm(snapshot, out);
    }
    return sink_->keyPressed(press);
  }
  void closeRequested() override { sink_->closeRequested(); }
  void runToneTimer(std::int64_t untilNanos) override { sink_->runToneTimer(untilNanos); }

  machine::Machine& inner_;
  machine::MachineEvents* sink_ = nullptr;
  std::string file_;
};

KeyPress pressOf(std::uint8_t makeCode, bool shift = false) {
  return machine::pcKeyPressFor(machine::usLayoutEvent(makeCode, false, Modifiers{shift, false, false}, true, false));
}

KeyPress pressTyping(char c) {
  const auto key = machine::keyForCharacter(c);
  return pressOf(key->makeCode, key->shift);
}

// Title, the view and sound menus, six numbers, then s, f and F1 in the run;
// with pcPause, Pause held the run for a while after the s presses and a
// Space went on.
std::vector<TimedPress> sessionPresses(char sound, const std::string& numbers, bool pcPause = false) {
  std::vector<TimedPress> presses;
  std::int64_t at = 300'000'000;
  auto press = [&](const KeyPress& key, std::int64_t after) {
    at += after;
    presses.push_back({at, key});
  };
  press(pressOf(57), 0);  // Space on the title
  press(pressTyping('2'), 350'000'000);
  press(pressTyping(sound), 310'000'000);
  for (const char c : numbers) {
    press(c == '\n' ? pressOf(28) : pressTyping(c), 47'000'000);
  }
  press(pressTyping('s'), 500'000'000);
  press(pressTyping('s'), 130'000'000);
  if (pcPause) {
    press(pressOf(machine::code(machine::MakeCode::Pause)), 170'000'000);
    press(pressOf(57), 900'000'000);
  }
  press(pressTyping('f'), 400'000'000);
  press(pressOf(machine::code(machine::MakeCode::F1)), 600'000'000);
  return presses;
}

class KeptSession : public ::testing::Test {
 protected:
  KeptSession() : dir_(fs::temp_directory_path() / ("kept-session-" + std::to_string(::getpid()) + "-" + name())) {
    fs::create_directories(dir_);
  }
  ~KeptSession() override { fs::remove_all(dir_); }
  static std::string name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }
  std::string path(const std::string& file) const { return (dir_ / file).string(); }
  static std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  int sim(const std::string& args, std::string* err = nullptr) const {
    const std::string errFile = path("stderr.txt");
    const int raw = std::system((std::string(simulatorCommand()) + " " + args + " 2>" + errFile).c_str());
    if (err != nullptr) {
      *err = read(errFile);
    }
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

  // Plays a session on the unpredictable machine, keeping it, its trace,
  // tones and F1 screen; the session's text.
  std::string play(const std::vector<TimedPress>& presses, std::uint64_t seed, bool layers) {
    UnpredictableMachine real(presses, seed);
    machine::SessionRecorder recorder(real, layers ? "attractor-layers" : "attractor", "1");
    ScreenAtF1 logicMachine(recorder, path("played.pgm"));
    sim::StepTrace trace;
    std::string error;
    EXPECT_TRUE(trace.open(path("played.trace"), error)) << error;
    const auto result = runProgram(logicMachine, services::kDefaultStatementNanos, !layers, nullptr, &trace);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(trace.close());
    const services::TickClock clock(recorder);
    std::ofstream tones(path("played.tones"), std::ios::binary);
    machine::writeToneLog(machine::soundedTones(real.speakerLog(), clock.unitAt(0), clock.unitAt(recorder.nowNanos())),
                          tones);
    return recorder.sessionText();
  }

  struct Playback {
    int status;
    bool parted;
    std::int64_t realEndNanos;
    std::string earlyInPause, lateInPause;  // the screen's plane
  };
  // Plays a kept session back on another unpredictable machine, whose
  // presses are the viewer's, keeping the trace, tones and F1 screen as
  // `prefix`.*; a pause from pauseAt to resumeAt when they are given.
  Playback playBack(const std::string& session, const std::vector<TimedPress>& viewer, std::uint64_t seed,
                    const std::string& prefix, std::int64_t pauseAt = -1, std::int64_t resumeAt = -1) {
    auto read = readKeptSession(session);
    EXPECT_TRUE(std::holds_alternative<attractor::KeptSession>(read)) << std::get<std::string>(read);
    attractor::KeptSession& kept = std::get<attractor::KeptSession>(read);
    UnpredictableMachine real(viewer, seed);
    machine::SessionPlayer player(real, kept.timeOfDayAtStartSeconds, kept.inputs, kept.lates, kept.endNanos);
    Playback playback{};
    auto plane = [&real] {
      machine::DisplaySnapshot snapshot;
      real.display().snapshot(snapshot, true);
      std::ostringstream out;
      machine::writePlanePgm(snapshot, out);
      return out.str();
    };
    if (pauseAt >= 0) {
      real.at(pauseAt, [&player] { player.togglePause(); });
      real.at(pauseAt + 100'000'000, [&] { playback.earlyInPause = plane(); });
      real.at(resumeAt - 10'000'000, [&] { playback.lateInPause = plane(); });
      real.at(resumeAt, [&player] { player.togglePause(); });
    }
    ScreenAtF1 logicMachine(player, path(prefix + ".pgm"));
    sim::StepTrace trace;
    std::string error;
    EXPECT_TRUE(trace.open(path(prefix + ".trace"), error)) << error;
    const auto result = runProgram(logicMachine, kept.statementNanos, !kept.layers, nullptr, &trace);
    EXPECT_TRUE(trace.close());
    const services::TickClock clock(player);
    std::ofstream tones(path(prefix + ".tones"), std::ios::binary);
    machine::writeToneLog(machine::soundedTones(real.speakerLog(), clock.unitAt(0), clock.unitAt(player.nowNanos())),
                          tones);
    playback.status = result.status;
    playback.parted = player.parted();
    playback.realEndNanos = real.realNanos();
    return playback;
  }

  // The session with a pixels dump just before F1 is handed over.
  std::string withScreenAtF1(const std::string& session) const {
    const std::string f1Token = machine::pressToken(pressOf(machine::code(machine::MakeCode::F1)));
    const auto at = session.find("input " + f1Token);
    return session.substr(0, at) + "pixels " + path("replayed.pgm") + "\n" + session.substr(at);
  }

  fs::path dir_;
};

TEST_F(KeptSession, ReplaysEveryStepToneAndTheScreenAtF1) {
  struct Case {
    const char* what;
    char sound;
    std::string numbers;
    bool layers;
    long minSteps;  // trace lines the run reaches at least before F1
    bool pcPause = false;
  };
  const Case cases[] = {
      {"sound off, layers", '0', "10\n28\n2.5\n10\n28\n2.7\n", true, 1000},
      {"sound on", '1', "10\n28\n2.5\n10\n28.5\n2.5\n", false, 50},
      // orbiterB overflows in its first step: faults and the points not drawn
      {"a fault", '0', "10\n28\n2.5\n10\n1e4932\n2.5\n", true, 1000},
      // the logic held in the run by Pause, with sound on, until a Space
      {"a pause in the run", '1', "10\n28\n2.5\n10\n28.5\n2.5\n", false, 50, true},
  };
  std::uint64_t seed = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string session = play(sessionPresses(c.sound, c.numbers, c.pcPause), seed++, c.layers);
    if (c.pcPause) {
      const std::string pauseToken = machine::pressToken(pressOf(machine::code(machine::MakeCode::Pause)));
      EXPECT_NE(session.find("input " + pauseToken), std::string::npos) << "the pause should be in the session";
    }
    EXPECT_NE(session.find("\nlate "), std::string::npos) << "the stalls should have been written down";
    EXPECT_LT(session.size(), 4000U);
    std::ofstream(path("kept.session")) << withScreenAtF1(session);
    std::string err;
    ASSERT_EQ(
        sim("--trace " + path("replayed.trace") + " --tones " + path("replayed.tones") + " " + path("kept.session"),
            &err),
        0)
        << err;
    const std::string trace = read(path("played.trace"));
    EXPECT_GT(std::count(trace.begin(), trace.end(), '\n'), c.minSteps);
    EXPECT_TRUE(trace == read(path("replayed.trace"))) << "the traces differ";
    const std::string tones = read(path("played.tones"));
    EXPECT_FALSE(tones.empty());
    EXPECT_EQ(tones, read(path("replayed.tones")));
    const std::string screen = read(path("played.pgm"));
    EXPECT_GT(screen.size(), 640U * 480U);
    EXPECT_TRUE(screen == read(path("replayed.pgm"))) << "the screens at F1 differ";
  }
}

TEST_F(KeptSession, PlaysBackAsKeptWhateverTheViewerPressesAndPausesUntilEscape) {
  const std::string session = play(sessionPresses('1', "10\n28\n2.5\n10\n28.5\n2.5\n"), 7, false);
  const std::string kept = read(path("played.trace"));
  ASSERT_GT(std::count(kept.begin(), kept.end(), '\n'), 50);
  // The viewer types a different session, which must not reach the program.
  const auto viewer = sessionPresses('0', "3\n4\n5\n6\n7\n8\n");
  const Playback plain = playBack(session, viewer, 8, "back");
  EXPECT_EQ(plain.status, 0);
  EXPECT_FALSE(plain.parted);
  EXPECT_TRUE(kept == read(path("back.trace"))) << "the traces differ";
  EXPECT_EQ(read(path("played.tones")), read(path("back.tones")));
  EXPECT_TRUE(read(path("played.pgm")) == read(path("back.pgm"))) << "the screens at F1 differ";

  const Playback paused = playBack(session, viewer, 9, "paused", 2'000'000'000, 3'500'000'000);
  EXPECT_TRUE(kept == read(path("paused.trace"))) << "a pause changed the session";
  EXPECT_GE(paused.realEndNanos - plain.realEndNanos, 1'400'000'000) << "the pause did not hold the session";
  EXPECT_FALSE(paused.earlyInPause.empty());
  EXPECT_TRUE(paused.earlyInPause == paused.lateInPause) << "the orbits went on during the pause";

  std::vector<TimedPress> escape = viewer;
  escape.push_back({3'000'000'000, pressOf(machine::code(machine::MakeCode::Escape))});
  std::sort(escape.begin(), escape.end(), [](const auto& a, const auto& b) { return a.atNanos < b.atNanos; });
  const Playback ended = playBack(session, escape, 10, "ended");
  EXPECT_EQ(ended.status, 0);
  const std::string cut = read(path("ended.trace"));
  EXPECT_LT(ended.realEndNanos, plain.realEndNanos - 500'000'000);
  EXPECT_FALSE(cut.empty());
  EXPECT_LT(cut.size(), kept.size());
  EXPECT_EQ(kept.substr(0, cut.size()), cut) << "up to Escape the playback is the session";
}

// A short kept session written as the recorder writes one: the title's key
// and the menus' "x", with a late reading when asked for (at a moment where
// the logic reads the clock only once, so it is never met).
std::string shortSession(bool late = false) {
  machine::SessionWriter writer("attractor", 36'000'000'000'000, "1");
  writer.input(400'000'000, {{pressOf(57)}, false});
  if (late) {
    writer.late(900'000'000, 2, 7'000'000);
  }
  writer.input(1'300'000'000, {{pressTyping('x')}, false});
  return writer.finished(1'500'000'000);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST_F(KeptSession, RefusesAFileEditedNewerOrKeptByAnotherProgramInOneLine) {
  const std::string whole = shortSession();
  const std::string x = machine::pressToken(pressTyping('x'));
  const std::string y = machine::pressToken(pressTyping('y'));
  struct Case {
    const char* what;
    std::string text;
    const char* says;
    bool runs = false;  // refused only when the replay finds it out
  };
  const std::string withLate = shortSession(true);
  const Case cases[] = {
      {"a press edited", replaced(whole, x, y), "changed"},
      {"a wait edited", replaced(whole, "wait 0.4\n", "wait 0.5\n"), "changed"},
      {"the clock edited", replaced(whole, "clock 36000\n", "clock 36001\n"), "changed"},
      {"a late reading taken out", replaced(withLate, "late 2 0.007\n", ""), "taken out or added"},
      {"a late reading never met", withLate, "never met", true},
      {"a press added", replaced(whole, "input " + x, "input " + y + "\ninput " + x), "taken out or added"},
      {"a newer version", replaced(whole, "session 1\n", "session 2\n"), "newer"},
      {"a key line put in", replaced(whole, "input " + x, "key x\ninput " + x), "no key lines"},
  };
  // The untouched session is taken, with dump lines put in.
  std::ofstream(path("whole.session")) << replaced(whole, "input " + x, "text " + path("menu.txt") + "\ninput " + x);
  std::string err;
  ASSERT_EQ(sim(path("whole.session"), &err), 0) << err;
  EXPECT_NE(read(path("menu.txt")).find('1'), std::string::npos) << "the view menu was dumped";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(path("bad.session"), std::ios::binary | std::ios::trunc) << c.text;
    // A session that parts keeps every output of the part that replayed.
    const std::vector<std::string> outputs = {path("never.txt"), path("never.gif"), path("never.tones"),
                                              path("never.wav")};
    EXPECT_EQ(sim("--trace " + outputs[0] + " --gif " + outputs[1] + " --tones " + outputs[2] + " --wav " + outputs[3] +
                      " " + path("bad.session"),
                  &err),
              2);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    for (const std::string& output : outputs) {
      EXPECT_EQ(fs::exists(output), c.runs) << output << ": nothing of a session refused as read runs";
      EXPECT_EQ(!read(output).empty(), c.runs) << output;
      fs::remove(output);
    }
  }
}

// The number of the line that holds the text's byte `at`.
int lineAt(const std::string& text, std::size_t at) {
  return static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n')) + 1;
}

TEST_F(KeptSession, ACutSessionReplaysToItsLastWholeLineAndSaysWhere) {
  const std::string x = machine::pressToken(pressTyping('x'));
  // A text dump of the view menu just before the menus' "x".
  const std::string whole = replaced(shortSession(), "input " + x, "text " + path("menu.txt") + "\ninput " + x);
  const std::size_t end = whole.find("end ");
  const std::size_t input = whole.find("input " + x);
  struct Case {
    const char* what;
    std::string text;
    int line;
  };
  const Case cases[] = {
      {"cut before its end line", whole.substr(0, end), lineAt(whole, end)},
      {"cut inside its end line", whole.substr(0, whole.size() - 5), lineAt(whole, end)},
      {"cut inside its last input line", whole.substr(0, input + 9), lineAt(whole, input)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(path("cut.session"), std::ios::binary | std::ios::trunc) << c.text;
    fs::remove(path("menu.txt"));
    std::string err;
    EXPECT_EQ(sim(path("cut.session"), &err), 0) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("cut short at line " + std::to_string(c.line) + " "), std::string::npos) << err;
    EXPECT_NE(read(path("menu.txt")).find('1'), std::string::npos) << "the replay reached the view menu";
  }
  // A --limit past the cut does not carry the replay beyond what was kept;
  // one before it ends the replay there, as a limit does.
  // (Cut inside the menus' "x", so that nothing kept ends the program.)
  std::ofstream(path("cut.session"), std::ios::binary | std::ios::trunc) << cases[2].text;
  EXPECT_EQ(sim("--limit 1000 " + path("cut.session")), 0);
  EXPECT_EQ(sim("--limit 0.5 " + path("cut.session")), 3);
}

TEST_F(KeptSession, PlaybackEndsWhereItPartsFromTheSession) {
  // Kept by a program that read the clock twice at 0.9 s, where this one
  // reads it once: the playback ends there, before the menus' "x".
  const Playback parted = playBack(shortSession(true), {}, 12, "parted");
  EXPECT_TRUE(parted.parted);
  EXPECT_LT(parted.realEndNanos, 1'200'000'000);
  const Playback whole = playBack(shortSession(false), {}, 12, "whole");
  EXPECT_FALSE(whole.parted);
  EXPECT_GT(whole.realEndNanos, 1'300'000'000);
  // Cut short inside the line of the menus' "x": the playback ends at the
  // moment of its last whole line, as Escape ends it.
  const std::string text = shortSession(false);
  const Playback cut =
      playBack(text.substr(0, text.find("input " + machine::pressToken(pressTyping('x'))) + 3), {}, 12, "cut");
  EXPECT_FALSE(cut.parted);
  EXPECT_EQ(cut.status, 0);
  EXPECT_GE(cut.realEndNanos, 1'300'000'000);
  EXPECT_LT(cut.realEndNanos, whole.realEndNanos);
}

}  // namespace
}  // namespace attractor::testing
