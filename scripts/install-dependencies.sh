#!/usr/bin/env bash
# Installs what the project needs from Debian's packages:
#   install-dependencies.sh play   what building and running the programs need
#   install-dependencies.sh web    that and what building the web page and serving it need
#   install-dependencies.sh test   all that and the test tools (the default)
set -euo pipefail
what=${1:-test}
packages=(
  cmake ninja-build g++ pkg-config        # the build
  libsdl2-dev                             # window, keyboard and sound
  libx11-dev                              # whether a window manager answers full screen
  libpng-dev                              # screenshots
  libgif-dev                              # the simulator's animated recordings
  unifont                                 # the glyphs of the PC character set
)
if [ "$what" = "web" ] || [ "$what" = "test" ]; then
  packages+=(
    emscripten node-acorn                 # the web page: C++ to WebAssembly (its optimizer runs on node with acorn)
    python3                               # scripts/web.sh serves the page with http.server
  )
fi
if [ "$what" = "test" ]; then
  packages+=(
    chromium firefox-esr                  # the web page's test: real browsers
    webkit2gtk-driver                     # and WebKit, the engine of iPhone and iPad browsers (WebKitWebDriver, MiniBrowser)
    pulseaudio pulseaudio-utils           # a null sound server (scripts/measure-sound-server.sh, the Windows sound test) and the page's browsers
    libgtest-dev libbenchmark-dev         # tests and benchmarks
    ccache                                # the test command's builds keep their objects between runs
    libgmp-dev                            # exact rationals for the number test's oracle
    clang libclang-rt-14-dev              # the number converter's fuzz target (libFuzzer)
    clang-format clang-tidy-16            # formatting and static checks
    xvfb xdotool imagemagick x11-xkb-utils # the window smoke test (and setxkbmap); Xvfb also for the page in WebKit
    openbox wmctrl                        # a window manager for the window tests, and its close asked for
    desktop-file-utils appstream lintian dpkg-dev man-db  # the install and package tests
    g++-aarch64-linux-gnu qemu-user       # the ARM64 build, run under emulation
    libpng-dev:arm64 libgif-dev:arm64 libgtest-dev:arm64 libgmp-dev:arm64  # its libraries (multiarch)
    g++-mingw-w64-x86-64-posix wine wine64 # the Windows build, run under Wine
    m4 dpkg-dev                           # its libraries, from Debian's source packages (GMP's configure needs m4)
    nsis                                  # its installer
  )
  # npm fetches puppeteer-core for the browser test; a node from elsewhere
  # brings its own npm, which Debian's package would clash with.
  command -v npm >/dev/null || packages+=(npm)
elif [ "$what" != "play" ] && [ "$what" != "web" ]; then
  echo "usage: $0 [play|web|test]" >&2
  exit 2
fi
# The Windows build compiles the libraries Debian ships for Linux only from
# Debian's own source packages (scripts/build-windows-libraries.sh): a
# source entry for that alone.
windows_sources=/etc/apt/sources.list.d/attractor-windows-sources.sources
sources_added=no
if [ "$what" = "test" ] && [ ! -e "$windows_sources" ]; then
  sudo_tee=(tee "$windows_sources")
  [ "$(id -u)" -eq 0 ] || sudo_tee=(sudo tee "$windows_sources")
  "${sudo_tee[@]}" >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  sources_added=yes
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -eq 0 ]; then
  [ "$sources_added" = no ] || $sudo apt-get update -qq
  exit 0
fi
export DEBIAN_FRONTEND=noninteractive
if [ "$what" = "test" ] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $sudo dpkg --add-architecture arm64
fi
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
