// Files replaced whole on Windows' own file system: names in UTF-16, the
// old file renamed over in one step, refusals with the system's reason and
// nothing left beside the target.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "machine/files/ReplacedFile.h"
#include "machine/files/WideNames.h"

namespace attractor::testing {
namespace {

namespace fs = std::filesystem;
using machine::ReplacedFile;

// Each test works in a temp folder of its own, which SetUp makes empty and TearDown deletes. File
// names pass through the tests as UTF-8: path() turns a short name into a full path for
// machine::replaceFile or ReplacedFile, and put() and read() widen that path again to reach the
// disk through standard streams, apart from the replacing code. names() lists the whole folder, so
// a stray file beside a target makes a comparison fail.
class WindowsFileCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name together keep test programs running at once, and tests
    // within one, out of each other's folders.
    folder_ = fs::temp_directory_path() /
              (L"attractor-files-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
               machine::wideName(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A folder left by a run that ended early could carry the same process id; its files would
    // show up in names(). Removing a folder that does not exist is no error.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The UTF-8 name of a file in the test's folder.
  [[nodiscard]] std::string path(const std::string& name) const {
    return machine::narrowName((folder_ / machine::wideName(name)).wstring());
  }
  static std::string read(const std::string& utf8Path) {
    // Binary, since a text stream on Windows turns CR LF into LF and stops at ^Z.
    std::ifstream in(fs::path(machine::wideName(utf8Path)), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void put(const std::string& utf8Path, const std::string& bytes) {
    std::ofstream(fs::path(machine::wideName(utf8Path)), std::ios::binary) << bytes;
  }
  // The folder's names as UTF-8, in order.
  [[nodiscard]] std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      found.push_back(machine::narrowName(entry.path().filename().wstring()));
    }
    // A directory_iterator promises no order, and the tests compare with fixed lists.
    std::sort(found.begin(), found.end());
    return found;
  }

  fs::path folder_;
};

TEST_F(WindowsFileCallsTest, NamesOfAnyScriptAreWrittenAndReplacedWhole) {
  // Bytes a text-mode file would change: line ends, a lone CR, a NUL, ^Z.
  const std::string bytes("line\nnext\r\nlone\r\0\x1a end\n", 24);
  // The names hold characters of two, three and four UTF-8 bytes; the last needs two UTF-16 units.
  // The second literal is split because an e right after \x9f would be read as another hex digit.
  const char* const written[] = {"plain.txt",
                                 "Gr\xc3\xbc\xc3\x9f"
                                 "e.txt",
                                 "\xe9\x9b\xaa \xe2\x98\x83.png", "spiral \xf0\x9f\x8c\x80.log"};
  for (const char* name : written) {
    std::string reason;
    ASSERT_TRUE(machine::replaceFile(path(name), "first", reason)) << name << ": " << reason;
    // The call before created the file; this one meets an existing target.
    ASSERT_TRUE(machine::replaceFile(path(name), bytes, reason)) << name << ": " << reason;
    EXPECT_EQ(read(path(name)), bytes) << name;
    EXPECT_EQ(names(), std::vector<std::string>{name});
    // The next pass expects its own name alone in the folder.
    fs::remove(folder_ / machine::wideName(name));
  }
}

TEST_F(WindowsFileCallsTest, RefusalsSayWhyAndLeaveTheOldFileAndNothingElse) {
  put(path("kept.txt"), "old");
  fs::create_directory(folder_ / L"folder");
  const struct {
    const char* what;
    std::string target;
  } cases[] = {
      {"a missing folder", path("missing") + "/out.txt"},
      {"a folder", path("folder")},
      {"a name that is not UTF-8", path("bad") + "\xff.txt"},
  };
  for (const auto& refused : cases) {
    std::string reason;
    EXPECT_FALSE(machine::replaceFile(refused.target, "new", reason)) << refused.what;
    EXPECT_FALSE(reason.empty()) << refused.what;
    EXPECT_EQ(names(), (std::vector<std::string>{"folder", "kept.txt"})) << refused.what;
  }
  EXPECT_EQ(read(path("kept.txt")), "old");
}

TEST_F(WindowsFileCallsTest, AnAbandonedFileOrATakenNameKeepsTheOldFile) {
  put(path("taken.png"), "first");
  {
    // The block ends with no commit, so the destructor must drop what was written.
    ReplacedFile file;
    ASSERT_TRUE(file.open(path("taken.png"))) << file.reason();
    file.write("abandoned");
  }
  EXPECT_EQ(names(), std::vector<std::string>{"taken.png"});
  ReplacedFile file;
  ASSERT_TRUE(file.open(path("taken.png"))) << file.reason();
  file.write("second");
  EXPECT_FALSE(file.commitIfFree());
  EXPECT_TRUE(file.taken());
  EXPECT_EQ(read(path("taken.png")), "first");
  // The same object is opened again after its refused commit.
  ASSERT_TRUE(file.open(path("free.png")));
  file.write("second");
  EXPECT_TRUE(file.commitIfFree()) << file.reason();
  EXPECT_EQ(read(path("free.png")), "second");
  EXPECT_EQ(names(), (std::vector<std::string>{"free.png", "taken.png"}));
}

}  // namespace
}  // namespace attractor::testing
