#include "programs/sim/OutputFiles.h"

#include <sys/stat.h>
#include <unistd.h>
#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <dirent.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "machine/files/FileCalls.h"
#include "machine/files/PathNames.h"
#include "machine/files/ReplacedFile.h"
#if defined(_WIN32)
#include "machine/files/WideNames.h"
#endif

namespace attractor::sim {

namespace {

using machine::folderOf;
using machine::nameOf;

const machine::FileCalls& calls() {
  return machine::systemFileCalls();
}

#if defined(_WIN32)

// A file on Windows is known by its volume and its index there.
std::string identityOfHandle(HANDLE handle, bool regularOnly) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (handle == INVALID_HANDLE_VALUE || (regularOnly && GetFileType(handle) != FILE_TYPE_DISK) ||
      GetFileInformationByHandle(handle, &information) == 0) {
    return "";
  }
  return "i" + std::to_string(information.dwVolumeSerialNumber) + ":" +
         std::to_string((static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow);
}

// The identity of the file a name has, "" for none.
std::string identityOfPath(const std::string& path) {
  const std::wstring wide = machine::wideName(path);
  if (wide.empty()) {
    return "";
  }
  const HANDLE file = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const std::string identity = identityOfHandle(file, false);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
  }
  return identity;
}

std::string resolvedFolder(const std::string& folder) {
  const std::wstring wide = machine::wideName(folder);
  constexpr DWORD kRoom = MAX_PATH * 4;
  wchar_t full[kRoom];
  const DWORD length = wide.empty() ? 0 : GetFullPathNameW(wide.c_str(), kRoom, full, nullptr);
  return length > 0 && length < kRoom ? machine::narrowName(std::wstring_view(full, length)) : folder;
}

#else

std::string identityKey(const struct stat& status) {
  return "i" + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}

std::string resolvedFolder(const std::string& folder) {
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr), &std::free);
  return real != nullptr ? std::string(real.get()) : folder;
}

#endif

// Folders resolved once each (a million dumps into one folder resolve it
// once), and a folder asked about many names listed once, so that a name
// it does not hold costs no look at the disk.
class Folders {
 public:
  struct Folder {
    std::string resolved;
    int asked = 0;
    bool listed = false;  // names holds every name in it
    std::unordered_set<std::string> names;
  };

  Folder& of(const std::string& folder) {
    auto [at, added] = folders_.try_emplace(folder);
    if (added) {
      at->second.resolved = resolvedFolder(folder);
    }
    return at->second;
  }

  // False only when the folder's list lacks the name: it is not there.
  static bool mayHold(Folder& folder, const std::string& name) {
    if (name.empty() || name == "." || name == "..") {
      return true;
    }
    if (++folder.asked == kListedAfter) {
      list(folder);
    }
    return !folder.listed || folder.names.count(name) != 0;
  }

 private:
  static constexpr int kListedAfter = 64;

  static void list(Folder& folder) {
#if defined(_WIN32)
    static_cast<void>(folder);  // each name is looked at: Windows lists names in UTF-16
#else
    DIR* listing = ::opendir(folder.resolved.c_str());
    if (listing == nullptr) {
      return;  // each name is looked at instead
    }
    while (const dirent* entry = ::readdir(listing)) {
      folder.names.emplace(entry->d_name);
    }
    ::closedir(listing);
    folder.listed = true;
#endif
  }

  std::unordered_map<std::string, Folder> folders_;
};

// What writing to a name reaches: the file (after any final links), as a
// key that two names of one file share: its device and inode when it
// exists; else its folder resolved and its name, so that a link through a
// folder and a dangling link meet the name they will make.
struct Reached {
  std::string identity;
  machine::NameKind kind = machine::NameKind::missing;
  std::string what;                     // words a pipe or other kind
  std::string target;                   // the name written
  const std::string* folder = nullptr;  // its folder, resolved (held by Folders)
};

// One look at the name, a second only for a file that is there or a link;
// none for a name its folder's list lacks.
Reached reach(const std::string& path, Folders& folders) {
  Reached reached;
  reached.target = path;
  Folders::Folder* folder = &folders.of(folderOf(path));
#if defined(_WIN32)
  // Windows' links are replaced, not followed (as the file calls write).
  if (Folders::mayHold(*folder, nameOf(path))) {
    reached.identity = identityOfPath(path);
  }
  const bool there = !reached.identity.empty();
#else
  struct stat status {};
  bool there = Folders::mayHold(*folder, nameOf(path)) && ::lstat(path.c_str(), &status) == 0;
  if (there && S_ISLNK(status.st_mode)) {
    reached.target = calls().finalTarget(path);
    there = ::stat(reached.target.c_str(), &status) == 0;
    folder = &folders.of(folderOf(reached.target));
  }
#endif
  reached.folder = &folder->resolved;
  if (there) {
#if !defined(_WIN32)
    reached.identity = identityKey(status);
#endif
    reached.kind = calls().kindOf(reached.target, reached.what);
  } else {
    reached.identity.append("p").append(*reached.folder).append("/").append(nameOf(reached.target));
  }
  return reached;
}

std::string descriptorIdentity(int fd, bool regularOnly) {
#if defined(_WIN32)
  return identityOfHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)),  // NOLINT(performance-no-int-to-ptr)
                          regularOnly);
#else
  struct stat status {};
  if (::fstat(fd, &status) != 0 || (regularOnly && !S_ISREG(status.st_mode))) {
    return "";
  }
  return identityKey(status);
#endif
}

}  // namespace

std::string refusedOutput(const std::string& script, const std::vector<NamedOutput>& outputs) {
  Folders folders;
  std::unordered_map<std::string, std::string> seen;  // identity -> what
  seen.reserve(outputs.size() + 1);
  std::unordered_map<std::string, std::string> verdicts;  // folder -> why it takes no file, or ""
  // Standard input matters only when redirected from a file.
  const std::string scriptIdentity =
      script == "-" ? descriptorIdentity(STDIN_FILENO, true) : reach(script, folders).identity;
  if (!scriptIdentity.empty()) {
    seen.emplace(scriptIdentity, "the script");
  }
  for (const NamedOutput& output : outputs) {
    const bool trace = output.what == "--trace";
    // "-" is standard output for the trace alone; another output so named
    // would be a file called "-", which nobody means.
    if (output.path == "-") {
      if (!trace) {
        return output.what + " writes files only: '-' (standard output) is for --trace";
      }
      if (const std::string identity = descriptorIdentity(STDOUT_FILENO, false); !identity.empty()) {
        seen.emplace(identity, output.what);
      }
      continue;
    }
    const Reached reached = reach(output.path, folders);
    const auto [before, added] = seen.emplace(reached.identity, output.what);
    if (!added) {
      return output.what + " would overwrite " + before->second + " (" + output.path + ")";
    }
    std::string reason;
    switch (reached.kind) {
      case machine::NameKind::pipe:
        reason = trace ? "" : "it is a FIFO: only --trace streams into one";
        break;
      case machine::NameKind::folder:
        reason = std::strerror(EISDIR);
        break;
      case machine::NameKind::other:
        reason = "it is " + reached.what + ", not a regular file";
        break;
      default: {
        // Each folder is tried once, with a new file made and dropped.
        const auto [verdict, tried] = verdicts.try_emplace(*reached.folder);
        if (tried) {
          machine::canReplace(reached.target, verdict->second);
        }
        reason = verdict->second;
      }
    }
    if (!reason.empty()) {
      return "cannot write " + output.what + " " + output.path + " (" + reason + ")";
    }
  }
  return "";
}

bool streamsTrace(const std::string& path) {
  std::string what;
  return path == "-" || calls().kindOf(path, what) == machine::NameKind::pipe;
}

}  // namespace attractor::sim
