// What attractor-sim does when an output cannot be written or an input is
// refused: one named line, status 2, and every other output complete.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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

// A full disk: a small tmpfs filled up, in a mount namespace of the
// simulator's own (as root, or through a user namespace); where none can be
// mounted, /dev/full, which refuses every write as a full disk does.
class FullDisk {
 public:
  // Tries the mount once to learn whether it is possible here. The probe's tmpfs disappears with
  // its mount namespace when the shell ends, so around() must mount again for the real command.
  // The folder has to exist first, as the mount point.
  explicit FullDisk(const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder_);
    const std::string probe =
        unshare() + " sh -c 'mount -t tmpfs -o size=16k tmpfs " + folder_.string() + "' >/dev/null 2>&1";
    tmpfs_ = statusOf(std::system(probe.c_str())) == 0;
  }
  // Where an output on the full disk goes.
  [[nodiscard]] std::string file(const std::string& name) const {
    // The tmpfs path holds the output only inside the namespace that around() makes; seen from the
    // test, the folder stays empty.
    return tmpfs_ ? (folder_ / name).string() : "/dev/full";
  }
  // The command run with the full disk in place.
  [[nodiscard]] std::string around(const std::string& command) const {
    if (!tmpfs_) {
      return command;
    }
    const std::string d = folder_.string();
    // The simulator runs only if the mount succeeds. dd is meant to end in an error once no room
    // is left, so a semicolon follows it rather than &&. exec makes the simulator's exit status
    // the shell's. The command stands within single quotes and so must contain none itself.
    return unshare() + " sh -c 'mount -t tmpfs -o size=16k tmpfs " + d + " && { dd if=/dev/zero of=" + d +
           "/fill bs=4k 2>/dev/null; exec " + command + "; }'";
  }

 private:
  // Mounting needs root's rights: an ordinary user gets them from -r, which maps the user to root
  // in a new user namespace.
  static std::string unshare() { return ::geteuid() == 0 ? "unshare -m" : "unshare -rm"; }
  fs::path folder_;
  bool tmpfs_ = false;
};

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

TEST_F(SimFailure, AFullDiskForEachOutputIsNamedAndTheOthersAreComplete) {
  std::map<std::string, std::string> reference;
  for (const char* output : kOutputs) {
    reference[output] = path(std::string("reference.") + output);
  }
  const Session whole = sessionWith(reference, path("reference.script"));
  ASSERT_EQ(run(std::string(ATTRACTOR_SIM) + " " + whole.arguments).status, 0);
  for (const char* output : kOutputs) {
    // readFile() returns an empty string for a missing file too, so without this check two absent
    // outputs would later compare as equal.
    ASSERT_FALSE(readFile(reference[output]).empty()) << output;
  }

  // The line that names each failure; dumps are named with their script line.
  const std::map<std::string, std::string> messages = {
      {"tones", "cannot write the tone log FILE (No space left on device)"},
      {"wav", "cannot write the sound recording FILE"},
      {"trace", "cannot write the trace FILE"},
      {"gif", "cannot write the recording FILE"},
      {"text", "SCRIPT:2: cannot write FILE (No space left on device)"},
      {"attrs", "SCRIPT:3: cannot write FILE (No space left on device)"},
      {"pixels", "SCRIPT:4: cannot write FILE (No space left on device)"},
      {"shot", "SCRIPT:5: cannot write FILE (No space left on device)"},
  };
  for (const char* failing : kOutputs) {
    const FullDisk full(dir_ / (std::string("full-") + failing));
    std::map<std::string, std::string> files;
    for (const char* output : kOutputs) {
      // Converting one side to std::string compares the characters; two const char pointers would
      // compare addresses.
      files[output] = output == std::string(failing) ? full.file(std::string("out.") + output)
                                                     : path(std::string(failing) + "." + output);
    }
    const Session session = sessionWith(files, path(std::string(failing) + ".script"));
    const Outcome out = run(full.around(std::string(ATTRACTOR_SIM) + " " + session.arguments));
    EXPECT_EQ(out.status, 2) << failing;
    std::string expected = messages.at(failing);
    // With text failing on a tmpfs, the template becomes "DIR/text.script:2: cannot write
    // DIR/full-text/out.text (No space left on device)", where DIR is the test's folder.
    expected.replace(expected.find("FILE"), 4, files[failing]);
    if (const auto at = expected.find("SCRIPT"); at != std::string::npos) {
      expected.replace(at, 6, session.script);
    }
    // Comparing the whole of standard error also shows that nothing else was printed.
    EXPECT_EQ(out.err, "attractor-sim: " + expected + "\n") << failing;
    for (const char* output : kOutputs) {
      // The failing output must not be read back: its tmpfs is gone by now, and /dev/full yields
      // zero bytes without end.
      if (output != std::string(failing)) {
        EXPECT_EQ(readFile(files[output]), readFile(reference[output])) << output << " with " << failing << " failing";
      }
    }
  }
}

TEST_F(SimFailure, RefusedInputsAreNamedInOneLineBeforeAnythingIsWritten) {
  const std::string script = path("session.script");
  // The text line would create dump.txt if the session ran, which makes a late refusal visible.
  const std::string scriptText = "wait 0.3\ntext " + path("dump.txt") + "\nkey Space\nwait 0.3\nkey x\n";
  std::ofstream(script) << scriptText;
  // A hard link is the same file under an unrelated name, so comparing paths as text cannot detect
  // the clash.
  fs::create_hard_link(script, path("linked.script"));
  const std::string sim = ATTRACTOR_SIM;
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
    // A loop, since a command may hold the word twice, as in "--trace SCRIPT SCRIPT". It relies on
    // the inserted path not containing the word, or it would not end.
    for (std::size_t at; (at = command.find("SCRIPT")) != std::string::npos;) command.replace(at, 6, own);
    std::string message = c.message;
    for (std::size_t at; (at = message.find("SCRIPT")) != std::string::npos;) message.replace(at, 6, own);
    const Outcome out = run(command);
    EXPECT_EQ(out.status, 2) << command;
    EXPECT_EQ(out.err, "attractor-sim: " + message + "\n") << command;
    EXPECT_FALSE(fs::exists(tones)) << command;
    EXPECT_FALSE(fs::exists(path("dump.txt"))) << command;
    // Opening the script, or its hard link, as an output would have emptied it.
    EXPECT_EQ(readFile(script), scriptText) << command;
    // A file left by one case would fail the existence checks of the next. Removing a file that is
    // not there is no error.
    for (const std::string& made : {path("own.script"), tones, path("dump.txt")}) fs::remove(made);
  }
}

TEST_F(SimFailure, NumbersOutOfRangeAreRefusedWithTheirRange) {
  const std::string script = path("session.script");
  std::ofstream(script) << "wait 0.3\nkey Space\nwait 0.3\nkey x\n";  // ends at once
  // The options reach the shell unquoted, so it strips the quotes of ' 5' but keeps the space, and
  // it runs printf to produce a real escape character, which the message must show as \x1b.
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
    const Outcome out = run(std::string(ATTRACTOR_SIM) + " " + option + " " + script);
    EXPECT_EQ(out.status, 2) << option;
    // Only the first line is compared; further lines are allowed here.
    EXPECT_EQ(out.err.substr(0, out.err.find('\n')), "attractor-sim: " + message) << option;
  }
  // The same forms are taken everywhere.
  for (const std::string option : {"--limit 1e1", "--clock .5", "--fps 1e1", "--speed 2e0", "--limit 1000000"}) {
    // 1e1 is a valid --fps because it is the whole number 10, so 1e3 above fails by its size and
    // not its form. The limit of 1000000 is itself allowed, unlike the clock's 86400.
    EXPECT_EQ(run(std::string(ATTRACTOR_SIM) + " " + option + " " + script).status, 0) << option;
  }
}

}  // namespace
}  // namespace attractor::testing
