// Reading from outside bounded: files by their size, pipes and devices by
// what they bring, never more than the bound held in memory.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "machine/files/BoundedRead.h"

namespace attractor::testing {
namespace {

namespace fs = std::filesystem;
using machine::readBounded;
using machine::ReadOutcome;

class BoundedReadTest : public ::testing::Test {
 protected:
  BoundedReadTest()
      : dir_(fs::temp_directory_path() / ("bounded-read-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::create_directories(dir_);
  }
  ~BoundedReadTest() override { fs::remove_all(dir_); }
  [[nodiscard]] std::string file(const std::string& name, std::size_t size) const {
    const std::string at = (dir_ / name).string();
    std::ofstream(at, std::ios::binary) << std::string(size, 'w');
    return at;
  }
  fs::path dir_;
};

TEST_F(BoundedReadTest, FilesUpToTheBoundAreReadWholeAndBeyondItRefused) {
  struct Case {
    std::string path;
    ReadOutcome outcome;
    std::size_t size;
    std::string reason;
  };
  const Case cases[] = {
      {file("empty", 0), ReadOutcome::whole, 0, ""},
      {file("at-bound", 1000), ReadOutcome::whole, 1000, ""},
      {file("past-bound", 1001), ReadOutcome::tooLarge, 0, ""},
      {"/dev/zero", ReadOutcome::tooLarge, 0, ""},
      {(dir_ / "missing").string(), ReadOutcome::failed, 0, "No such file or directory"},
      {dir_.string(), ReadOutcome::failed, 0, "Is a directory"},
  };
  for (const Case& c : cases) {
    std::string text = "left over";
    std::string reason;
    EXPECT_EQ(readBounded(c.path, text, reason, 1000), c.outcome) << c.path;
    EXPECT_EQ(text, std::string(c.size, c.outcome == ReadOutcome::whole ? 'w' : '\0').substr(0, c.size)) << c.path;
    EXPECT_EQ(reason, c.reason) << c.path;
  }
}

std::size_t peakKilobytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::size_t>(usage.ru_maxrss);
}

TEST_F(BoundedReadTest, AnEndlessPipeStopsOneBytePastTheBoundWithinItsMemory) {
  // Started as a shell does (an emulator cannot fork the test itself).
  std::FILE* endless = ::popen("exec yes endless", "r");
  ASSERT_NE(endless, nullptr);
  const int saved = ::dup(STDIN_FILENO);
  ::dup2(::fileno(endless), STDIN_FILENO);
  const std::size_t before = peakKilobytes();
  std::string text;
  std::string reason;
  const ReadOutcome outcome = readBounded("-", text, reason);
  const std::size_t after = peakKilobytes();
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  ::pclose(endless);  // the pipe's last reader gone: the writer ends
  EXPECT_EQ(outcome, ReadOutcome::tooLarge);
  EXPECT_TRUE(text.empty());
  // The bound and a little more, not twice it. Under ThreadSanitizer each
  // byte written also touches its shadow, several bytes more in the
  // process's size, so there the same bound is scaled by the shadow's share.
#if defined(__SANITIZE_THREAD__)
  constexpr std::size_t kBytesHeldPerByte = 6;
#else
  constexpr std::size_t kBytesHeldPerByte = 1;
#endif
  EXPECT_LT(after - before, kBytesHeldPerByte * ((machine::kMostBytesRead >> 10) + 32 * 1024));
}

}  // namespace
}  // namespace attractor::testing
