// What attractor-sim does when an output cannot be written or an input is
// refused: one named line, status 2, and every other output complete.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/BuildPaths.h"
#include "tests/support/ScratchDisk.h"

namespace attractor::testing {
namespace {

namespace fs = std::filesystem;

// Runs the simulator binary named by ATTRACTOR_SIM through the shell and judges it from outside,
// by its exit status, its standard error and the files it leaves. The fixture gives a test a
// folder of its own, and run() sends standard error to a file there, which is read back
// afterwards. For write failures, sessionWith() builds a script and command line, and FullDisk
// wraps that command so that one output lands on a full disk while the rest are compared with a
// good run. The other tests pass bad command lines and scripts and expect an exact message.
std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// std::system returns a wait status, not an exit code, so the code has to be unpacked. A shell
// that did not exit normally gives -1, which equals neither 0 nor 2 and so fails the tests'
// checks.
int statusOf(int raw) {
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

class SimFailure : public ::testing::Test {
 protected:
  // The process id and the test's name keep apart the folders of tests that run at the same time.
  SimFailure() : dir_(fs::temp_directory_path() / ("sim-failure-" + std::to_string(::getpid()) + "-" + name())) {
    fs::create_directories(dir_);
  }
  ~SimFailure() override { fs::remove_all(dir_); }

  static std::string name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }
  [[nodiscard]] std::string path(const std::string& file) const { return (dir_ / file).string(); }

  struct Outcome {
    int status = -1;
    std::string err;
  };
  // The redirection comes after the whole command, so for a command from around() it is outside
  // the quotes: the message goes to the real disk and not to the full one. Each run overwrites the
  // file of the run before.
  Outcome run(const std::string& command) {
    const int raw = std::system((command + " 2>" + path("stderr.txt")).c_str());
    return {statusOf(raw), readFile(path("stderr.txt"))};
  }

  fs::path dir_;
};

// Every kind of output, in the given folder; the session from the title
// through a menu to the exit path, which sounds its tones.
struct Session {
  std::map<std::string, std::string> files;  // output name -> path
  std::string script;
  std::string arguments;
};

// These names are the keys of the file maps. sessionWith() looks up each of them with at(), which
// throws if one is missing.
const char* const kOutputs[] = {"tones", "wav", "trace", "gif", "text", "attrs", "pixels", "shot"};

Session sessionWith(const std::map<std::string, std::string>& files, const std::string& scriptPath) {
  Session s{files, scriptPath, ""};
  std::ofstream(scriptPath) << "wait 0.3\ntext " << files.at("text") << "\nattrs " << files.at("attrs") << "\npixels "
                            << files.at("pixels") << "\nshot " << files.at("shot") << "\nkey Space\nwait 0.3\nkey x\n";
  s.arguments = "--tones " + files.at("tones") + " --wav " + files.at("wav") + " --trace " + files.at("trace") +
                " --gif " + files.at("gif") + " " + scriptPath;
  return s;
}

// How each output is named: in the line of a failure while it is written
// (dumps with their script line), and in a refusal before the run.
struct OutputNames {
  const char* failure;
  const char* refusal;
};
const std::map<std::string, OutputNames> kNames = {
    {"tones", {"cannot write the tone log FILE (WHY)", "--tones"}},
    {"wav", {"cannot write the sound recording FILE (WHY)", "--wav"}},
    {"trace", {"cannot write the trace FILE (WHY)", "--trace"}},
    {"gif", {"cannot write the recording FILE (WHY)", "--gif"}},
    {"text", {"SCRIPT:2: cannot write FILE (WHY)", "line 2's text"}},
    {"attrs", {"SCRIPT:3: cannot write FILE (WHY)", "line 3's attrs"}},
    {"pixels", {"SCRIPT:4: cannot write FILE (WHY)", "line 4's pixels"}},
    {"shot", {"SCRIPT:5: cannot write FILE (WHY)", "line 5's shot"}},
};

std::string filledIn(std::string text, const std::string& file, const std::string& why, const std::string& script) {
  for (const auto& [word, value] : {std::pair{"FILE", file}, std::pair{"WHY", why}, std::pair{"SCRIPT", script}}) {
    if (const auto at = text.find(word); at != std::string::npos)
      text.replace(at, std::string(word).size(), value);
  }
  return text;
}

class SimFaults : public SimFailure {
 protected:
  // The whole session's outputs, written where nothing fails.
  void SetUp() override {
    for (const char* output : kOutputs) reference_[output] = path(std::string("reference.") + output);
    const Session whole = sessionWith(reference_, path("reference.script"));
    ASSERT_EQ(run(std::string(simulatorCommand()) + " " + whole.arguments).status, 0);
    for (const char* output : kOutputs) ASSERT_FALSE(readFile(reference_[output]).empty()) << output;
  }
  // The session with one output at `failing`, every other one beside the
  // test's files under a name of this case.
  Session sessionFailing(const std::string& failing, const std::string& at, const std::string& name) {
    std::map<std::string, std::string> files;
    for (const char* output : kOutputs) {
      files[output] = output == failing ? at : path(name + "." + output);
    }
    return sessionWith(files, path(name + ".script"));
  }
  // Every output but the failing one is the reference's, or (refused
  // before the run) none was written.
  void expectOthers(const Session& session, const std::string& failing, bool ran) {
    for (const char* output : kOutputs) {
      if (output == failing)
        continue;
      if (ran) {
        EXPECT_TRUE(readFile(session.files.at(output)) == readFile(reference_.at(output)))
            << output << " with " << failing << " failing";
      } else {
        EXPECT_FALSE(fs::exists(session.files.at(output))) << output << " written before a refusal";
      }
    }
  }
  std::map<std::string, std::string> reference_;
};

const char kOldBytes[] = "an earlier file, kept\n";

// A full or read-only disk: the old file at the output's name is kept
// byte for byte and nothing else is left on the disk.
TEST_F(SimFaults, AFullOrReadOnlyDiskKeepsTheOldFileWholeAndNamesTheOutput) {
  struct Fault {
    const char* what;
    ScratchDisk::State state;
    bool ran;  // found while writing, not before the run
    const char* why;
  };
  const Fault faults[] = {
      {"full", ScratchDisk::State::full, true, "No space left on device"},
      {"read-only", ScratchDisk::State::readOnly, false, "Read-only file system"},
  };
  for (const Fault& fault : faults) {
    for (const char* failing : kOutputs) {
      const std::string name = std::string(fault.what) + "-" + failing;
      SCOPED_TRACE(name);
      const ScratchDisk disk(dir_ / name);
      if (!disk.available())
        GTEST_SKIP() << ScratchDisk::whyNot();
      const std::string target = (disk.folder() / (std::string("out.") + failing)).string();
      const Session session = sessionFailing(failing, target, name);
      const fs::path after = dir_ / (name + "-after");
      const Outcome out = run(disk.around(std::string("printf '%s' '") + kOldBytes + "' > " + target, fault.state,
                                          std::string(simulatorCommand()) + " " + session.arguments, after));
      EXPECT_EQ(out.status, 2);
      const std::string line =
          fault.ran ? filledIn(kNames.at(failing).failure, target, fault.why, session.script)
                    : "cannot write " + std::string(kNames.at(failing).refusal) + " " + target + " (" + fault.why + ")";
      EXPECT_EQ(out.err, "attractor-sim: " + line + "\n");
      EXPECT_EQ(readFile(after / (std::string("out.") + failing)), kOldBytes);
      std::vector<std::string> left;
      for (const auto& entry : fs::directory_iterator(after)) left.push_back(entry.path().filename().string());
      std::sort(left.begin(), left.end());
      const std::vector<std::string> kept = fault.ran ? std::vector<std::string>{"fill", std::string("out.") + failing}
                                                      : std::vector<std::string>{std::string("out.") + failing};
      EXPECT_EQ(left, kept) << "a partial file was left";
      expectOthers(session, failing, fault.ran);
    }
  }
}

// Names that take no file are refused before anything runs, in one line
// with the reason, and what is in the way is left as it was.
TEST_F(SimFaults, AnOutputWhoseNameTakesNoFileIsRefusedBeforeTheRun) {
  fs::create_directories(path("in-the-way"));
  std::ofstream(path("a-file")) << kOldBytes;
  struct Fault {
    const char* what;
    std::string at;  // for output X, with X put in
    const char* why;
  };
  const Fault faults[] = {
      {"a folder at the name", path("in-the-way"), "Is a directory"},
      {"a FIFO at the name", path("fifo-X"), "it is a FIFO: only --trace streams into one"},
      {"a missing folder", path("missing/out.X"), "No such file or directory"},
      {"a file for a folder", path("a-file/out.X"), "Not a directory"},
      {"a device", "/dev/null", "it is a character device, not a regular file"},
  };
  for (const Fault& fault : faults) {
    for (const char* failing : kOutputs) {
      // The trace streams into a FIFO (tested on its own).
      if (std::string(fault.what) == "a FIFO at the name" && std::string(failing) == "trace")
        continue;
      std::string target = fault.at;
      if (const auto x = target.find('X'); x != std::string::npos)
        target.replace(x, 1, failing);
      if (std::string(fault.what) == "a FIFO at the name") {
        ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
      }
      const std::string name = std::string("refused-") + failing;
      SCOPED_TRACE(std::string(fault.what) + " for " + failing);
      const Session session = sessionFailing(failing, target, name);
      // A FIFO nobody reads must not hold the simulator up.
      const Outcome out = run("timeout 60 " + std::string(simulatorCommand()) + " " + session.arguments);
      EXPECT_EQ(out.status, 2);
      EXPECT_EQ(out.err, "attractor-sim: cannot write " + std::string(kNames.at(failing).refusal) + " " + target +
                             " (" + fault.why + ")\n");
      expectOthers(session, failing, false);
      fs::remove(path("fifo-") + failing);
    }
  }
  EXPECT_TRUE(fs::is_empty(path("in-the-way")));
  EXPECT_EQ(readFile(path("a-file")), kOldBytes);
}

// The shell command started as a shell starts one (an emulator cannot fork
// the test's own process), with standard output `output` when given; its
// status and what it used, once it has ended.
struct Ended {
  int status = -1;
  rusage usage{};
};
Ended runSpawned(const std::string& command, int output = -1) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output >= 0) {
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  }
  const std::string shell = "/bin/sh";
  std::vector<char*> args = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(command.c_str()),
                             nullptr};
  pid_t child = 0;
  Ended ended;
  if (posix_spawn(&child, shell.c_str(), &actions, nullptr, args.data(), environ) == 0) {
    int raw = 0;
    ::wait4(child, &raw, 0, &ended.usage);
    ended.status = statusOf(raw);
  }
  posix_spawn_file_actions_destroy(&actions);
  return ended;
}

// The sim's status when run with standard output a pipe whose reader has
// already gone.
int statusWithAClosedReader(const std::string& command) {
  int ends[2];
  if (::pipe(ends) != 0)
    return -1;
  ::close(ends[0]);
  const int status = runSpawned(command, ends[1]).status;
  ::close(ends[1]);
  return status;
}

// A file its owner made read-only stays, though its folder would take a
// new file of its name; as root, the simulator is run as nobody, for whom
// the file is read-only too.
TEST_F(SimFaults, AReadOnlyFileInAWritableFolderIsNotReplaced) {
  fs::permissions(dir_, fs::perms::all);  // where the other outputs go
  const std::string folder = path("open-folder");
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::all);
  for (const char* failing : kOutputs) {
    SCOPED_TRACE(failing);
    const std::string target = folder + "/old." + failing;
    std::ofstream(target) << kOldBytes;
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const Session session = sessionFailing(failing, target, std::string("read-only-") + failing);
    const std::string as = ::geteuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "";
    const Outcome out = run(as + simulatorCommand() + " " + session.arguments);
    EXPECT_EQ(out.status, 2);
    EXPECT_EQ(out.err, "attractor-sim: cannot write " + std::string(kNames.at(failing).refusal) + " " + target +
                           " (Permission denied)\n");
    EXPECT_EQ(readFile(target), kOldBytes);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 8);
}

TEST_F(SimFaults, AClosedPipeFailsTheTraceAloneAndEveryOtherOutputIsWritten) {
  const Session session = sessionFailing("trace", "-", "piped");
  const int status =
      statusWithAClosedReader(std::string(simulatorCommand()) + " " + session.arguments + " 2>" + path("stderr.txt"));
  EXPECT_EQ(status, 2) << "not ended by SIGPIPE";
  EXPECT_EQ(readFile(path("stderr.txt")), "attractor-sim: cannot write the trace - (Broken pipe)\n");
  expectOthers(session, "trace", true);
}

TEST_F(SimFaults, TheTraceStreamsIntoAFifoWaitingForItsReaderAndSayingSo) {
  const std::string fifo = path("trace.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const Session session = sessionFailing("trace", fifo, "fifo");
  const std::string err = path("fifo.err");
  const std::string status = path("fifo.status");
  ASSERT_EQ(std::system((std::string("{ ") + simulatorCommand() + " " + session.arguments + " 2>" + err +
                         "; echo $? > " + status + "; } &")
                            .c_str()),
            0);
  // The reader comes once the simulator has said that it waits for one.
  const std::string waiting = "attractor-sim: waiting for a reader of the FIFO " + fifo + "\n";
  for (int i = 0; i < 6000 && readFile(err) != waiting; ++i) ::usleep(10'000);
  ASSERT_EQ(readFile(err), waiting);
  ASSERT_EQ(std::system(("cat " + fifo + " > " + path("fifo.trace")).c_str()), 0);
  for (int i = 0; i < 6000 && readFile(status).empty(); ++i) ::usleep(10'000);
  EXPECT_EQ(readFile(status), "0\n");
  EXPECT_TRUE(readFile(path("fifo.trace")) == readFile(reference_.at("trace")));
  EXPECT_EQ(readFile(err), waiting);
  expectOthers(session, "trace", true);
}

TEST_F(SimFailure, AFolderRemovedWhileTheSessionRunsIsNamedForEachOutputInIt) {
  // A run whose trace is far more than a pipe holds; its reader removes the
  // folder at the first bytes and only then reads on, while the dumps late
  // in the run, the recording, the tone log and the WAV are still to be put
  // there.
  const std::string script = path("run.script");
  const std::string folder = path("going");
  std::ofstream(script) << "wait 0.3\nkey Space\nwait 0.3\nkey 1\nwait 0.3\nkey 0\nwait 0.3\n"
                           "type 10\\n\nwait 0.2\ntype 28\\n\nwait 0.2\ntype 2.5\\n\nwait 0.2\n"
                           "type 10\\n\nwait 0.2\ntype 28\\n\nwait 0.2\ntype 2.7\\n\nwait 2\ntext "
                        << path("late.txt") << "\ntext " << folder << "/t.txt\nattrs " << folder << "/a.txt\npixels "
                        << folder << "/p.pgm\nshot " << folder << "/s.png\n";
  fs::create_directories(folder);
  const std::string gif = folder + "/out.gif";
  const std::string tones = folder + "/out.tones";
  const std::string wav = folder + "/out.wav";
  const std::string sim = std::string(simulatorCommand()) + " --limit 5 --gif " + gif + " --tones " + tones +
                          " --wav " + wav + " --trace - " + script;
  run("{ " + sim + " 2>" + path("going.err") + "; echo $? > " + path("going.status") +
      "; } | { head -c 1 >/dev/null; rm -r " + folder + "; cat > /dev/null; }");
  EXPECT_EQ(readFile(path("going.status")), "2\n");
  const std::string gone = std::strerror(ENOENT);
  std::string dumps;
  for (const auto& [line, name] :
       {std::pair{21, "t.txt"}, std::pair{22, "a.txt"}, std::pair{23, "p.pgm"}, std::pair{24, "s.png"}}) {
    dumps += "attractor-sim: " + script + ":" + std::to_string(line) + ": cannot write " + folder + "/" + name + " (" +
             gone + ")\n";
  }
  EXPECT_EQ(readFile(path("going.err")), dumps + "attractor-sim: cannot write the recording " + gif + " (" + gone +
                                             ")\nattractor-sim: cannot write the tone log " + tones + " (" + gone +
                                             ")\nattractor-sim: cannot write the sound recording " + wav + " (" + gone +
                                             ")\n");
  EXPECT_FALSE(fs::exists(folder)) << "the folder was made again";
  const std::string late = readFile(path("late.txt"));
  EXPECT_NE(late.find("2.7"), std::string::npos) << "the dump outside the folder was not written: " << late;
}

TEST_F(SimFaults, ThirtyRunsWritingOneRecordingLeaveOneWholeRecordingOfTheirs) {
  constexpr int kRuns = 30;
  const std::string script = path("thirty.script");
  std::ofstream(script) << "wait 0.3\nkey Space\nwait 0.3\nkey x\n";
  // Each run's own recording first: the clock picks its colours.
  std::vector<std::string> own;
  for (int i = 0; i < kRuns; ++i) {
    const std::string gif = path("own-" + std::to_string(i) + ".gif");
    ASSERT_EQ(
        run(std::string(simulatorCommand()) + " --clock " + std::to_string(i * 2000) + " --gif " + gif + " " + script)
            .status,
        0);
    own.push_back(readFile(gif));
  }
  fs::create_directories(path("shared"));
  const std::string shared = path("shared/one.gif");
  std::string all;
  for (int i = 0; i < kRuns; ++i) {
    all += std::string(simulatorCommand()) + " --clock " + std::to_string(i * 2000) + " --gif " + shared + " " +
           script + " || echo failed >> " + path("failures") + " &\n";
  }
  all += "wait\n";
  std::ofstream(path("thirty.sh")) << all;
  ASSERT_EQ(run("sh " + path("thirty.sh")).status, 0);
  EXPECT_FALSE(fs::exists(path("failures"))) << readFile(path("failures"));
  const std::string left = readFile(shared);
  EXPECT_NE(std::find(own.begin(), own.end(), left), own.end()) << "the recording is none of theirs";
  EXPECT_EQ(std::distance(fs::directory_iterator(path("shared")), fs::directory_iterator()), 1);
}

// The most a script may hold is read no further, whatever gives it: one
// line, and the memory of the bound with a little more.
TEST_F(SimFailure, AScriptPastTheBoundIsRefusedInOneLineWithinItsMemory) {
  const std::string big = path("big.script");
  std::ofstream(big) << "wait 1\n";
  fs::resize_file(big, (std::uintmax_t{64} << 20) + 1);
  struct Case {
    std::string command;
    std::string named;
  };
  const Case cases[] = {
      {"exec " + std::string(simulatorCommand()) + " /dev/zero", "/dev/zero"},
      {"yes 'wait 0' | " + std::string(simulatorCommand()) + " -", "from standard input"},
      {"exec " + std::string(simulatorCommand()) + " " + big, big},
  };
  for (const Case& c : cases) {
    const Ended ended = runSpawned(c.command + " 2>" + path("cap.err"));
    const rusage& usage = ended.usage;
    EXPECT_EQ(ended.status, 2) << c.command;
    EXPECT_EQ(readFile(path("cap.err")), "attractor-sim: the script " + c.named +
                                             " is larger than 64 MB, the most a script or kept session may hold\n");
    // The bound and a little more (kilobytes), not twice it; a sanitiser's
    // shadow adds its share of every byte held.
#if defined(__SANITIZE_THREAD__)
    constexpr long kBytesHeldPerByte = 6;
#elif defined(__SANITIZE_ADDRESS__)
    constexpr long kBytesHeldPerByte = 2;
#else
    constexpr long kBytesHeldPerByte = 1;
#endif
    EXPECT_LT(usage.ru_maxrss, kBytesHeldPerByte * (64 + 32) * 1024) << c.command;
  }
}

TEST_F(SimFailure, RefusedInputsAreNamedInOneLineBeforeAnythingIsWritten) {
  const std::string script = path("session.script");
  const std::string scriptText = "wait 0.3\ntext " + path("dump.txt") + "\nkey Space\nwait 0.3\nkey x\n";
  std::ofstream(script) << scriptText;
  fs::create_hard_link(script, path("linked.script"));
  fs::create_directories(path("x"));
  // Links to names that do not exist yet: a dangling one, and one through a
  // folder.
  fs::create_symlink(path("b.out"), path("a.out"));
  fs::create_directories(path("real"));
  fs::create_directory_symlink(path("real"), path("through"));
  const std::string sim = simulatorCommand();
  const std::string tones = path("t.log");
  struct Case {
    std::string command;
    std::string scriptText;  // written to a script of its own when not empty
    std::string message;
  };
  const Case cases[] = {
      {sim + " --tones " + tones + " --wav " + tones + " SCRIPT", "", "--wav would overwrite --tones (" + tones + ")"},
      {sim + " --tones " + tones + " --wav " + path("./x/../t.log") + " SCRIPT", "",
       "--wav would overwrite --tones (" + path("./x/../t.log") + ")"},
      {sim + " --trace SCRIPT SCRIPT", "", "--trace would overwrite the script (SCRIPT)"},
      {sim + " --trace " + path("b.out") + " --tones " + path("a.out") + " SCRIPT", "",
       "--tones would overwrite --trace (" + path("a.out") + ")"},
      {sim + " --trace " + path("through/t.out") + " --wav " + path("real/t.out") + " SCRIPT", "",
       "--wav would overwrite --trace (" + path("real/t.out") + ")"},
      {sim + " --gif " + path("real/g.gif") + " SCRIPT", "wait 1\nshot " + path("through/../real/g.gif") + "\n",
       "line 2's shot would overwrite --gif (" + path("through/../real/g.gif") + ")"},
      // Standard output is the trace's alone, and it is one file however named.
      {sim + " --tones - SCRIPT", "", "--tones writes files only: '-' (standard output) is for --trace"},
      {sim + " --trace - --tones /dev/stdout SCRIPT > " + path("out.txt"), "",
       "--tones would overwrite --trace (/dev/stdout)"},
      {sim + " --tones " + path("linked.script") + " SCRIPT", "",
       "--tones would overwrite the script (" + path("linked.script") + ")"},
      {sim + " --gif " + path("linked.script") + " - < SCRIPT", "",
       "--gif would overwrite the script (" + path("linked.script") + ")"},
      {sim + " --wav " + script + " - < SCRIPT", "", "--wav would overwrite the script (" + script + ")"},
      {sim + " --tones " + tones + " SCRIPT", "wait 1\ntext " + tones + "\n",
       "line 2's text would overwrite --tones (" + tones + ")"},
      {sim + " --tones " + tones + " " + dir_.string(), "",
       "cannot read the script " + dir_.string() + " (Is a directory)"},
      {sim + " --tones " + tones + " - <&-", "", "cannot read the script from standard input (Bad file descriptor)"},
      {sim + " --tones " + tones + " SCRIPT", std::string(9300, '\0'),
       "SCRIPT:2: the waits add up to more than 1000000 seconds"},
      {sim + " --tones " + tones + " SCRIPT", "wait 1\nwait 1e300\n",
       "SCRIPT:2: wait needs a number of seconds from 0 to 1000000, not '1e300'"},
      {sim + " --tones " + tones + " SCRIPT", "key F1 \x1b[2J\x07\n", "SCRIPT:1: no key is called '\\x1b[2J\\x07'"},
  };
  for (const Case& c : cases) {
    std::string own = script;
    std::string text = c.scriptText;
    if (text == std::string(9300, '\0')) {
      text.clear();
      for (int i = 0; i < 9300; ++i) text += "wait 1000000\n";
    }
    if (!text.empty()) {
      own = path("own.script");
      std::ofstream(own) << text;
    }
    std::string command = c.command;
    for (std::size_t at; (at = command.find("SCRIPT")) != std::string::npos;) command.replace(at, 6, own);
    std::string message = c.message;
    for (std::size_t at; (at = message.find("SCRIPT")) != std::string::npos;) message.replace(at, 6, own);
    const Outcome out = run(command);
    EXPECT_EQ(out.status, 2) << command;
    EXPECT_EQ(out.err, "attractor-sim: " + message + "\n") << command;
    EXPECT_FALSE(fs::exists(tones)) << command;
    EXPECT_FALSE(fs::exists(path("b.out"))) << command;
    EXPECT_TRUE(fs::is_empty(path("real"))) << command;
    EXPECT_FALSE(fs::exists(path("dump.txt"))) << command;
    EXPECT_EQ(readFile(script), scriptText) << command;
    for (const std::string& made : {path("own.script"), tones, path("dump.txt")}) fs::remove(made);
  }
}

// Many dumps into one folder are checked from its list of names: a link
// among them still names the file it reaches, and a name not there yet
// still meets another output of that name.
TEST_F(SimFailure, ManyDumpsIntoOneFolderAreCheckedAsFewAre) {
  const std::string script = path("many.script");
  const std::string folder = path("dumps");
  fs::create_directories(folder);
  for (int i = 0; i < 200; i += 2) std::ofstream(folder + "/d" + std::to_string(i)) << "an earlier dump";
  fs::create_symlink(script, folder + "/d151");
  fs::create_symlink(path("elsewhere/t.log"), folder + "/d171");
  fs::create_directories(path("elsewhere"));
  struct Case {
    int linkAt;  // the dump line that names the link, after many others
    std::string options;
    std::string message;
  };
  const Case cases[] = {
      {151, "", "line 153's text would overwrite the script (" + folder + "/d151)"},
      {171, "--tones " + path("elsewhere/t.log"), "line 172's text would overwrite --tones (" + folder + "/d171)"},
      {0, "--tones " + folder + "/d199", "line 199's text would overwrite --tones (" + folder + "/d199)"},
  };
  for (const Case& c : cases) {
    std::string text = "wait 1\n";
    for (int i = 0; i < 200; ++i) {
      if (c.linkAt != 0 && i > c.linkAt)
        break;
      if (i == 151 && c.linkAt != 151)
        continue;
      if (i == 171 && c.linkAt != 171)
        continue;
      text += "text " + folder + "/d" + std::to_string(i) + "\n";
    }
    std::ofstream(script, std::ios::trunc) << text;
    const std::string options = c.options;
    const Outcome out = run(std::string(simulatorCommand()) + " " + options + " " + script);
    EXPECT_EQ(out.status, 2) << c.message;
    EXPECT_EQ(out.err, "attractor-sim: " + c.message + "\n");
    EXPECT_EQ(readFile(folder + "/d0"), "an earlier dump") << "written before a refusal";
  }
  EXPECT_TRUE(fs::is_empty(path("elsewhere")));
}

TEST_F(SimFailure, NumbersOutOfRangeAreRefusedWithTheirRange) {
  const std::string script = path("session.script");
  std::ofstream(script) << "wait 0.3\nkey Space\nwait 0.3\nkey x\n";  // ends at once
  const std::pair<std::string, std::string> cases[] = {
      {"--limit 1e10", "--limit needs a number of seconds from 0 to 1000000, not '1e10'"},
      {"--limit 1e300", "--limit needs a number of seconds from 0 to 1000000, not '1e300'"},
      {"--limit ' 5'", "--limit needs a number of seconds from 0 to 1000000, not ' 5'"},
      {"--clock 0x10", "--clock needs a number of seconds from 0 to below 86400, not '0x10'"},
      {"--clock 86400", "--clock needs a number of seconds from 0 to below 86400, not '86400'"},
      {"--speed 0x2", "--speed needs a factor of 0.01 or more, or max, not '0x2'"},
      {"--fps 2.5", "--fps needs a whole number of frames a second from 1 to 100, not '2.5'"},
      {"--fps 1e3", "--fps needs a whole number of frames a second from 1 to 100, not '1e3'"},
      {"--speed $(printf '\\033[2J')", "--speed needs a factor of 0.01 or more, or max, not '\\x1b[2J'"},
  };
  for (const auto& [option, message] : cases) {
    const Outcome out = run(std::string(simulatorCommand()) + " " + option + " " + script);
    EXPECT_EQ(out.status, 2) << option;
    EXPECT_EQ(out.err.substr(0, out.err.find('\n')), "attractor-sim: " + message) << option;
  }
  // The same forms are taken everywhere.
  for (const std::string option : {"--limit 1e1", "--clock .5", "--fps 1e1", "--speed 2e0", "--limit 1000000"}) {
    EXPECT_EQ(run(std::string(simulatorCommand()) + " " + option + " " + script).status, 0) << option;
  }
}

}  // namespace
}  // namespace attractor::testing
