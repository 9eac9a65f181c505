#!/usr/bin/env bash
# scripts/run-app.sh on a machine with a display: it builds the program alone in the build folder
# it is given and starts it; the window shows, and its close button ends the program through the
# normal shut-down with exit status 0.
#   run_app_on_display.sh SCRIPTS_DIR BUILD_DIR WORK_DIR      (DISPLAY names the X server to use)
# run-app.sh first configures and builds (bounded by RUN_APP_BUILD_MS, a fresh build is slow),
# then becomes the program, whose window must show within a minute.
set -uo pipefail
E2E_NAME=run_app_on_display
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

[ $# -eq 3 ] || { echo "usage: $0 SCRIPTS_DIR BUILD_DIR WORK_DIR" >&2; exit 2; }
SCRIPTS=$1
BUILD=$2
WORK=$3
BUILD_MS=${RUN_APP_BUILD_MS:-1800000}
WINDOW_MS=60000
[ -x "$SCRIPTS/run-app.sh" ] || fail "no run-app.sh in $SCRIPTS"
[ -n "${DISPLAY:-}" ] || fail "DISPLAY is not set: this checks run-app.sh on a display"
RESOURCES="$(cd "$SCRIPTS/.." && pwd)/resources"
require_tools
rm -rf "$WORK"
mkdir -p "$WORK"

# The same close button as in close_and_single_instance.sh.
CLOSE_X=$((BORDER + 1000 - 12 + 5))
CLOSE_Y=$((BORDER + 2 + 5))

# The program gets a home of its own; the compiler cache stays the one of the user.
if [ -z "${CCACHE_DIR:-}" ] && command -v ccache >/dev/null 2>&1; then
  CCACHE_DIR=$(ccache -k cache_dir 2>/dev/null) && export CCACHE_DIR
fi
prepare_home "$WORK/home"
# Options a kept folder remembers would hide the ones run-app.sh passes: configure afresh, as on a
# new machine (the objects stay, so little is rebuilt).
rm -f "$BUILD/CMakeCache.txt"

start_run_app() {
  wait_for_no_other_copy
  HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" BUILD_DIR="$BUILD" \
    timeout -s KILL $(( (BUILD_MS + WINDOW_MS) / 1000 + 120 )) "$SCRIPTS/run-app.sh" >>"$WORK/run-app.out" 2>&1 &
  APP_PID=$!
  E2E_PIDS+=("$APP_PID")
  built=""
}

# Whether run-app.sh has become the program (timeout's child runs it).
runs_program() {
  local child=""
  # The file has no final newline: read then reports failure but has read the number.
  { read -r child _ <"/proc/$APP_PID/task/$APP_PID/children"; } 2>/dev/null || true
  [ -n "$child" ] && [ "$(readlink "/proc/$child/exe" 2>/dev/null)" = "$(readlink -f "$BUILD/TamselSpeakers")" ]
}

start=$(now_ms)
start_run_app
WIN=""
while [ -z "$WIN" ]; do
  if [ -z "$built" ] && runs_program; then
    built=$(now_ms)
    note "run-app.sh configured and built in $(( (built - start) / 1000 )) s; the program runs"
  fi
  WIN=$(xdotool search --onlyvisible --name "^${APP_TITLE}\$" 2>/dev/null | head -1 || true)
  [ -n "$WIN" ] && break
  if ! is_running "$APP_PID"; then
    wait "$APP_PID" 2>/dev/null
    status=$?
    # Another copy of the program (outside this check) took the machine-wide single-instance
    # lock just before ours: ours then ends quietly with status 0. Wait for that copy, start again.
    if [ "$status" -eq 0 ] && ! lock_is_free; then
      note "another copy of the program started first; waiting for it"
      start_run_app
      continue
    fi
    fail "run-app.sh ended (status $status) before the window appeared: $(grep -v ALSA "$WORK/run-app.out" | tail -5)"
  fi
  if [ -z "$built" ]; then
    [ $(( $(now_ms) - start )) -lt "$BUILD_MS" ] \
      || fail "run-app.sh did not start the program within $((BUILD_MS / 1000)) s (see $WORK/run-app.out)"
  else
    [ $(( $(now_ms) - built )) -lt "$WINDOW_MS" ] \
      || fail "no window \"$APP_TITLE\" within $((WINDOW_MS / 1000)) s of the program's start"
  fi
  sleep 0.2
done
[ -n "$built" ] || fail "a window \"$APP_TITLE\" showed, but not from the program run-app.sh built"
note "window \"$APP_TITLE\" $(( $(now_ms) - built )) ms after the program started"
# The tests and benchmarks need packages that run-app.sh does not install.
for option in QUARVEL_BUILD_TESTS QUARVEL_BUILD_BENCH; do
  grep -qx "$option:BOOL=OFF" "$BUILD/CMakeCache.txt" 2>/dev/null || fail "run-app.sh did not configure $BUILD with $option=OFF"
done

read_geometry
expect_screen 0
click_window $CLOSE_X $CLOSE_Y
wait_exit "$APP_PID" 60000
[ "$EXIT_STATUS" -eq 0 ] || fail "closing the window: exit status $EXIT_STATUS"
check_lifecycle_log
last=$(log_text | grep -v '^$' | tail -1)
[ "$last" = "shutdown()..." ] || fail "the log ends with '$last', not 'shutdown()...'"
note "the close button ended the program with status 0; the log ends with shutdown()..."
note "PASS"
