#pragma once
// A path's folder and its last name, by its slashes alone (nothing is
// looked up): "a/b" is in "a", "b" in ".", "/b" in "/".
#include <string>

namespace attractor::machine {

inline std::string folderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

inline std::string nameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace attractor::machine
