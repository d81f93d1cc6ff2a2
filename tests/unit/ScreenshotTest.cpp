// Print Screen's file: the pictures folder it goes to, its name, and that the
// PNG holds the picture exactly or the reason it could not be written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "machine/display/DisplayMemory.h"
#include "machine/display/PngFile.h"
#include "machine/display/Screenshot.h"

namespace attractor::machine {
namespace {

namespace fs = std::filesystem;

// Each test works in a temporary folder of its own, named from the process id and the test's name,
// so tests running side by side do not meet. The tests build their paths inside it and hand the
// folder, the environment and the time to the functions as arguments, so the user's home and the
// clock play no part in the results.
class Screenshot : public ::testing::Test {
 protected:
  Screenshot()
      : dir_(fs::temp_directory_path() / ("screenshot-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    // A run that was killed may have left a folder of the same name; files in it would change
    // which picture name is still free.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~Screenshot() override { fs::remove_all(dir_); }
  Screenshot(const Screenshot&) = delete;
  Screenshot& operator=(const Screenshot&) = delete;

  // An empty argument gives the folder itself with a slash at its end, which is how the saving
  // test passes it on.
  [[nodiscard]] std::string at(const std::string& relative) const { return (dir_ / relative).string(); }

  // The parent folders come first because an ofstream does not create them. The unnamed stream
  // closes at the end of its statement, so the text is on disk when write returns.
  void write(const std::string& relative, const std::string& text) const {
    fs::create_directories(fs::path(at(relative)).parent_path());
    std::ofstream(at(relative)) << text;
  }

 private:
  fs::path dir_;
};

// std::tm counts years from 1900 and months from 0, so January 2026 is stored as 126 and 0. The
// fields not set here, such as the weekday, stay zero.
std::tm moment(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

// A text screen with something on it, rendered as the window shows it.
Image someScreen() {
  DisplayMemory display;
  display.setCursorVisible(false);
  display.setCell(0, TextCell{'A', 0x1E});
  // Cell 80 * 24 + 79 = 1999 is the last of 80 columns by 25 rows, so the picture has something in
  // its first and its last cell.
  display.setCell(80 * 24 + 79, TextCell{0xDB, 0x0C});
  DisplaySnapshot snapshot;
  display.snapshot(snapshot, true);
  Image image;
  renderFrame(snapshot, BlinkPhase{true, true}, image);
  return image;
}

TEST_F(Screenshot, ThePicturesFolderComesFromTheEnvironmentThenUserDirsThenHome) {
  const std::string home = at("home");
  fs::create_directories(home + "/Pictures");
  fs::create_directories(home + "/Bilder");
  fs::create_directories(at("elsewhere"));
  // The default file names Bilder although Pictures exists too, so the result shows which source
  // was used. The other two name an absolute path and a folder that is never created.
  write("home/.config/user-dirs.dirs", "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  write("config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"" + at("elsewhere") + "\"\n");
  write("gone/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Missing\"\n");
  struct Case {
    const char* what;
    std::map<std::string, std::string> environment;
    std::string folder;
  };
  // A source counts only if its folder exists: a variable naming Nowhere falls through to Bilder.
  // The last two cases end at the home folder itself, although home/Pictures is there.
  const Case cases[] = {
      {"the variable", {{"HOME", home}, {"XDG_PICTURES_DIR", home + "/Pictures"}}, home + "/Pictures"},
      {"a variable naming no folder", {{"HOME", home}, {"XDG_PICTURES_DIR", home + "/Nowhere"}}, home + "/Bilder"},
      {"user-dirs under ~/.config", {{"HOME", home}}, home + "/Bilder"},
      {"user-dirs in XDG_CONFIG_HOME, absolute", {{"HOME", home}, {"XDG_CONFIG_HOME", at("config")}}, at("elsewhere")},
      {"user-dirs naming no folder", {{"HOME", home}, {"XDG_CONFIG_HOME", at("gone")}}, home},
      {"no user-dirs", {{"HOME", home}, {"XDG_CONFIG_HOME", at("none")}}, home},
  };
  for (const Case& c : cases) {
    // Stands in for the process's environment; a name the case does not list comes back as
    // nullopt, as an unset variable.
    const auto lookup = [&](const std::string& name) -> std::optional<std::string> {
      const auto found = c.environment.find(name);
      return found != c.environment.end() ? std::optional(found->second) : std::nullopt;
    };
    EXPECT_EQ(picturesFolder(lookup), c.folder) << c.what;
  }
}

// Single digits are padded to two, and a count of 1 adds nothing to the name; the suffix starts
// with -2.
TEST(ScreenshotName, IsTheLocalDateAndTimeWithACountWithinOneSecond) {
  EXPECT_EQ(screenshotName(moment(2026, 1, 2, 3, 4, 5), 1), "attractor-20260102-030405.png");
  EXPECT_EQ(screenshotName(moment(1999, 12, 31, 23, 59, 58), 1), "attractor-19991231-235958.png");
  EXPECT_EQ(screenshotName(moment(2026, 1, 2, 3, 4, 5), 2), "attractor-20260102-030405-2.png");
}

// Both saves get the same time, so the second must find the plain name taken and move on to the
// count of 2.
TEST_F(Screenshot, ThePngHoldsThePictureAndALaterOneOfTheSameSecondIsKeptBeside) {
  const Image picture = someScreen();
  const std::tm when = moment(2026, 12, 23, 22, 30, 5);
  const ScreenshotOutcome first = saveScreenshot(picture, at(""), when);
  ASSERT_TRUE(first.saved) << first.reason;
  EXPECT_EQ(first.path, at("attractor-20261223-223005.png"));
  Image read;
  ASSERT_TRUE(readPng(first.path, read));
  EXPECT_EQ(read.width, kTextPixelWidth);
  EXPECT_EQ(read.height, kTextPixelHeight);
  EXPECT_EQ(read.pixels, picture.pixels);

  Image other = picture;
  // Flipping the colour bits of one pixel is enough to tell the two files apart, since the
  // comparisons below are exact.
  other.pixels[0] ^= 0xFFFFFFU;
  const ScreenshotOutcome second = saveScreenshot(other, at(""), when);
  ASSERT_TRUE(second.saved) << second.reason;
  EXPECT_EQ(second.path, at("attractor-20261223-223005-2.png"));
  ASSERT_TRUE(readPng(first.path, read));
  EXPECT_EQ(read.pixels, picture.pixels) << "the first picture was overwritten";
  ASSERT_TRUE(readPng(second.path, read));
  EXPECT_EQ(read.pixels, other.pixels);
}

// The expected reasons are the system's own texts for a missing path and for a path that runs
// through a plain file. The outcome still carries the path that was tried, so a message can name
// it.
TEST_F(Screenshot, AFolderThatCannotTakeTheFileGivesTheReasonAndLeavesNoFile) {
  write("a-file", "not a folder");
  struct Case {
    const char* what;
    std::string folder;
    const char* reason;
  };
  const Case cases[] = {
      {"missing", at("missing"), "No such file or directory"},
      {"a file", at("a-file"), "Not a directory"},
  };
  for (const Case& c : cases) {
    const ScreenshotOutcome outcome = saveScreenshot(someScreen(), c.folder, moment(2026, 12, 23, 22, 30, 5));
    EXPECT_FALSE(outcome.saved) << c.what;
    EXPECT_EQ(outcome.reason, c.reason) << c.what;
    EXPECT_EQ(outcome.path, c.folder + "/attractor-20261223-223005.png") << c.what;
    EXPECT_FALSE(fs::exists(outcome.path)) << c.what;
  }
}

}  // namespace
}  // namespace attractor::machine
