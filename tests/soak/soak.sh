#!/usr/bin/env bash
# Soak: 30 measurements and then 30 noise runs back to back in one process (the audio engine
# with its worker threads, quarvel_soak) against the loopback sound server. Every run must
# succeed, and resident memory, threads and file descriptors must come back to their level
# after the first run. Takes 5 to 8 minutes; not part of scripts/run-tests.sh.
#
#   tests/soak/soak.sh [BUILD_DIR] [-- quarvel_soak options, e.g. --measurements 5 --noise-runs 5]
#
# BUILD_DIR defaults to build/ (configured by scripts/run-tests.sh or by hand). Uses the rig named
# by QUARVEL_RIG_DIR when one is up, otherwise starts and stops its own. The figures are printed
# and kept in BUILD_DIR/soak/figures.txt.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$root/build"
if [ $# -gt 0 ] && [ "$1" != "--" ]; then build="$(cd "$1" && pwd)"; shift; fi
[ "${1:-}" = "--" ] && shift
[ -f "$build/CMakeCache.txt" ] || { echo "soak.sh: $build is not a configured build folder" >&2; exit 2; }

cmake --build "$build" -j "${JOBS:-2}" --target quarvel_soak loopcard

rigdir=""
if [ -z "${QUARVEL_RIG_DIR:-}" ] || [ ! -f "$QUARVEL_RIG_DIR/env.sh" ]; then
  rigdir="$(mktemp -d "${TMPDIR:-/tmp}/quarvel-soak-rig.XXXXXX")"
  trap '"$root/scripts/rig.sh" stop "$rigdir" || true; rm -rf "$rigdir"' EXIT
  "$root/scripts/rig.sh" start "$rigdir" --loopcard "$build/tests/rig/loopcard"
  # shellcheck disable=SC1091
  source "$rigdir/env.sh"
else
  # shellcheck disable=SC1091
  source "$QUARVEL_RIG_DIR/env.sh"
  "$root/scripts/rig.sh" reset "$QUARVEL_RIG_DIR"
fi

out="$build/soak"
mkdir -p "$out"
start=$(date +%s)
status=0
# Bounded: 60 runs of at most about 10 s each, with room to spare.
# The audio library's own complaints on standard error are left out of the figures.
timeout -s KILL 1800 "$build/tests/soak/quarvel_soak" "$@" >"$out/driver-output.txt" \
  2> >(grep --line-buffered -E '^(soak:|run |[0-9])' | tee "$out/figures.txt" >&2) || status=$?
wait
echo "soak.sh: finished in $(( $(date +%s) - start )) s with status $status; figures in $out/figures.txt" >&2
exit $status
