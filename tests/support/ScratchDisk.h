#pragma once
// A small tmpfs of a command's own, mounted in a private mount namespace
// (as root, or through a user namespace where the system allows one): a
// real disk that fills up or is read-only, for that command alone. What
// the disk holds when the command ends is copied out for the test to see.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace attractor::testing {

class ScratchDisk {
 public:
  enum class State { full, readOnly };

  // The disk is mounted at `folder`, which is made for it.
  explicit ScratchDisk(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
    const std::string probe =
        unshare() + " sh -c 'mount -t tmpfs -o size=16k tmpfs " + folder_.string() + "' >/dev/null 2>&1";
    const int raw = std::system(probe.c_str());
    available_ = WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
  }
  // Where none can be mounted (no root and no user namespaces), the tests
  // that need one say so and skip.
  [[nodiscard]] bool available() const { return available_; }
  static const char* whyNot() {
    return "no tmpfs can be mounted here: it takes root or unprivileged user namespaces (unshare -rm)";
  }
  [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }

  // The shell command that mounts the disk, runs `setup` (shell lines) on
  // it, puts it in `state`, runs `command`, and copies what the disk then
  // holds to `after`; its status is the command's.
  [[nodiscard]] std::string around(const std::string& setup, State state, const std::string& command,
                                   const std::filesystem::path& after) const {
    std::filesystem::create_directories(after);
    const std::string d = folder_.string();
    const std::filesystem::path script = folder_.string() + ".sh";
    std::ofstream(script) << "set -e\nmount -t tmpfs -o size=16k tmpfs " << d << "\ncd " << d << "\n"
                          << setup << "\ncd /\n"
                          << (state == State::full ? "dd if=/dev/zero of=" + d + "/fill bs=4k 2>/dev/null || true\n"
                                                   : "mount -o remount,ro " + d + "\n")
                          << "set +e\n"
                          << command << "\nstatus=$?\ncp -a " << d << "/. " << after.string() << "/\nexit $status\n";
    return unshare() + " sh " + script.string();
  }

 private:
  static std::string unshare() { return ::geteuid() == 0 ? "unshare -m" : "unshare -rm"; }
  std::filesystem::path folder_;
  bool available_ = false;
};

}  // namespace attractor::testing
