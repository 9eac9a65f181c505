#!/usr/bin/env bash
# Builds everything and runs the whole test suite headless: a JACK loopback "sound card" and a
# virtual X screen are started for the run and stopped afterwards, also on failure.
# Then scripts/run-app.sh builds the program alone and starts it on that screen, the suite runs
# again under AddressSanitizer + UndefinedBehaviorSanitizer, and the tests of the audio threads
# under ThreadSanitizer, and the parsers of outside input are fuzzed for a short while (clang's
# libFuzzer, tests/fuzz). Last, the Windows build (scripts/build-windows.sh) runs its tests under
# wine on the same screen and shows its first screen (scripts/wine-env.sh, tests/e2e). The .deb
# and the Windows installer are each installed, started and removed (tests/e2e/package_roundtrip.sh),
# and the Windows build measures a room through the loop card under wine (tests/e2e/wine_measure.sh)
# and ends its audio worker with itself when killed mid-measurement (kill_during_measurement.sh).
# Each stage prints how long it took. The sanitizer, fuzz and Windows builds need no rig: they
# compile at idle priority while the suites run (see "Builds beside the tests").
# Usage: scripts/run-tests.sh     (BUILD_DIR=... moves the build folders; SANITIZERS=0 skips those runs;
#                                  FUZZ_SECONDS=n fuzzes each target n s instead of 30, FUZZ_SECONDS=0 not at all;
#                                  WINDOWS=0 leaves the Windows build out)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
jobs="${JOBS:-2}"
cd "$root"

# This run provides the rig and the screen: a test that would skip for want of them fails.
export QUARVEL_REQUIRE_RIG=1

run_t0=$SECONDS
stage_t0=$SECONDS
stage_name=""
stage() {   # stage NAME: ends the previous stage's timing and starts the next
  [ -z "$stage_name" ] || echo "== stage $stage_name took $((SECONDS - stage_t0)) s"
  stage_name=$1
  stage_t0=$SECONDS
  [ -z "$stage_name" ] || echo "== $stage_name"
}
trap 'stage ""' EXIT   # a stage that stops the run still reports its time

windows="${WINDOWS:-1}"

stage "Packages"
"$root/scripts/install-deps.sh" test
[ "$windows" = "0" ] || "$root/scripts/install-deps.sh" windows

# Relative paths in ccache's keys let the build folders, and any clone of the project, share
# the cache. With debug information ccache also keys on the compiling folder unless told not to;
# the folders sit side by side, so the relative source paths in an object resolve from either.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

configure() {   # configure <dir> <cmake args...>
  local dir="$1"; shift
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

# ctest counts a test that skipped itself as passed. Here a skip means a part of the suite did
# not run: the stage fails.
run_ctest() {   # run_ctest <dir> <ctest args...>
  local dir="$1"; shift
  local out="$dir/ctest-output.txt" rc=0
  ctest --test-dir "$dir" --output-on-failure "$@" 2>&1 | tee "$out" || rc=1
  # The summary lists them as "<number> - <name> (Skipped)".
  if grep -qE '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' "$out"; then
    echo "== These tests skipped themselves, which this run does not allow:"
    grep -E '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' "$out"
    rc=1
  fi
  if grep -q '^No tests were found' "$out"; then
    echo "== ctest found no tests in $dir"
    rc=1
  fi
  return $rc
}

stage "Build"
configure "$build" -DQUARVEL_BUILD_TESTS=ON -DQUARVEL_BUILD_BENCH=ON
cmake --build "$build" -j "$jobs"

stage "Rig start"
rigdir="$(mktemp -d "${TMPDIR:-/tmp}/quarvel-rig.XXXXXX")"
cleanup() { "$root/scripts/rig.sh" stop "$rigdir" || true; rm -rf "$rigdir"; }
trap 'cleanup; stage ""' EXIT
"$root/scripts/rig.sh" start "$rigdir" --display --loopcard "$build/tests/rig/loopcard"
# shellcheck disable=SC1091
source "$rigdir/env.sh"

# One test at a time: the JACK server runs without realtime priority, and a CPU-bound test beside
# a measurement can starve it into dropouts that distort the measured curve.
export CTEST_PARALLEL_LEVEL=1

status=0
sanitizers="${SANITIZERS:-1}"
fuzz_seconds="${FUZZ_SECONDS:-30}"

# Builds beside the tests. The suites mostly wait on the sound server's clock, so the sanitizer
# and fuzz builds run meanwhile, one after another, at idle priority (SCHED_IDLE; nice 19 where
# that is not allowed): they get only the processor time the tests and the server leave, so a
# measurement is never starved (the reason the suite runs one test at a time). Each build writes
# its log and, when it ends, its status and time to <folder>.done; a stage waits for that first.
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:suppressions=$root/tests/sanitizers/lsan.supp"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/sanitizers/tsan.supp"
idle() {
  if chrt --idle 0 true 2>/dev/null; then chrt --idle 0 "$@"; else nice -n 19 "$@"; fi
}
build_beside() {   # build_beside <dir> <target or ""> <cmake args...>: configure and build, recording the end
  local dir="$1" target="$2" t0=$SECONDS rc=0; shift 2
  rm -f "$dir.done"
  { configure "$dir" "$@" && idle cmake --build "$dir" -j "$jobs" ${target:+--target "$target"}; } >"$dir.log" 2>&1 || rc=$?
  echo "$rc $((SECONDS - t0))" >"$dir.done"
}
wait_for_build() {   # wait_for_build <dir> <what>: fails (with the log's end) unless the build succeeded
  local dir="$1" what="$2"
  while [ ! -s "$dir.done" ]; do sleep 2; done
  local rc took
  read -r rc took <"$dir.done"
  echo "== $what took $took s beside the tests"
  if [ "$rc" != "0" ]; then
    echo "== $what failed; the end of $dir.log:"
    tail -n 60 "$dir.log"
    return 1
  fi
}
set -m   # the builds get a process group of their own, so that an interrupted run stops them all
(
  if [ "$sanitizers" != "0" ]; then
    build_beside "$build-asan" "" -DQUARVEL_SANITIZE=address,undefined -DQUARVEL_BUILD_TESTS=ON -DQUARVEL_BUILD_BENCH=OFF
    # Only the binaries of the "threads" tests: the others would be built for nothing. ctest lists
    # the unbuilt ones without labels, so -L threads leaves them out.
    build_beside "$build-tsan" quarvel_tests_threads -DQUARVEL_SANITIZE=thread -DQUARVEL_BUILD_TESTS=ON \
      -DQUARVEL_BUILD_BENCH=OFF
  fi
  # Its own folder, built with clang: only the fuzz targets, the parsers they drive and the few
  # JUCE modules those need.
  if [ "$fuzz_seconds" != "0" ]; then
    build_beside "$build-fuzz" "" -DQUARVEL_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  fi
  # Last, as its stage comes last: the libraries from Debian's sources, the program and the tests
  # that run under wine.
  if [ "$windows" != "0" ]; then
    t0=$SECONDS rc=0
    rm -f "$build-win.done"
    BUILD_DIR="$build-win" QUARVEL_BUILD_TESTS=ON QUARVEL_PACKAGE=1 JOBS="$jobs" idle "$root/scripts/build-windows.sh" \
      >"$build-win.log" 2>&1 || rc=$?
    echo "$rc $((SECONDS - t0))" >"$build-win.done"
  fi
) &
beside_pid=$!
set +m
trap 'kill -- -"$beside_pid" 2>/dev/null || true; cleanup; stage ""' EXIT

stage "Test suite"
run_ctest "$build" --timeout 600 || status=1

# The program as a user on a machine with a display gets it: run-app.sh configures and builds it
# in a folder of its own, without the tests, and starts it on the rig's screen.
stage "Program started by run-app.sh on the screen"
"$root/tests/e2e/run_app_on_display.sh" "$root/scripts" "$build-app" "$build/tests/e2e/run_app_on_display.out" \
  || status=1

# That build, made into a .deb, installed as a user would, started from /usr/bin and removed.
stage "Debian package installed, started and removed"
rm -rf "$build-app/packages"
if (cd "$build-app" && cpack -G DEB >/dev/null); then
  "$root/tests/e2e/package_roundtrip.sh" "$(ls "$build-app"/packages/*.deb)" "$root/scripts" "$build/e2e/package_deb" \
    || status=1
else
  echo "== cpack could not make the .deb"
  status=1
fi

if [ "$sanitizers" != "0" ]; then
  stage "Test suite under AddressSanitizer + UndefinedBehaviorSanitizer"
  if wait_for_build "$build-asan" "Build under AddressSanitizer + UndefinedBehaviorSanitizer"; then
    # Not the accuracy tests: what they check does not change under a sanitizer (tests/measure).
    run_ctest "$build-asan" --timeout 900 -LE 'e2e|accuracy' || status=1
  else
    status=1
  fi

  stage "Audio thread tests under ThreadSanitizer"
  if wait_for_build "$build-tsan" "Build of the audio thread tests under ThreadSanitizer"; then
    run_ctest "$build-tsan" --timeout 900 -L threads -LE accuracy || status=1
  else
    status=1
  fi
fi

if [ "$fuzz_seconds" != "0" ]; then
  stage "Fuzzing"
  if wait_for_build "$build-fuzz" "Fuzz build"; then
    JOBS="$jobs" "$root/tests/fuzz/run.sh" "$build-fuzz" "$fuzz_seconds" || status=1
  else
    status=1
  fi
fi

# A measurement with the Windows build through the loop card, and one killed while it plays. Wine reaches it through ALSA's JACK
# plug-in, which the sanitizer suites must not have (scripts/install-deps.sh says why): it is
# installed for this alone, and removed again unless it was there before.
wine_measurement() {
  local had_plugins=1 rc=0
  dpkg-query -W -f='${Status}' libasound2-plugins 2>/dev/null | grep -q "install ok installed" || had_plugins=0
  "$root/scripts/install-deps.sh" winesound || return 1
  "$root/tests/e2e/wine_measure.sh" "$build-win/app/TamselSpeakers.exe" "$root/scripts" "$build-win/e2e/wine_measure" &&
    "$root/tests/e2e/kill_during_measurement.sh" "$build-win/app/TamselSpeakers.exe" "$root/scripts" \
      "$build-win/e2e/kill_during_measurement" || rc=1
  if [ "$had_plugins" = "0" ]; then
    if [ "$(id -u)" -eq 0 ]; then apt-get purge -y -qq libasound2-plugins >/dev/null
    else sudo apt-get purge -y -qq libasound2-plugins >/dev/null; fi
  fi
  return $rc
}

if [ "$windows" != "0" ]; then
  stage "Windows build under wine"
  if wait_for_build "$build-win" "Windows build (mingw-w64)"; then
    (
      # shellcheck disable=SC1091
      source "$root/scripts/wine-env.sh" "$build-win"
      trap wine_env_stop EXIT
      export HOME="$WINE_HOME"
      run_ctest "$build-win/app" --timeout 300 &&
        "$root/tests/e2e/wizard_walk.sh" "$build-win/app/TamselSpeakers.exe" "$root/scripts" "$build-win/e2e/wizard_walk" &&
        "$root/tests/e2e/package_roundtrip.sh" "$(ls "$build-win"/release/packages/*.exe)" "$root/scripts" \
          "$build-win/e2e/package_roundtrip" &&
        wine_measurement
    ) || status=1
  else
    status=1
  fi
fi
wait "$beside_pid" || true

stage ""
echo "== all stages took $((SECONDS - run_t0)) s"
[ $status -eq 0 ] && echo "== PASSED" || echo "== FAILED"
exit $status
