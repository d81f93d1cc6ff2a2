#include "programs/sim/OutputFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "machine/files/FileCalls.h"
#include "machine/files/ReplacedFile.h"

namespace attractor::sim {

namespace {

const machine::FileCalls& calls() {
  return machine::systemFileCalls();
}

std::string folderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string identityKey(const struct stat& status) {
  return "i" + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}

// Folders resolved once each (a million dumps into one folder resolve it
// once).
class Folders {
 public:
  const std::string& resolved(const std::string& folder) {
    auto [at, added] = resolved_.try_emplace(folder);
    if (added) {
      const std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr), &std::free);
      at->second = real != nullptr ? std::string(real.get()) : folder;
    }
    return at->second;
  }

 private:
  std::unordered_map<std::string, std::string> resolved_;
};

// The file that writing to `path` reaches, as a key: its device and inode
// when it exists; else its folder resolved and its name, so that a link
// through a folder and a dangling link meet the name they will make.
std::string identityOf(const std::string& path, Folders& folders) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) == 0 && !S_ISLNK(status.st_mode)) {
    return identityKey(status);
  }
  const std::string target = calls().finalTarget(path);
  if (::stat(target.c_str(), &status) == 0) {
    return identityKey(status);
  }
  return "p" + folders.resolved(folderOf(target)) + "/" + nameOf(target);
}

std::string descriptorIdentity(int fd, bool regularOnly) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || (regularOnly && !S_ISREG(status.st_mode))) {
    return "";
  }
  return identityKey(status);
}

}  // namespace

std::string clashingOutput(const std::string& script, const std::vector<NamedOutput>& outputs) {
  Folders folders;
  std::unordered_map<std::string, std::string> seen;  // identity -> what
  seen.reserve(outputs.size() + 1);
  // Standard input matters only when redirected from a file.
  const std::string scriptIdentity =
      script == "-" ? descriptorIdentity(STDIN_FILENO, true) : identityOf(script, folders);
  if (!scriptIdentity.empty()) {
    seen.emplace(scriptIdentity, "the script");
  }
  for (const NamedOutput& output : outputs) {
    // "-" is standard output for the trace alone; another output so named
    // would be a file called "-", which nobody means.
    const bool standardOutput = output.path == "-";
    if (standardOutput && output.what != "--trace") {
      return output.what + " writes files only: '-' (standard output) is for --trace";
    }
    const std::string identity =
        standardOutput ? descriptorIdentity(STDOUT_FILENO, false) : identityOf(output.path, folders);
    if (identity.empty()) {
      continue;
    }
    const auto [before, added] = seen.emplace(identity, output.what);
    if (!added) {
      return output.what + " would overwrite " + before->second + " (" + output.path + ")";
    }
  }
  return "";
}

bool streamsTrace(const std::string& path) {
  std::string what;
  return path == "-" || calls().kindOf(path, what) == machine::NameKind::pipe;
}

std::string unwritableOutput(const std::vector<NamedOutput>& outputs) {
  Folders folders;
  std::unordered_map<std::string, std::string> verdicts;  // folder -> why not, or ""
  for (const NamedOutput& output : outputs) {
    const bool trace = output.what == "--trace";
    if (trace && streamsTrace(output.path)) {
      continue;
    }
    std::string what;
    std::string reason;
    switch (calls().kindOf(output.path, what)) {
      case machine::NameKind::pipe:
        reason = "it is a FIFO: only --trace streams into one";
        break;
      case machine::NameKind::folder:
        reason = std::strerror(EISDIR);
        break;
      case machine::NameKind::other:
        reason = "it is " + what + ", not a regular file";
        break;
      default: {
        const std::string target = calls().finalTarget(output.path);
        const auto [verdict, added] = verdicts.try_emplace(folders.resolved(folderOf(target)));
        if (added) {
          machine::canReplace(target, verdict->second);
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

}  // namespace attractor::sim
