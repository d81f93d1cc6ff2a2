// What Windows shows of a program in its properties and in Explorer: the
// version resource's strings and the project's icon, read back from the
// built simulator.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "machine/files/WideNames.h"

namespace attractor::testing {
namespace {

// The built simulator, as Wine names this machine's files.
const std::wstring kSimulator = machine::wideName(std::string("Z:") + ATTRACTOR_SIM_EXE);

// The version resource is read from the program's file without running it. Its size is asked
// first, then the whole resource is copied into block. VerQueryValueW hands back pointers into
// block, not copies, so block must outlive each use of them and nothing here frees them.
TEST(WindowsResources, TheSimulatorSaysItsVersionAndName) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(kSimulator.c_str(), &ignored);
  ASSERT_GT(size, 0U) << machine::systemReason(GetLastError());
  std::vector<char> block(size);
  ASSERT_NE(GetFileVersionInfoW(kSimulator.c_str(), 0, size, block.data()), 0);
  const struct {
    const wchar_t* field;
    const wchar_t* value;
  } strings[] = {
      {L"ProductVersion", L"" ATTRACTOR_VERSION_W},
      {L"FileVersion", L"" ATTRACTOR_VERSION_W},
      {L"OriginalFilename", L"attractor-sim.exe"},
      {L"ProductName", L"attractor"},
  };
  for (const auto& expected : strings) {
    wchar_t* value = nullptr;
    UINT length = 0;
    // The query is a path inside the resource: the string table's key, then the field. Strings
    // filed under another key would not be found.
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904b0\\") + expected.field;
    ASSERT_NE(VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length), 0)
        << machine::narrowName(expected.field);
    EXPECT_EQ(std::wstring(value), expected.value) << machine::narrowName(expected.field);
  }
  // The root path gives the binary header, which is stored apart from the strings and so is
  // checked apart.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_NE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length), 0);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDU);
  // The high word of the upper half is the first of the version's four numbers.
  EXPECT_EQ(HIWORD(fixed->dwProductVersionMS), ATTRACTOR_VERSION_MAJOR);
}

TEST(WindowsResources, TheSimulatorCarriesTheIconAtEverySizeWindowsAsks) {
  // Mapped as data, the program gives up its resources without any of its code running.
  HMODULE module = LoadLibraryExW(kSimulator.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr) << machine::systemReason(GetLastError());
  // The icon's group: reserved word, type 1 (icons), and how many images.
  HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  ASSERT_NE(group, nullptr);
  // The pointer leads into the loaded module, so it needs no freeing but holds only until
  // FreeLibrary.
  const auto* directory = static_cast<const std::uint16_t*>(LockResource(LoadResource(module, group)));
  ASSERT_NE(directory, nullptr);
  EXPECT_EQ(directory[1], 1U);
  EXPECT_EQ(directory[2], 5U) << "256, 128, 48, 32 and 16 pixels";
  for (const int size : {16, 32, 48, 256}) {
    // Loaded without LR_SHARED, each icon belongs to the test and has to be destroyed.
    auto* icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
    ASSERT_NE(icon, nullptr) << size;
    ICONINFO info{};
    ASSERT_NE(GetIconInfo(icon, &info), 0) << size;
    BITMAP bitmap{};
    GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, size);
    // GetIconInfo makes two new bitmaps for the caller, which DestroyIcon would not free.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
  FreeLibrary(module);
}

}  // namespace
}  // namespace attractor::testing
