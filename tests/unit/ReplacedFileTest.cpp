// Files replaced whole or not at all: each step of the writing made to
// fail in turn, writes that come up short, links, names that are no
// regular file, and many writers of one name at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machine/files/ReplacedFile.h"

namespace attractor::testing {
namespace {

namespace fs = std::filesystem;
using machine::FileCalls;
using machine::FileHandle;
using machine::NameKind;
using machine::ReplacedFile;

// The system's calls, one of which fails (or every write of which comes up
// short) as a tired disk would.
enum class Fault { none, create, write, noProgress, shortWrites, sync, close, rename };

// Forwards to the system's calls except at the one step named by the fault, so a test sees how the
// writer behaves when just that step goes wrong. Where a step is refused before the real call, the
// disk is left as it stood at that point.
class FaultyCalls final : public FileCalls {
 public:
  explicit FaultyCalls(Fault fault) : fault_(fault) {}
  [[nodiscard]] std::string finalTarget(const std::string& path) const override { return real().finalTarget(path); }
  NameKind kindOf(const std::string& path, std::string& what) const override { return real().kindOf(path, what); }
  bool createBeside(const std::string& target, std::string& created, FileHandle& handle,
                    std::string& reason) const override {
    // The real call is never reached, so no new file exists and created and handle are left as the
    // caller passed them.
    if (fault_ == Fault::create) {
      reason = "Permission denied";
      return false;
    }
    return real().createBeside(target, created, handle, reason);
  }
  std::ptrdiff_t writeSome(FileHandle handle, const char* bytes, std::size_t size, std::string& reason) const override {
    // Part of the first write, then no room for more.
    if (fault_ == Fault::write && ++writes_ > 1) {
      reason = "No space left on device";
      return -1;
    }
    if (fault_ == Fault::write) {
      size = std::min<std::size_t>(size, 1000);
    }
    // Zero is neither an error nor progress, and reason is left untouched. The writer has to end
    // the attempt by itself and supply the words; a loop that simply tried again would never
    // finish.
    if (fault_ == Fault::noProgress) {
      return 0;  // nothing taken, and no word why
    }
    // Three bytes at most a call.
    return real().writeSome(handle, bytes, fault_ == Fault::shortWrites ? std::min<std::size_t>(size, 3) : size,
                            reason);
  }
  bool syncToDisk(FileHandle handle, std::string& reason) const override {
    if (fault_ == Fault::sync) {
      reason = "Input/output error";
      return false;
    }
    return real().syncToDisk(handle, reason);
  }
  bool closeFile(FileHandle handle, std::string& reason) const override {
    // The handle is closed for real before the failure is reported, so a faulty run leaks no
    // descriptor.
    const bool closed = real().closeFile(handle, reason);
    if (fault_ == Fault::close) {
      reason = "Disk quota exceeded";  // as a network file system reports it late
      return false;
    }
    return closed;
  }
  bool openPipe(const std::string& path, bool wait, FileHandle& handle, bool& noReader,
                std::string& reason) const override {
    return real().openPipe(path, wait, handle, noReader, reason);
  }
  [[nodiscard]] FileHandle standardOutput() const override { return real().standardOutput(); }
  bool renameOver(const std::string& from, const std::string& to, std::string& reason) const override {
    // Returning before the real rename leaves both names in place: the target with its old bytes,
    // and the finished new file that the writer must now remove or keep.
    if (fault_ == Fault::rename) {
      reason = "Invalid cross-device link";
      return false;
    }
    return real().renameOver(from, to, reason);
  }
  // Passed straight through, so the rename fault touches only renameOver.
  bool renameIfFree(const std::string& from, const std::string& to, bool& taken, std::string& reason) const override {
    return real().renameIfFree(from, to, taken, reason);
  }
  void removeFile(const std::string& path) const override { real().removeFile(path); }
  void syncFolderOf(const std::string& path) const override { real().syncFolderOf(path); }

 private:
  static const FileCalls& real() { return machine::systemFileCalls(); }
  Fault fault_;
  // Mutable because the interface's methods are const. The count belongs to one object, so each
  // test case needs its own FaultyCalls to start from zero.
  mutable int writes_ = 0;
};

// Gives each test an empty folder of its own. The checks on names() compare the whole listing, so
// any stray file left by a writer makes them fail.
class ReplacedFileTest : public ::testing::Test {
 protected:
  // The process id and the test's name keep tests that run at the same time in separate processes
  // out of each other's folder. Leftovers under the same name are cleared first.
  ReplacedFileTest()
      : dir_(fs::temp_directory_path() / ("replaced-file-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~ReplacedFileTest() override {
    std::error_code ignored;
    // Listing and unlinking entries needs owner access to the folder, so it is set before the
    // removal.
    fs::permissions(dir_, fs::perms::owner_all, ignored);
    fs::remove_all(dir_);
  }
  [[nodiscard]] std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // A file that cannot be opened reads as an empty string, just as an empty file does, so this
  // alone does not show that a file exists.
  static std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  // The temporary stream truncates the file, writes it and closes it by the end of the statement,
  // so the next line already finds the bytes there.
  static void put(const std::string& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }
  // The names in the folder, sorted.
  [[nodiscard]] std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_)) found.push_back(entry.path().filename().string());
    // The directory iterator gives no fixed order; sorting lets the tests compare with literal
    // lists.
    std::sort(found.begin(), found.end());
    return found;
  }

  fs::path dir_;
};

// Longer than the writer's buffer, so that it is written in several calls.
std::string manyBytes(char seed, std::size_t size) {
  std::string bytes(size, '\0');
  // The pattern repeats only every 251 bytes, since 7 and 251 share no factor: index 35 adds 245,
  // index 36 adds 252 % 251 = 1. Lost or shifted blocks therefore show up in a comparison, and
  // different seeds differ from the first byte on.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + static_cast<char>(i * 7 % 251));
  return bytes;
}

TEST_F(ReplacedFileTest, EachFailingStepLeavesTheOldFileAndNothingElse) {
  struct Case {
    Fault fault;
    const char* reason;
  };
  // The reasons are those FaultyCalls hands out, except for noProgress, which gives none: there
  // the text has to come from the writer itself.
  const Case cases[] = {
      {Fault::create, "Permission denied"},         {Fault::write, "No space left on device"},
      {Fault::sync, "Input/output error"},          {Fault::close, "Disk quota exceeded"},
      {Fault::rename, "Invalid cross-device link"}, {Fault::noProgress, "No space left on device"},
  };
  const std::string target = path("out.bin");
  const std::string old = "the earlier file\n";
  for (const Case& c : cases) {
    // Written afresh for each case, so a target damaged by one fault cannot affect the next.
    put(target, old);
    const FaultyCalls calls(c.fault);
    std::string reason;
    EXPECT_FALSE(machine::replaceFile(target, manyBytes('a', 300'000), reason, calls)) << c.reason;
    EXPECT_EQ(reason, c.reason);
    EXPECT_TRUE(read(target) == old) << c.reason;
    // The listing shows that the new file made beside the target is gone as well, including one
    // already partly or wholly written.
    EXPECT_EQ(names(), std::vector<std::string>{"out.bin"}) << c.reason;
  }
}

TEST_F(ReplacedFileTest, WritesThatComeUpShortAreCarriedOnToTheWhole) {
  const std::string target = path("out.bin");
  put(target, "old");
  const FaultyCalls calls(Fault::shortWrites);
  ReplacedFile file(calls);
  ASSERT_TRUE(file.open(target));
  const std::string bytes = manyBytes('q', 70'001);
  // In pieces of every size, some beyond the buffer.
  for (std::size_t at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece * 3 % 70'000 + 1) {
    file.write(std::string_view(bytes).substr(at, piece));
  }
  EXPECT_EQ(read(target), "old");  // untouched until the commit
  ASSERT_TRUE(file.commit()) << file.reason();
  EXPECT_TRUE(read(target) == bytes);
  EXPECT_EQ(names(), std::vector<std::string>{"out.bin"});
}

TEST_F(ReplacedFileTest, AnAbandonedOrUncommittedFileLeavesTheOldOne) {
  const std::string target = path("out.bin");
  put(target, "old");
  {
    ReplacedFile file;
    ASSERT_TRUE(file.open(target));
    file.write("new");
    EXPECT_EQ(names().size(), 2U);  // the new file beside the old
  }
  // Leaving the scope destroyed the uncommitted ReplacedFile, which must take its new file with
  // it.
  EXPECT_EQ(read(target), "old");
  EXPECT_EQ(names(), std::vector<std::string>{"out.bin"});
  ReplacedFile file;
  ASSERT_TRUE(file.open(target));
  file.abandon();
  // After abandon there is nothing left to put in place, so commit has to report failure and leave
  // the target alone.
  EXPECT_FALSE(file.commit());
  EXPECT_EQ(names(), std::vector<std::string>{"out.bin"});
}

TEST_F(ReplacedFileTest, NamesThatTakeNoFileAreRefusedWithTheirReason) {
  fs::create_directories(path("folder"));
  put(path("plain"), "a file, not a folder");
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  const std::pair<std::string, std::string> cases[] = {
      {path("folder"), "Is a directory"},
      {path("pipe"), "it is a FIFO, not a regular file"},
      {"/dev/null", "it is a character device, not a regular file"},
      {path("missing/out.bin"), "No such file or directory"},
      {path("plain/out.bin"), "Not a directory"},
  };
  for (const auto& [target, why] : cases) {
    std::string reason;
    EXPECT_FALSE(machine::canReplace(target, reason)) << target;
    EXPECT_EQ(reason, why) << target;
    // Cleared so that the text left by canReplace cannot pass for the one replaceFile should give.
    reason.clear();
    EXPECT_FALSE(machine::replaceFile(target, "bytes", reason)) << target;
    EXPECT_EQ(reason, why) << target;
  }
  // The missing folder was not created on the way, and no refused name left a new file behind.
  EXPECT_EQ(names(), (std::vector<std::string>{"folder", "pipe", "plain"}));
  EXPECT_TRUE(fs::is_empty(path("folder")));
  std::string reason;
  EXPECT_TRUE(machine::canReplace(path("new.bin"), reason)) << reason;
  // Asking whether a name can be replaced must not itself create it.
  EXPECT_FALSE(fs::exists(path("new.bin")));
}

TEST_F(ReplacedFileTest, ALinkIsWrittenThroughAndThePermissionsKept) {
  put(path("real.txt"), "old");
  ::chmod(path("real.txt").c_str(), 0640);
  // Link targets are relative to the folder holding the link, not to the working directory, so
  // both links point inside the test's folder. The second one points to a name that does not exist
  // yet.
  fs::create_symlink("real.txt", path("link.txt"));
  fs::create_symlink("later.txt", path("dangling.txt"));
  std::string reason;
  ASSERT_TRUE(machine::replaceFile(path("link.txt"), "new", reason)) << reason;
  ASSERT_TRUE(machine::replaceFile(path("dangling.txt"), "made", reason)) << reason;
  EXPECT_TRUE(fs::is_symlink(path("link.txt")));
  EXPECT_EQ(read(path("real.txt")), "new");
  EXPECT_EQ(read(path("later.txt")), "made");
  // 0640 is read and write for the owner and read for the group. A new file renamed into place
  // brings its own mode, so the old one has to be carried over.
  EXPECT_EQ(fs::status(path("real.txt")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(ReplacedFileTest, CommitIfFreeKeepsAFileThatHasTheName) {
  put(path("taken.png"), "first");
  ReplacedFile file;
  ASSERT_TRUE(file.open(path("taken.png")));
  file.write("second");
  EXPECT_FALSE(file.commitIfFree());
  EXPECT_TRUE(file.taken());
  EXPECT_EQ(read(path("taken.png")), "first");
  // The same object is opened again after a refused commit, so taken() must fall back to false for
  // the second name.
  ASSERT_TRUE(file.open(path("free.png")));
  file.write("second");
  EXPECT_TRUE(file.commitIfFree()) << file.reason();
  EXPECT_FALSE(file.taken());
  EXPECT_EQ(read(path("free.png")), "second");
  EXPECT_EQ(names(), (std::vector<std::string>{"free.png", "taken.png"}));
}

TEST_F(ReplacedFileTest, ANamedNewFileIsOnTheDiskAsItGoesAndKeptWhenTheCommitFails) {
  const std::string target = path("kept.session");
  put(target, "the earlier session");
  {
    ReplacedFile file;
    ASSERT_TRUE(file.open(target, "kept.session.journal")) << file.reason();
    EXPECT_EQ(file.newName(), path("kept.session.journal"));
    file.write("line 1\n");
    ASSERT_TRUE(file.syncToDisk()) << file.reason();
    EXPECT_EQ(read(path("kept.session.journal")), "line 1\n");  // found there after a crash
    file.write("line 2\n");
    ASSERT_TRUE(file.commit()) << file.reason();
  }
  EXPECT_EQ(read(target), "line 1\nline 2\n");
  EXPECT_EQ(names(), std::vector<std::string>{"kept.session"});

  // A journal already there is not taken over.
  put(path("kept.session.journal"), "a journal from before");
  ReplacedFile again;
  // The journal's name is fixed, so it may hold another session's lines. Opening must fail rather
  // than truncate it.
  EXPECT_FALSE(again.open(target, "kept.session.journal"));
  EXPECT_EQ(again.reason(), "File exists");
  EXPECT_EQ(read(path("kept.session.journal")), "a journal from before");
  fs::remove(path("kept.session.journal"));

  // A commit that fails, and a file never committed, keep the journal whole.
  const FaultyCalls renameFails(Fault::rename);
  {
    ReplacedFile file(renameFails);
    ASSERT_TRUE(file.open(target, "failed.journal"));
    file.write("all of it");
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(file.reason(), "Invalid cross-device link");
  }
  // Read after the scope has ended, so neither the failed commit nor the destructor may remove a
  // named new file. An unnamed one is removed in both cases.
  EXPECT_EQ(read(path("failed.journal")), "all of it");
  {
    ReplacedFile file;
    ASSERT_TRUE(file.open(target, "left.journal"));
    file.write("unfinished");
  }
  // No sync or commit came before the destructor, so the bytes must have reached the file by the
  // time the object is gone.
  EXPECT_EQ(read(path("left.journal")), "unfinished");
  EXPECT_EQ(read(target), "line 1\nline 2\n");
  ReplacedFile dropped;
  ASSERT_TRUE(dropped.open(target, "dropped.journal"));
  dropped.abandon();
  // An explicit abandon does remove a named file, unlike a failed commit or a plain destruction.
  EXPECT_FALSE(fs::exists(path("dropped.journal")));
}

TEST_F(ReplacedFileTest, ThirtyWritersOfOneNameLeaveOneWholeFileOfTheirs) {
  // Debian's qemu-aarch64 (7.2) on a recent host kernel cannot fork the
  // test's process (nor start a thread in it); the simulator's own test of
  // thirty runs at once starts them as a shell does and runs there too.
  if (std::getenv("ATTRACTOR_UNDER_EMULATOR") != nullptr) {
    GTEST_SKIP() << "the emulator cannot fork the test's process";
  }
  constexpr int kWriters = 30;
  const std::string target = path("shared.bin");
  std::vector<std::string> contents;
  // Each writer has its own first byte and its own length, from 200,000 to 229,000 bytes, so a
  // mixture of two writers matches none of the contents. They are built before the forks so that
  // parent and children hold the same strings.
  for (int i = 0; i < kWriters; ++i) contents.push_back(manyBytes(static_cast<char>('A' + i), 200'000 + 1000 * i));
  // Processes, as thirty programs would be (and a second thread may not
  // start under an emulator).
  std::vector<pid_t> writers;
  for (int i = 0; i < kWriters; ++i) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit and never returns from the test body; returning would run the
    // fixture's destructor and delete the folder the other writers are still using.
    if (child == 0) {
      ReplacedFile file;
      bool whole = file.open(target);
      for (std::size_t at = 0; at < contents[i].size(); at += 4096) {
        file.write(std::string_view(contents[i]).substr(at, 4096));
      }
      whole = whole && file.commit();
      ::_exit(whole ? 0 : 1);
    }
    writers.push_back(child);
  }
  int committed = 0;
  for (const pid_t writer : writers) {
    int status = 0;
    ::waitpid(writer, &status, 0);
    // The exit status means something only after a normal exit, so WIFEXITED is tested first. A
    // child killed by a signal adds 0.
    committed += WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  // Every writer must succeed, since each commit simply replaces the one before. Which content
  // stays last is open, so the next check accepts any of the thirty.
  EXPECT_EQ(committed, kWriters);
  const std::string left = read(target);
  EXPECT_NE(std::find(contents.begin(), contents.end(), left), contents.end()) << left.size() << " bytes";
  EXPECT_EQ(names(), std::vector<std::string>{"shared.bin"});
}

}  // namespace
}  // namespace attractor::testing
