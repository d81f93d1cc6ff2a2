#pragma once
// Print Screen: the picture shown, at its own size, as a PNG file named by
// the local time in the user's pictures folder.
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "machine/display/FrameRenderer.h"

namespace attractor::machine {

// An environment variable's value, or nothing when it is unset or empty.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;
// The process's own environment.
std::optional<std::string> processEnvironment(const std::string& name);

// XDG_PICTURES_DIR from the environment, else from user-dirs.dirs (in
// XDG_CONFIG_HOME, by default ~/.config), as long as it names a folder that
// exists; otherwise the home folder.
// On Windows: the user's Pictures folder (FOLDERID_Pictures), else
// USERPROFILE.
std::string picturesFolder(const EnvironmentLookup& environment);

// attractor-YYYYMMDD-HHMMSS.png; the second and later pictures of one
// second get -2, -3, ... before the extension.
std::string screenshotName(const std::tm& local, int sameSecond);

struct ScreenshotOutcome {
  bool saved = false;
  std::string path;    // the file written, or the one that could not be
  std::string reason;  // why not, when not saved
};

// Writes `picture` into `folder`, under the first name of that second that
// no file has yet.
ScreenshotOutcome saveScreenshot(const Image& picture, const std::string& folder, const std::tm& local);

}  // namespace attractor::machine
