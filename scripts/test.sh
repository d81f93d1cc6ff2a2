#!/usr/bin/env bash
# Sets up; checks the format; builds with warnings as errors and runs every
# test, then again under AddressSanitizer with UndefinedBehaviorSanitizer and
# under ThreadSanitizer, with the software reals on this processor (soft),
# for ARM64 under emulation (arm64) and for Windows under Wine (windows);
# the web page in Chromium, Firefox and WebKit against one build, with the
# page's machine (sound, hooks, speed=max), its kept sessions and its sound
# as recorded from each engine; the benchmarks briefly; the static checks.
#
# The stages run side by side on any machine: the builds in two lines, one
# after another in each (the default build, then ThreadSanitizer's and
# AddressSanitizer's; the Windows build once the default build's glyph
# generator is there, then ARM64's and soft's), each with every core but only
# on time no test wants (the idle scheduling class); each build's tests begin
# as soon as it is done, the page's build and the Windows libraries at once.
# The ordinary tests run at the lowest priority, and those that keep real
# time (the window's sound and pictures, the page's) at the normal one, in
# slots for the whole machine (tests/support/realtime-slot.sh), so that they
# are not held up by the compilers or the other tests. Each stage writes its
# own log in build/check/logs; the log of a stage that fails is shown whole
# at the end.
#
# It builds in build/check/<preset>, its own directories, so the warnings
# as errors never stay in the cache of a build made by hand (build/<preset>).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-dependencies.sh test
jobs=$(nproc)
logs=build/check/logs
rm -rf "$logs" && mkdir -p "$logs"
start=$SECONDS

echo "== format"
./scripts/check-style.sh format

# stage NAME COMMAND...: runs COMMAND in the background into NAME's log;
# its status lands in NAME.status. Every stage begun (NAME.begun) must
# leave one: a stage killed before it could write its status fails the
# command.
stage() {
  local name=$1
  shift
  : >"$logs/$name.begun"
  (
    set +e
    begun=$SECONDS
    "$@" >"$logs/$name.log" 2>&1
    status=$?
    echo "$status" >"$logs/$name.status"
    if [ "$status" -eq 0 ]; then word=passed; else word=FAILED; fi
    echo "== $name $word ($((SECONDS - begun)) s, at $((SECONDS - start)) s)"
  ) &
  echo $! >"$logs/$name.pid"
}
# await NAME: waits for the stage NAME, begun before, to end; true when it
# passed.
await() {
  local name=$1
  until [ -e "$logs/$name.status" ]; do
    if ! kill -0 "$(cat "$logs/$name.pid")" 2>/dev/null && [ ! -e "$logs/$name.status" ]; then
      echo "the stage $name ended without a status"
      return 1
    fi
    sleep 0.2
  done
  [ "$(cat "$logs/$name.status")" -eq 0 ] || { echo "the stage $name failed"; return 1; }
}

# wine_ended PREFIX COMMAND...: COMMAND, then the Wine prefix PREFIX's
# server and the processes it serves ended, whether COMMAND passed or not:
# none of them is left behind to hold a file or pipe that someone waits on.
wine_ended() {
  local prefix=$1 status=0
  shift
  "$@" || status=$?
  WINEPREFIX=$PWD/$prefix wineserver -k 2>/dev/null || true
  return "$status"
}

# The builds take every core, so they yield to the tests beside them.
idle() { chrt --idle 0 "$@"; }
# The compiler's output is kept between runs (ccache), found again from
# another clone of the tree too: paths below the tree count from it, and the
# build directory is left out of the key (the objects' debug information
# may then name another clone's folder).
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=true
build() {  # PRESET
  local dir=build/check/$1 tools=()
  # The Windows build runs the default build's glyph generator, and its
  # tests' lists are read under Wine, in the build's prefix.
  if [ "$1" = windows ]; then tools=(-DATTRACTOR_FONT_GENERATOR="$PWD/build/check/default/tools/make_cp437_font"); fi
  cmake --preset "$1" -B "$dir" "${tools[@]}" -DATTRACTOR_WERROR=ON -DATTRACTOR_TESTS=ON -DATTRACTOR_REQUIRE_TEST_TOOLS=ON \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null &&
    wine_ended "$dir/wine-prefix" idle cmake --build "$dir" -j "$jobs"
}

unit_tests() {  # PRESET
  # The test presets' settings, given here: with --preset, ctest may look in
  # the preset's own build directory instead of --test-dir's.
  local timeout=()
  if [ "$1" = arm64 ] || [ "$1" = windows ]; then timeout=(--timeout 600); fi
  # Under a Wine prefix of its own, made afresh.
  if [ "$1" = windows ]; then rm -rf "build/check/$1/wine-prefix"; fi
  # The tests run at the lowest priority, but for those in real time, which
  # take the normal one with their slot. (Not the idle class: there a test
  # whose threads hand work to each other could starve on a busy machine.)
  wine_ended "build/check/$1/wine-prefix" \
    nice -n 19 ctest --test-dir "build/check/$1" -j "$jobs" --output-on-failure --no-tests=error "${timeout[@]}"
}

web_parts=(page-chromium page-firefox page-webkit page-around page-around-scaled engine kept sound layout)
web=build/check/web
web_build() {
  # Emscripten calls its compiler through the compiler cache too.
  EM_COMPILER_WRAPPER=ccache idle ./scripts/build-web.sh "$web" -DATTRACTOR_WERROR=ON &&
    ./scripts/check-page-helpers.sh "$web" &&
    (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
}
# On a machine of fewer than eight cores the page's tests run last, with
# no other stage beside them: there the browsers' sound broke up beside
# the other stages' tests.
web_last=$([ "$jobs" -lt 8 ] && echo yes || echo no)
web_tests() {
  local sim=build/check/default/programs/attractor-sim
  await web-build && node tests/web/features_test.js || return 1
  # Each part of the page's test in a process of its own, side by side.
  local part pids=() failed=0
  for part in "${web_parts[@]}"; do
    local slot=(tests/support/realtime-slot.sh)
    case $part in
      page-*) set -- tests/web/page_test.js "$web/web" "$sim" "$web/test-${part#page-}" "${part#page-}" ;;
      engine) set -- tests/web/engine_test.js "$web/web" "$sim" "$web/engine-test" ;;
      kept) set -- tests/web/kept_session_test.js "$web/web" "$sim" "$web/kept" ;;
      sound) slot+=(--sound) && set -- tests/web/sound_test.js "$web/web" "$sim" "$web/sound-test" ;;
      layout) set -- tests/web/layout_test.js "$web/web" "$web/layout" ;;
    esac
    "${slot[@]}" node "$@" >"$logs/web-$part.log" 2>&1 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  for part in "${web_parts[@]}"; do
    echo "-- $part"
    cat "$logs/web-$part.log"
  done
  return "$failed"
}

# The static checks read the page's compile commands and generated headers too.
static_checks() {
  await web-build && idle ./scripts/check-style.sh tidy build/check/default "$web"
}

# after_build PRESET: the stages that need PRESET's build.
after_build() {
  local preset=$1
  stage "tests-$preset" unit_tests "$preset"
  if [ "$preset" = windows ]; then
    # The Windows simulator against the default build's, byte for byte.
    stage windows-sim wine_ended build/check/windows/sim-comparison/wine-prefix tests/windows/sim_comparison_test.sh build/check/default/programs/attractor-sim \
      build/check/windows/programs/attractor-sim.exe build/check/windows/sim-comparison
    # The window program under Wine, through the menus into a run, against
    # the default build's simulator; full screen, Print Screen and its ends.
    stage windows-window wine_ended build/check/windows/window-test/wine-prefix tests/windows/window_test.sh build/check/windows/programs/attractor.exe \
      build/check/default/programs/attractor-sim build/check/default/tests/screenshot_probe \
      build/check/windows/window-test build/check/windows/tests/console_parent.exe
    # Its sound under Wine, recorded from a sound server's null sink, against
    # the simulator's tone log of the same kept session; and silent without one.
    stage windows-sound wine_ended build/check/windows/sound-test/wine-prefix \
      tests/support/realtime-slot.sh --sound tests/windows/sound_test.sh \
      build/check/windows/programs/attractor.exe build/check/default/programs/attractor-sim \
      build/check/windows/sound-test
    # attractor-layers.exe keeps a session, which the default build's
    # simulator replays: the title and a run as the replay's.
    stage windows-kept-window wine_ended build/check/windows/kept-window-test/wine-prefix tests/windows/kept_window_test.sh build/check/windows/programs/attractor-layers.exe \
      build/check/default/programs/attractor-sim build/check/default/tests/screenshot_probe \
      build/check/default/tests/kept_session_probe build/check/windows/kept-window-test
    # Its installer and zip, installed and uninstalled under Wine.
    stage windows-installer wine_ended build/check/windows/installer-test/wine-prefix sh -c 'cmake --build build/check/windows --target windows-packages >/dev/null &&
      tests/windows/installer_test.sh build/check/windows/attractor-*-setup.exe \
        build/check/windows/attractor-*-windows.zip build/check/windows/installer-test'
  fi
  if [ "$preset" = default ]; then
    # The page's tests compare it with this build's simulator.
    if [ "$web_last" = no ]; then stage web web_tests; fi
    stage benchmarks sh -c './build/check/default/bench/attractor_bench --benchmark_min_time=0.01 >/dev/null'
    stage static-checks static_checks
  fi
}
# builds PRESET...: builds them one after another, each build's stages
# begun once it passed.
builds() {
  local preset
  for preset; do
    stage "build-$preset" build "$preset"
    if await "build-$preset" >/dev/null; then after_build "$preset"; fi
  done
}

# Neither the page's build nor the Windows libraries need a native build.
stage web-build web_build
stage windows-libraries idle ./scripts/build-windows-libraries.sh build/windows-libraries
stage build-default build default
(if await build-default >/dev/null; then after_build default; fi; builds tsan asan; wait) &
# The Windows build runs the default build's glyph generator.
(if await build-default >/dev/null; then builds windows; fi; builds arm64 soft; wait) &
wait
if [ "$web_last" = yes ] && await build-default >/dev/null; then
  stage web web_tests
  wait
fi

failed=0
for begun in "$logs"/*.begun; do
  name=$(basename "$begun" .begun)
  status=$logs/$name.status
  if [ ! -s "$status" ]; then
    failed=1
    echo "== $name FAILED: it ended without a status (killed?); its log:"
    cat "$logs/$name.log" 2>/dev/null || true
  elif [ "$(cat "$status")" -ne 0 ]; then
    failed=1
    echo "== $name FAILED; its log:"
    cat "$logs/$name.log"
  fi
done
if [ "$failed" -ne 0 ]; then
  echo "== some stages FAILED ($((SECONDS - start)) s)"
  exit 1
fi
echo "== all tests passed ($((SECONDS - start)) s)"
