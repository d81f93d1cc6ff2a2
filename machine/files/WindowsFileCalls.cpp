// The file calls on Windows: UTF-16 names, and the system's last error read
// right after the call that set it. A new file replaces the old by
// MoveFileExW, which renames over it in one step.
#include <windows.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <random>

#include "machine/files/FileCalls.h"
#include "machine/files/WideNames.h"

namespace attractor::machine {

namespace {

constexpr std::size_t kNameKeptInTemp = 96;  // of the target's name, within any name limit
constexpr int kTriesForAFreeName = 64;
// WriteFile takes a 32-bit count, so one call is held to 1 GiB. A write of 3 GiB takes at least
// three calls, carried on by the caller's loop.
constexpr std::size_t kMostWrittenAtOnce = std::size_t{1} << 30;

std::string lastReason() {
  // Call it before any other system call, which could replace the last error.
  return systemReason(GetLastError());
}

HANDLE handleOf(FileHandle handle) {
  // FileHandle is an integer as wide as a pointer, so a HANDLE survives the way there and back
  // unchanged.
  return reinterpret_cast<HANDLE>(
      handle);  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr)
}

FileHandle fileHandleOf(HANDLE handle) {
  return reinterpret_cast<FileHandle>(handle);  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
}

std::size_t lastSeparator(const std::string& path) {
  // Windows takes both slashes as separators, so the last of either kind ends the folder.
  return path.find_last_of("/\\");
}

std::string folderOf(const std::string& path) {
  const auto at = lastSeparator(path);
  if (at == std::string::npos) {
    return ".";
  }
  // A separator at the very start is the folder itself: "\b" is in "\", while "a\b" is in "a" and
  // "b" in ".".
  return path.substr(0, at == 0 ? 1 : at);
}

std::string nameOf(const std::string& path) {
  const auto at = lastSeparator(path);
  return at == std::string::npos ? path : path.substr(at + 1);
}

// A name no other writer picks: the process, a count, and a random number
// drawn once per process.
std::string uniqueSuffix() {
  // Atomic, so threads that ask at once get different counts.
  static std::atomic<unsigned> count{0};
  static const std::uint64_t salt = [] {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
  }();
  // Salt and process stay the same throughout a process, so names differ there exactly as the
  // counts do, until the 32-bit count wraps.
  const std::uint64_t mixed = salt ^ (static_cast<std::uint64_t>(GetCurrentProcessId()) << 20) ^ count.fetch_add(1);
  char text[24];
  // 16 hex digits and the closing zero fit in the 24 characters.
  const int length = std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(mixed));
  return std::string(text, static_cast<std::size_t>(length));
}

// A name that is not UTF-8 reaches no file.
bool wideOrRefused(const std::string& path, std::wstring& wide, std::string& reason) {
  wide = wideName(path);
  // An empty name is refused here as well, since wideName gives "" for both.
  if (wide.empty()) {
    reason = systemReason(ERROR_INVALID_NAME);
    return false;
  }
  return true;
}

// Holds no state, so one const object serves every caller; what must last between calls is in the
// handles and names they pass.
class WindowsFileCalls final : public FileCalls {
 public:
  // Links on Windows are rare and are replaced, not followed, by a rename.
  [[nodiscard]] std::string finalTarget(const std::string& path) const override { return path; }

  NameKind kindOf(const std::string& path, std::string& what) const override {
    // Told by its prefix alone, before the system is asked anything, so a pipe name counts as a
    // pipe whether or not a server has made it.
    if (path.rfind(R"(\\.\pipe\)", 0) == 0) {
      what = "a named pipe";
      return NameKind::pipe;
    }
    const std::wstring wide = wideName(path);
    const DWORD attributes = wide.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(wide.c_str());
    // Any failure to read the attributes counts as missing, not just a name that is absent;
    // creating or renaming then gives the system's reason.
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      return NameKind::missing;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return NameKind::folder;
    }
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
      what = "a device";
      return NameKind::other;
    }
    return NameKind::regular;
  }

  bool createBeside(const std::string& target, std::string& created, FileHandle& handle,
                    std::string& reason) const override {
    // For "C:\a\b.txt" the new name is "C:\a/.b.txt.", then 16 hex digits and ".part". Staying in
    // the target's folder lets the later move be a rename and not a copy.
    const std::string prefix = folderOf(target) + "/." + nameOf(target).substr(0, kNameKeptInTemp) + ".";
    const bool named = !created.empty();
    // A caller's name gets one try, because a second could only meet the same file; a made-up name
    // is drawn anew each time round.
    for (int i = 0; i < (named ? 1 : kTriesForAFreeName); ++i) {
      if (!named) {
        created = prefix + uniqueSuffix() + ".part";
      }
      std::wstring wide;
      if (!wideOrRefused(created, wide, reason)) {
        return false;
      }
      // CREATE_NEW fails when the name exists, so looking and creating are one step and no other
      // writer's file is opened. A share mode of 0 keeps others from opening the file until it is
      // closed.
      const HANDLE file =
          CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file == INVALID_HANDLE_VALUE) {
        // Read before anything else runs, as both the retry and the reason depend on it.
        const DWORD error = GetLastError();
        if (!named && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)) {
          continue;
        }
        reason = systemReason(error);
        return false;
      }
      handle = fileHandleOf(file);
      return true;
    }
    reason = systemReason(ERROR_FILE_EXISTS);
    return false;
  }

  std::ptrdiff_t writeSome(FileHandle handle, const char* bytes, std::size_t size, std::string& reason) const override {
    // May write less than was asked; the caller goes on from the count returned.
    const auto want = static_cast<DWORD>(size < kMostWrittenAtOnce ? size : kMostWrittenAtOnce);
    DWORD put = 0;
    if (WriteFile(handleOf(handle), bytes, want, &put, nullptr) == 0) {
      reason = lastReason();
      return -1;
    }
    if (put == 0 && size > 0) {
      reason = systemReason(ERROR_DISK_FULL);  // no progress: the disk took nothing
      return -1;
    }
    return static_cast<std::ptrdiff_t>(put);
  }

  bool syncToDisk(FileHandle handle, std::string& reason) const override {
    // Pushes what the system still caches for this file to the disk, which must happen before the
    // rename that publishes it.
    if (FlushFileBuffers(handleOf(handle)) == 0) {
      reason = lastReason();
      return false;
    }
    return true;
  }

  bool closeFile(FileHandle handle, std::string& reason) const override {
    if (CloseHandle(handleOf(handle)) == 0) {
      reason = lastReason();
      return false;
    }
    return true;
  }

  // A named pipe (\\.\pipe\NAME) takes a writer only while its server
  // waits for one; otherwise it is opened as any file is.
  bool openPipe(const std::string& path, bool wait, FileHandle& handle, bool& noReader,
                std::string& reason) const override {
    noReader = false;
    std::wstring wide;
    if (!wideOrRefused(path, wide, reason)) {
      return false;
    }
    for (;;) {
      // OPEN_EXISTING never creates a file, so a pipe name without a server fails here.
      const HANDLE pipe = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      if (pipe != INVALID_HANDLE_VALUE) {
        handle = fileHandleOf(pipe);
        return true;
      }
      const DWORD error = GetLastError();
      // Busy means that the pipe exists but all its instances are taken; any other error ends the
      // attempt, even when waiting was asked for.
      if (error != ERROR_PIPE_BUSY) {
        reason = systemReason(error);
        return false;
      }
      // Stays set when a later try succeeds, so it tells that there was a wait, not that the call
      // failed.
      noReader = true;
      if (!wait) {
        reason = systemReason(error);
        return false;
      }
      // The result is not needed: the next open decides. Another writer may take the free instance
      // first, which leads to another wait, and a pipe that has gone fails the open and ends the
      // loop.
      WaitNamedPipeW(wide.c_str(), NMPWAIT_WAIT_FOREVER);
    }
  }

  [[nodiscard]] FileHandle standardOutput() const override { return fileHandleOf(GetStdHandle(STD_OUTPUT_HANDLE)); }

  bool renameOver(const std::string& from, const std::string& to, std::string& reason) const override {
    // Without a flag that allows copying, a move to another volume fails instead of turning into a
    // copy that could stop halfway.
    return move(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, nullptr, reason);
  }

  bool renameIfFree(const std::string& from, const std::string& to, bool& taken, std::string& reason) const override {
    taken = false;
    // Leaving out the replace flag makes the system itself refuse an existing name, so no other
    // file can slip in between a check and the move.
    return move(from, to, MOVEFILE_WRITE_THROUGH, &taken, reason);
  }

  void removeFile(const std::string& path) const override {
    const std::wstring wide = wideName(path);
    // A name that cannot be converted is skipped; removal reports nothing in any case.
    if (!wide.empty()) {
      DeleteFileW(wide.c_str());
    }
  }

  // The rename was written through to the disk (MOVEFILE_WRITE_THROUGH):
  // Windows has no folder of its own to sync.
  void syncFolderOf(const std::string& /*path*/) const override {}

 private:
  static bool move(const std::string& from, const std::string& to, DWORD flags, bool* taken, std::string& reason) {
    std::wstring wideFrom;
    std::wstring wideTo;
    // Both names are converted before the system is called, so a refused name leaves both files
    // alone and `taken` as the caller set it.
    if (!wideOrRefused(from, wideFrom, reason) || !wideOrRefused(to, wideTo, reason)) {
      return false;
    }
    if (MoveFileExW(wideFrom.c_str(), wideTo.c_str(), flags) == 0) {
      const DWORD error = GetLastError();
      // Null when replacing, where an existing name is no reason to fail.
      if (taken != nullptr) {
        *taken = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
      }
      reason = systemReason(error);
      return false;
    }
    return true;
  }
};

}  // namespace

const FileCalls& systemFileCalls() {
  // Made at the first call, once even if several threads arrive together, and kept to the end of
  // the program, so the reference may be stored.
  static const WindowsFileCalls calls;
  return calls;
}

}  // namespace attractor::machine
