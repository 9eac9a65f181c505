#!/usr/bin/env bash
# The Windows build measures through the loopback sound card under wine: wine's ALSA driver
# reaches the card through ALSA's JACK plug-in (libasound2-plugins). The left "room" has a bell;
# the measurement of the left speaker must find it: its suggested cut sits on the bell, and the
# program ends cleanly.
#   wine_measure.sh PROGRAM.exe SCRIPTS_DIR WORK_DIR
# Needs scripts/wine-env.sh sourced (with DISPLAY set) and the rig named by QUARVEL_RIG_DIR.
set -uo pipefail
E2E_NAME=wine_measure
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"
SCRIPTS=$2
is_windows_program || fail "this measures with the Windows build (a .exe)"

BELL_HZ=63
BELL_DB=12
# The marks of the frequency knob beside the bell's: a cut on any of them sits on the bell.
NEAR_MARKS="58 60 63 66 68"
NEXT_X=940
BUTTON_Y=716
MEASURE_X=499; MEASURE_Y=331

use_rig
wine_measure_cleanup() {
  cleanup
  if [ -n "$OWN_RIG" ]; then
    "$SCRIPTS/rig.sh" stop "$RIG" >/dev/null 2>&1 || true
  else
    "$SCRIPTS/rig.sh" reset "$RIG" >/dev/null 2>&1 || true
  fi
}
trap wine_measure_cleanup EXIT
"$SCRIPTS/rig.sh" bell "$RIG" left "$BELL_DB" "$BELL_HZ" 1 >/dev/null 2>&1 || fail "cannot set the left room"
route_wine_sound_to_rig

prepare_home "$WORK/home"
start_program "$WORK/home" "$WORK/program.out"
wait_window "$APP_PID"
expect_screen 0
for i in 1 2 3 4 5 6; do
  click_content $NEXT_X $BUTTON_Y
  expect_screen "$i"
done

click_content $MEASURE_X $MEASURE_Y
start=$(now_ms)
line=""
until [ -n "$line" ]; do
  [ -f "$LOG_FILE" ] && line=$(log_text | grep -E "^Suggested setting for the left speaker: |^No usable signal" | tail -1)
  [ -n "$line" ] && break
  is_running "$APP_PID" || fail "the program ended during the measurement"
  [ $(( $(now_ms) - start )) -lt 90000 ] || fail "no result 90 s after Measure: $(log_text | tail -5)"
  sleep 0.5
done
screenshot measured
note "$line"
mark=$(sed -nE 's/^Suggested setting for the left speaker: frequency ([0-9]+) Hz, .*/\1/p' <<<"$line")
[ -n "$mark" ] || fail "the measurement found no cut to suggest: $line"
[[ " $NEAR_MARKS " == *" $mark "* ]] || fail "the suggested cut at $mark Hz misses the room's bell at $BELL_HZ Hz"
note "the suggested cut sits on the room's bell ($mark Hz for a bell at $BELL_HZ Hz)"

click_content $NEXT_X $BUTTON_Y   # Finish
wait_exit "$APP_PID" 60000
[ "$EXIT_STATUS" -eq 0 ] || fail "program exit status $EXIT_STATUS"
check_lifecycle_log
note "PASS"
