// Print Screen's file on Windows: the user's Pictures folder, and pictures
// of one second kept side by side in a folder of any name.
#include <gtest/gtest.h>
#include <initguid.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <windows.h>

#include <filesystem>

#include "machine/display/DisplayMemory.h"
#include "machine/display/PngFile.h"
#include "machine/display/Screenshot.h"
#include "machine/files/WideNames.h"

namespace attractor::machine {
namespace {

namespace fs = std::filesystem;

Image someScreen() {
  DisplayMemory display;
  display.setCell(0, TextCell{'A', 0x1E});
  DisplaySnapshot snapshot;
  display.snapshot(snapshot, true);
  Image image;
  renderFrame(snapshot, BlinkPhase{true, true}, image);
  return image;
}

std::tm aMoment() {
  std::tm t{};
  t.tm_year = 2027 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 2;
  t.tm_hour = 19;
  t.tm_min = 51;
  t.tm_sec = 7;
  return t;
}

TEST(WindowsScreenshot, GoesToTheUsersPicturesFolder) {
  const std::string folder = picturesFolder([](const std::string&) { return std::nullopt; });
  ASSERT_TRUE(fs::is_directory(fs::path(wideName(folder)))) << folder;
  // The same folder the system names for the user's pictures.
  wchar_t* known = nullptr;
  ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_DEFAULT, nullptr, &known), S_OK);
  EXPECT_TRUE(fs::equivalent(fs::path(known), fs::path(wideName(folder))));
  CoTaskMemFree(known);
}

// The folder named without its closing backslash (as the known folder is):
// the picture's path, which the title shows, is joined with a backslash.
TEST(WindowsScreenshot, APathIsJoinedWithABackslash) {
  const fs::path folder = fs::temp_directory_path() / L"attractor-shots-joined";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string given = narrowName(folder.wstring());
  const ScreenshotOutcome saved = saveScreenshot(someScreen(), given, aMoment());
  ASSERT_TRUE(saved.saved) << saved.reason;
  EXPECT_EQ(saved.path, given + "\\attractor-20270102-195107.png");
  EXPECT_TRUE(fs::exists(folder / L"attractor-20270102-195107.png"));
  fs::remove_all(folder);
}

TEST(WindowsScreenshot, PicturesOfOneSecondAreKeptBesideInAFolderOfAnyName) {
  const char* const folders[] = {"plain", "Bilder \xe2\x98\x83"};  // a snowman
  const Image picture = someScreen();
  for (const char* name : folders) {
    const fs::path folder = fs::temp_directory_path() / wideName(std::string("attractor-shots-") + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The folder as the system gives it, with its closing backslash.
    const std::string given = narrowName((folder / L"").wstring());
    const ScreenshotOutcome first = saveScreenshot(picture, given, aMoment());
    const ScreenshotOutcome second = saveScreenshot(picture, given, aMoment());
    ASSERT_TRUE(first.saved && second.saved) << name << ": " << first.reason << second.reason;
    EXPECT_EQ(first.path, given + "attractor-20270102-195107.png") << name;
    EXPECT_EQ(second.path, given + "attractor-20270102-195107-2.png") << name;
    EXPECT_TRUE(fs::exists(folder / L"attractor-20270102-195107.png")) << name;
    EXPECT_TRUE(fs::exists(folder / L"attractor-20270102-195107-2.png")) << name;
    if (std::string(name) == "plain") {
      Image read;
      ASSERT_TRUE(readPng(second.path, read));
      EXPECT_EQ(read.pixels, picture.pixels);
    }
    fs::remove_all(folder);
  }
}

}  // namespace
}  // namespace attractor::machine
