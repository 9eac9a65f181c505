#!/usr/bin/env bash
# Builds everything and runs the whole test suite headless: a JACK loopback "sound card" and a
# virtual X screen are started for the run and stopped afterwards, also on failure.
# Usage: scripts/run-tests.sh            (build folder: ./build, override with BUILD_DIR=...)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
cd "$root"

"$root/scripts/install-deps.sh" test

# Relative paths in ccache's keys let any clone of the project reuse the cache.
export CCACHE_BASEDIR="$root"
jobs="${JOBS:-2}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"

rigdir="$(mktemp -d "${TMPDIR:-/tmp}/quarvel-rig.XXXXXX")"
cleanup() { "$root/scripts/rig.sh" stop "$rigdir" || true; rm -rf "$rigdir"; }
trap cleanup EXIT
"$root/scripts/rig.sh" start "$rigdir" --display --loopcard "$build/tests/rig/loopcard"
# shellcheck disable=SC1091
source "$rigdir/env.sh"

ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600
