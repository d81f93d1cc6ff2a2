/*
 * Reads and writes whole files through POSIX descriptors, and compares the paths of the script and
 * the outputs. Both transfers loop over partial reads and writes, retry when a signal interrupts
 * them, and hand the system's error back as text in the caller's reason. The clash check turns
 * each path into a resolved name plus, where the file exists, its device and inode, and holds
 * every new output against the script and the outputs before it. It opens nothing, so it can run
 * before any output is truncated.
 */
#include "programs/sim/OutputFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

namespace attractor::sim {

namespace {

namespace fs = std::filesystem;

std::string reasonOf(int error) {
  return std::strerror(error);
}

// The name with its folders resolved as far as they exist, so "a/../b" and
// a link to a folder name the file they reach.
std::string resolvedName(const std::string& path) {
  std::error_code error;
  const fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
  // When the folders cannot be resolved, the path is only tidied as text, so a clash through a
  // link may then show only by identity.
  return error ? fs::path(path).lexically_normal().string() : resolved.string();
}

struct FileIdentity {
  dev_t device;
  ino_t inode;
  bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identityOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    return std::nullopt;
  }
  return FileIdentity{status.st_dev, status.st_ino};
}

std::optional<FileIdentity> standardInputIdentity() {
  struct stat status {};
  // Only a regular file counts: a terminal or a pipe on standard input gets no identity and so
  // clashes with nothing.
  if (::fstat(STDIN_FILENO, &status) != 0 || !S_ISREG(status.st_mode)) {
    return std::nullopt;
  }
  return FileIdentity{status.st_dev, status.st_ino};
}

struct Known {
  std::string what;
  std::string name;
  std::optional<FileIdentity> identity;
};

bool sameFile(const Known& a, const Known& b) {
  // Names catch two outputs that do not exist yet; identities catch hard links and other names for
  // one file. The empty name of a script on standard input matches no name.
  return (!a.name.empty() && a.name == b.name) || (a.identity && b.identity && *a.identity == *b.identity);
}

}  // namespace

bool readWholeFile(const std::string& path, std::string& text, std::string& reason) {
  const bool standardInput = path == "-";
  const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = reasonOf(errno);
    return false;
  }
  text.clear();
  std::array<char, 1 << 16> block{};
  for (;;) {
    const ssize_t got = ::read(fd, block.data(), block.size());
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      reason = reasonOf(errno);
      if (!standardInput) {
        ::close(fd);
      }
      return false;
    }
    if (got == 0) {
      break;
    }
    text.append(block.data(), static_cast<std::size_t>(got));
  }
  if (!standardInput) {
    ::close(fd);
  }
  return true;
}

bool writeWholeFile(const std::string& path, std::string_view bytes, std::string& reason) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    reason = reasonOf(errno);
    return false;
  }
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put <= 0) {
      // A write that returns 0 sets no errno, so it is reported as a full disk instead of looping
      // forever.
      reason = reasonOf(put < 0 ? errno : ENOSPC);
      ::close(fd);
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  // Some file systems report a failed write only here.
  if (::close(fd) != 0) {
    reason = reasonOf(errno);
    return false;
  }
  return true;
}

std::string clashingOutput(const std::string& script, const std::vector<NamedOutput>& outputs) {
  std::vector<Known> known;
  if (script == "-") {
    known.push_back({"the script", "", standardInputIdentity()});
  } else {
    known.push_back({"the script", resolvedName(script), identityOf(script)});
  }
  for (const NamedOutput& output : outputs) {
    // Only the trace takes "-" as standard output; for any other output it is compared as a file
    // of that name.
    if (output.path == "-" && output.what == "--trace") {
      continue;  // standard output
    }
    const Known next{output.what, resolvedName(output.path), identityOf(output.path)};
    for (const Known& before : known) {
      if (sameFile(before, next)) {
        return next.what + " would overwrite " + before.what + " (" + output.path + ")";
      }
    }
    known.push_back(next);
  }
  return "";
}

}  // namespace attractor::sim
