/*
 * Finds the user's pictures folder and saves a picture there as a PNG named by time. The picture
 * is encoded once, before a name is looked for; saveScreenshot then tries numbered names until
 * ReplacedFile commits one or fails for another reason. What differs between Windows and other
 * systems is kept in small helpers and two versions of picturesFolder, which takes its variables
 * through the lookup it is given.
 */
#include "machine/display/Screenshot.h"

#include <sys/stat.h>
#if defined(_WIN32)
#include <initguid.h>  // FOLDERID_Pictures defined here, not taken from a library
#include <knownfolders.h>
#include <shlobj.h>
#include <windows.h>
#endif

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "machine/display/PngFile.h"
#include "machine/files/ReplacedFile.h"
#if defined(_WIN32)
#include "machine/files/WideNames.h"
#endif

namespace attractor::machine {

namespace {

#if defined(_WIN32)

bool exists(const std::string& path) {
  const std::wstring wide = wideName(path);
  return !wide.empty() && GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool isSeparator(char c) {
  return c == '/' || c == '\\';
}

// The separator a Windows user reads in the path the title shows.
constexpr char kSeparator = '\\';

#else

bool isSeparator(char c) {
  return c == '/';
}

constexpr char kSeparator = '/';

bool isFolder(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// lstat does not follow links, so a link whose target is gone still counts as a name in use.
bool exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// The value of XDG_PICTURES_DIR in a user-dirs.dirs file: a line
// XDG_PICTURES_DIR="$HOME/Pictures" or ="/absolute/path".
std::optional<std::string> userDirsPictures(const std::string& file, const std::string& home) {
  std::ifstream in(file);
  std::string line;
  const std::string key = "XDG_PICTURES_DIR=\"";
  while (std::getline(in, line)) {
    // The length test keeps the key's own opening quote from passing as the closing one: a line
    // holding just the 18 characters of the key is skipped. So is a line with anything after the
    // closing quote.
    if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') {
      continue;
    }
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.rfind("$HOME", 0) == 0) {
      value.replace(0, 5, home);
    }
    // A relative or empty value does not end the search; a later line may still give an absolute
    // one.
    if (!value.empty() && value.front() == '/') {
      return value;
    }
  }
  return std::nullopt;
}

#endif

}  // namespace

std::optional<std::string> processEnvironment(const std::string& name) {
  const char* value = std::getenv(name.c_str());  // nothing sets the environment
  if (value == nullptr || *value == '\0') {
    return std::nullopt;
  }
  return std::string(value);
}

#if defined(_WIN32)

std::string picturesFolder(const EnvironmentLookup& environment) {
  wchar_t* known = nullptr;
  std::string folder;
  if (SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_DEFAULT, nullptr, &known) == S_OK) {
    folder = narrowName(known);
  }
  // Freed whether or not the lookup succeeded, as the shell call requires; a null pointer is
  // allowed here.
  CoTaskMemFree(known);
  if (!folder.empty() && exists(folder)) {
    return folder;
  }
  return environment("USERPROFILE").value_or(".");
}

#else

std::string picturesFolder(const EnvironmentLookup& environment) {
  std::string home = environment("HOME").value_or("/");
  if (const auto set = environment("XDG_PICTURES_DIR"); set && isFolder(*set)) {
    return *set;
  }
  const std::string config = environment("XDG_CONFIG_HOME").value_or(home + "/.config");
  if (const auto named = userDirsPictures(config + "/user-dirs.dirs", home); named && isFolder(*named)) {
    return *named;
  }
  return home;
}

#endif

std::string screenshotName(const std::tm& local, int sameSecond) {
  std::array<char, 32> stamp{};
  // Eight digits, a dash and six digits make 15 characters, so the stamp and its terminator fit in
  // 32.
  std::strftime(stamp.data(), stamp.size(), "%Y%m%d-%H%M%S", &local);
  std::string name = std::string("attractor-") + stamp.data();
  if (sameSecond > 1) {
    name += "-" + std::to_string(sameSecond);
  }
  return name + ".png";
}

ScreenshotOutcome saveScreenshot(const Image& picture, const std::string& folder, const std::tm& local) {
  ScreenshotOutcome outcome;
  // An empty folder leaves a bare name, relative to the working directory, and a folder such as
  // "/" does not get a second separator.
  const std::string prefix = folder.empty() || isSeparator(folder.back()) ? folder : folder + kSeparator;
  const std::vector<unsigned char> png = encodePng(picture);
  if (png.empty()) {
    outcome.path = prefix + screenshotName(local, 1);
    outcome.reason = kNotEncoded;
    return outcome;
  }
  // A picture already saved in the same second is kept, not overwritten:
  // the new one takes the first name of that second that is free when it
  // is whole (another program saving at once takes another).
  ReplacedFile file;
  // The exists test only skips names known to be in use; another program can still take one before
  // the commit. A commit that fails because the name was taken moves on to the next number, while
  // a failed open or any other failed commit ends the loop, since a new number would not help.
  for (int n = 1;; ++n) {
    outcome.path = prefix + screenshotName(local, n);
    if (exists(outcome.path)) {
      continue;
    }
    if (!file.open(outcome.path)) {
      break;
    }
    file.write(std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    outcome.saved = file.commitIfFree();
    if (outcome.saved || !file.taken()) {
      break;
    }
  }
  outcome.reason = outcome.saved ? "" : file.reason();
  return outcome;
}

}  // namespace attractor::machine
