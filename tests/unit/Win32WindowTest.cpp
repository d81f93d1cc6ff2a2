// The Windows window's frame apart from the window itself (where it opens,
// its smallest size, its borderless full screen), the console's stops as
// exit statuses, and which standard streams the window programs take from
// their parent's console.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>

#include "machine/win32/ConsoleStop.h"
#include "machine/win32/ParentConsole.h"
#include "machine/win32/Win32WindowFrame.h"

namespace attractor::machine {
namespace {

TEST(Win32WindowFrame, TheSmallestSizeHoldsTheGraphicsPlaneInsideTheFrame) {
  // Borderless (full screen): the client area is all of it.
  const POINT borderless = minimumTrackSize(WS_POPUP | WS_VISIBLE);
  EXPECT_EQ(borderless.x, kMinimumWindow.width);
  EXPECT_EQ(borderless.y, kMinimumWindow.height);
  // With a title bar and borders: the plane plus exactly what the system
  // puts around a client area of that style.
  const POINT bordered = minimumTrackSize(kWindowedStyle);
  RECT frame{0, 0, 0, 0};
  ASSERT_NE(AdjustWindowRectEx(&frame, kWindowedStyle, FALSE, 0), 0);
  EXPECT_GT(frame.bottom - frame.top, frame.right - frame.left);  // a title bar as well as borders
  EXPECT_EQ(bordered.x, kMinimumWindow.width + frame.right - frame.left);
  EXPECT_EQ(bordered.y, kMinimumWindow.height + frame.bottom - frame.top);
}

TEST(Win32WindowFrame, TheWindowOpensCentredInTheWorkArea) {
  struct Case {
    const char* what;
    RECT work;
    SIZE frame;
    POINT at;
  };
  const Case cases[] = {
      {"a screen of 1280 x 1024 with the taskbar below", {0, 0, 1280, 984}, {736, 579}, {272, 202}},
      {"the taskbar at the left", {60, 0, 1280, 1024}, {736, 579}, {302, 222}},
      {"a second monitor left of the first", {-1920, 0, 0, 1040}, {1456, 1119}, {-1688, 0}},
      {"a frame larger than the work area", {0, 0, 800, 600}, {1456, 1119}, {0, 0}},
  };
  for (const Case& c : cases) {
    const POINT at = centredIn(c.work, c.frame);
    EXPECT_EQ(at.x, c.at.x) << c.what;
    EXPECT_EQ(at.y, c.at.y) << c.what;
  }
}

TEST(Win32WindowFrame, FullScreenDropsTheTitleBarAndBordersAndKeepsTheRest) {
  struct Case {
    LONG_PTR windowed;
    LONG_PTR borderless;
  };
  const Case cases[] = {
      {WS_OVERLAPPEDWINDOW | WS_VISIBLE, WS_POPUP | WS_VISIBLE},
      {WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN},
      {WS_OVERLAPPEDWINDOW, WS_POPUP},  // not yet shown
  };
  for (const Case& c : cases) {
    const LONG_PTR style = borderlessStyle(c.windowed);
    EXPECT_EQ(style, c.borderless) << std::hex << c.windowed;
    EXPECT_EQ(style & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU), 0) << std::hex << c.windowed;
  }
}

TEST(ConsoleStop, EachEventEndsWithTheStatusOfTheSignalAShellWouldHaveSeen) {
  struct Case {
    DWORD event;
    int status;  // 128 + the signal, as the Linux window ends
    bool endsOnReturn;
  };
  const Case cases[] = {
      {CTRL_C_EVENT, 130, false},     {CTRL_BREAK_EVENT, 130, false},
      {CTRL_CLOSE_EVENT, 129, true},  // the console closed: a terminal hung up
      {CTRL_LOGOFF_EVENT, 143, true}, {CTRL_SHUTDOWN_EVENT, 143, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(128 + signalOfConsoleEvent(c.event), c.status) << c.event;
    EXPECT_EQ(endsOnReturn(c.event), c.endsOnReturn) << c.event;
  }
}

// The standard output as this process's parent gave it, put back after
// each case.
class StandardOutput : public ::testing::Test {
 protected:
  void SetUp() override { given_ = GetStdHandle(STD_OUTPUT_HANDLE); }
  void TearDown() override { SetStdHandle(STD_OUTPUT_HANDLE, given_); }

 private:
  HANDLE given_ = nullptr;
};

TEST_F(StandardOutput, APipeOrAFileGivenIsKeptAndNoneOrAClosedOneIsMissing) {
  HANDLE reading = nullptr;
  HANDLE writing = nullptr;
  ASSERT_NE(CreatePipe(&reading, &writing, nullptr, 0), 0);
  SetStdHandle(STD_OUTPUT_HANDLE, writing);
  EXPECT_TRUE(standardHandleGiven(STD_OUTPUT_HANDLE)) << "a pipe";
  CloseHandle(reading);
  CloseHandle(writing);

  const std::filesystem::path path = std::filesystem::temp_directory_path() / L"attractor-standard-output.txt";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  SetStdHandle(STD_OUTPUT_HANDLE, file);
  EXPECT_TRUE(standardHandleGiven(STD_OUTPUT_HANDLE)) << "a file";
  CloseHandle(file);
  std::filesystem::remove(path);

  HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  SetStdHandle(STD_OUTPUT_HANDLE, nul);
  EXPECT_TRUE(standardHandleGiven(STD_OUTPUT_HANDLE)) << "the null device";
  // The same handle once closed: what a parent that closed it leaves.
  CloseHandle(nul);
  EXPECT_FALSE(standardHandleGiven(STD_OUTPUT_HANDLE)) << "a closed handle";

  SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
  EXPECT_FALSE(standardHandleGiven(STD_OUTPUT_HANDLE)) << "none, as a graphical program started from a console has";
  SetStdHandle(STD_OUTPUT_HANDLE, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(standardHandleGiven(STD_OUTPUT_HANDLE)) << "the invalid handle";
}

}  // namespace
}  // namespace attractor::machine
