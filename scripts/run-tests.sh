#!/usr/bin/env bash
# Builds everything and runs the whole test suite headless: a JACK loopback "sound card" and a
# virtual X screen are started for the run and stopped afterwards, also on failure.
# Then the suite runs again under AddressSanitizer + UndefinedBehaviorSanitizer, and the tests of
# the audio threads under ThreadSanitizer.
# Usage: scripts/run-tests.sh     (BUILD_DIR=... moves the build folders; SANITIZERS=0 skips those runs)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
jobs="${JOBS:-2}"
cd "$root"

"$root/scripts/install-deps.sh" test

# Relative paths in ccache's keys let any clone of the project reuse the cache.
export CCACHE_BASEDIR="$root"

configure_and_build() {   # <dir> <cmake args...>
  local dir="$1"; shift
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

configure_and_build "$build"

rigdir="$(mktemp -d "${TMPDIR:-/tmp}/quarvel-rig.XXXXXX")"
cleanup() { "$root/scripts/rig.sh" stop "$rigdir" || true; rm -rf "$rigdir"; }
trap cleanup EXIT
"$root/scripts/rig.sh" start "$rigdir" --display --loopcard "$build/tests/rig/loopcard"
# shellcheck disable=SC1091
source "$rigdir/env.sh"

# One test at a time: the JACK server runs without realtime priority, and a CPU-bound test beside
# a measurement can starve it into dropouts that distort the measured curve.
export CTEST_PARALLEL_LEVEL=1

status=0
echo "== Test suite"
ctest --test-dir "$build" --output-on-failure --timeout 600 || status=1

if [ "${SANITIZERS:-1}" != "0" ]; then
  export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:suppressions=$root/tests/sanitizers/lsan.supp"
  export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/sanitizers/tsan.supp"

  echo "== Test suite under AddressSanitizer + UndefinedBehaviorSanitizer"
  configure_and_build "$build-asan" -DQUARVEL_SANITIZE=address,undefined -DQUARVEL_BUILD_BENCH=OFF
  ctest --test-dir "$build-asan" --output-on-failure --timeout 900 -LE e2e || status=1

  echo "== Audio thread tests under ThreadSanitizer"
  configure_and_build "$build-tsan" -DQUARVEL_SANITIZE=thread -DQUARVEL_BUILD_BENCH=OFF
  ctest --test-dir "$build-tsan" --output-on-failure --timeout 900 -L threads || status=1
fi

exit $status
