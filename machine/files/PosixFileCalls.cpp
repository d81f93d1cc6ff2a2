// The file calls on a POSIX system. Every errno is read right after the
// call that set it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "machine/files/FileCalls.h"
#include "machine/files/PathNames.h"

namespace attractor::machine {

namespace {

constexpr int kMostLinksFollowed = 40;       // as the system's own limit
constexpr std::size_t kNameKeptInTemp = 96;  // of the target's name, within any name limit
constexpr int kTriesForAFreeName = 64;

std::string reasonOf(int error) {
  return std::strerror(error);
}

int descriptorOf(FileHandle handle) {
  return static_cast<int>(handle);
}

// A name no other writer picks: the process, a count, and a random number
// drawn once per process.
std::string uniqueSuffix() {
  static std::atomic<unsigned> count{0};
  static const std::uint64_t salt = [] {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
  }();
  const std::uint64_t mixed = salt ^ (static_cast<std::uint64_t>(::getpid()) << 20) ^ count.fetch_add(1);
  char text[24];
  const int length = std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(mixed));
  return std::string(text, static_cast<std::size_t>(length));
}

class PosixFileCalls final : public FileCalls {
 public:
  [[nodiscard]] std::string finalTarget(const std::string& path) const override {
    std::string at = path;
    for (int i = 0; i < kMostLinksFollowed; ++i) {
      struct stat status {};
      if (::lstat(at.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
        return at;
      }
      std::string link(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1, '\0');
      const ssize_t length = ::readlink(at.c_str(), link.data(), link.size());
      if (length < 0 || static_cast<std::size_t>(length) >= link.size()) {
        return at;
      }
      link.resize(static_cast<std::size_t>(length));
      if (!link.empty() && link.front() == '/') {
        at = link;
      } else {
        at = folderOf(at).append("/").append(link);
      }
    }
    return at;  // a loop of links: writing will say so
  }

  NameKind kindOf(const std::string& path, std::string& what) const override {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
      return NameKind::missing;
    }
    if (S_ISREG(status.st_mode)) {
      return NameKind::regular;
    }
    if (S_ISDIR(status.st_mode)) {
      return NameKind::folder;
    }
    if (S_ISFIFO(status.st_mode)) {
      what = "a FIFO";
      return NameKind::pipe;
    }
    what = S_ISCHR(status.st_mode)    ? "a character device"
           : S_ISBLK(status.st_mode)  ? "a block device"
           : S_ISSOCK(status.st_mode) ? "a socket"
                                      : "not a regular file";
    return NameKind::other;
  }

  bool createBeside(const std::string& target, std::string& created, FileHandle& handle,
                    std::string& reason) const override {
    // A file its owner made read-only is not replaced behind their back,
    // though the folder would let a new one take its name.
    if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0) {
      reason = reasonOf(errno);
      return false;
    }
    const std::string prefix = folderOf(target) + "/." + nameOf(target).substr(0, kNameKeptInTemp) + ".";
    const bool chosen = !created.empty();
    for (int i = 0; i < kTriesForAFreeName; ++i) {
      if (!chosen) {
        created = prefix + uniqueSuffix() + ".part";
      }
      const int fd = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0) {
        const int error = errno;
        if (error == EINTR || (error == EEXIST && !chosen)) {
          continue;
        }
        reason = reasonOf(error);
        return false;
      }
      // A replaced file keeps its permissions.
      struct stat old {};
      if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) && ::fchmod(fd, old.st_mode & 07777) != 0) {
        reason = reasonOf(errno);
        ::close(fd);
        ::unlink(created.c_str());
        return false;
      }
      handle = fd;
      return true;
    }
    reason = reasonOf(EEXIST);
    return false;
  }

  std::ptrdiff_t writeSome(FileHandle handle, const char* bytes, std::size_t size, std::string& reason) const override {
    for (;;) {
      const ssize_t put = ::write(descriptorOf(handle), bytes, size);
      if (put < 0) {
        const int error = errno;
        if (error == EINTR) {
          continue;
        }
        reason = reasonOf(error);
        return -1;
      }
      if (put == 0 && size > 0) {
        reason = reasonOf(ENOSPC);  // no progress: the disk took nothing
        return -1;
      }
      return put;
    }
  }

  bool syncToDisk(FileHandle handle, std::string& reason) const override {
    while (::fsync(descriptorOf(handle)) != 0) {
      const int error = errno;
      if (error != EINTR) {
        reason = reasonOf(error);
        return false;
      }
    }
    return true;
  }

  bool closeFile(FileHandle handle, std::string& reason) const override {
    // Some file systems report a failed write only here; after EINTR the
    // descriptor is gone all the same, and what it held is not known.
    if (::close(descriptorOf(handle)) != 0) {
      reason = reasonOf(errno);
      return false;
    }
    return true;
  }

  bool openPipe(const std::string& path, bool wait, FileHandle& handle, bool& noReader,
                std::string& reason) const override {
    noReader = false;
    int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENXIO) {
      noReader = true;
      if (!wait) {
        reason = reasonOf(ENXIO);
        return false;
      }
      while ((fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC)) < 0 && errno == EINTR) {
      }
    }
    if (fd < 0) {
      reason = reasonOf(errno);
      return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      reason = reasonOf(errno);
      ::close(fd);
      return false;
    }
    handle = fd;
    return true;
  }

  [[nodiscard]] FileHandle standardOutput() const override { return STDOUT_FILENO; }

  bool renameOver(const std::string& from, const std::string& to, std::string& reason) const override {
    if (::rename(from.c_str(), to.c_str()) != 0) {
      reason = reasonOf(errno);
      return false;
    }
    return true;
  }

  bool renameIfFree(const std::string& from, const std::string& to, bool& taken, std::string& reason) const override {
    taken = false;
    int error = 0;
#if defined(RENAME_NOREPLACE)
    // One step where the system and the file system have it.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
      return true;
    }
    error = errno;
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) {
      taken = error == EEXIST;
      reason = reasonOf(error);
      return false;
    }
#endif
    // Else a second name that fails where one exists, then the first dropped;
    // where a file system has no second names, a look and a rename.
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return true;
    }
    error = errno;
    if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS) {
      struct stat status {};
      if (::lstat(to.c_str(), &status) != 0 && errno == ENOENT) {
        return renameOver(from, to, reason);
      }
      error = EEXIST;
    }
    taken = error == EEXIST;
    reason = reasonOf(error);
    return false;
  }

  void removeFile(const std::string& path) const override {
    ::unlink(path.c_str());
  }

  void syncFolderOf(const std::string& path) const override {
    const int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      ::fsync(fd);
      ::close(fd);
    }
  }
};

}  // namespace

const FileCalls& systemFileCalls() {
  static const PosixFileCalls calls;
  return calls;
}

}  // namespace attractor::machine
