#!/usr/bin/env bash
# Builds the program and starts it on the user's display. Without a display it says so and runs
# the headless demo instead: the wizard walked on a virtual screen with a loopback sound card,
# leaving screenshots of every screen in a folder it names.
# Usage: scripts/run-app.sh              (build folder: ./build, override with BUILD_DIR=...)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
cd "$root"
export CCACHE_BASEDIR="$root"

if [ -n "${DISPLAY:-}" ]; then
  # The program alone: the tests and benchmarks need packages of their own (install-deps.sh test).
  "$root/scripts/install-deps.sh" build
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUARVEL_BUILD_TESTS=OFF -DQUARVEL_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build" -j "${JOBS:-2}" --target TamselSpeakers
  exec "$build/TamselSpeakers"
fi

echo "No display (DISPLAY is not set): running the headless demo on a virtual screen instead."
"$root/scripts/install-deps.sh" test
# The demo needs the loop client, which is built with the tests.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARVEL_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j "${JOBS:-2}" --target TamselSpeakers loopcard
exec "$root/tests/e2e/demo.sh" "$build/TamselSpeakers" "${DEMO_OUT:-$build/demo}"
