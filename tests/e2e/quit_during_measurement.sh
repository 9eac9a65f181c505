#!/usr/bin/env bash
# The window's close button while a measurement plays: the program ends the measurement's audio
# process at once and waits for the measurement thread, exits with status 0 within a few
# seconds, and the log ends with the thread's closing lines and then "shutdown()...".
#   quit_during_measurement.sh PROGRAM SCRIPTS_DIR WORK_DIR
# Uses the rig named by QUARVEL_RIG_DIR (scripts/run-tests.sh starts one); without it, starts its own.
set -uo pipefail
E2E_NAME=quit_during_measurement
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"
SCRIPTS=$2

NEXT_X=940
BUTTON_Y=716
MEASURE_X=499; MEASURE_Y=331
# The skin puts the 10x10 close button 12 px from the title bar's right end, 2 px down.
CLOSE_X=$((BORDER + 1000 - 12 + 5))
CLOSE_Y=$((BORDER + 2 + 5))
SHUTDOWN_BOUND_MS=10000   # the engine waits at most 5 s for a thread; the program's own exit adds a little

use_rig
quit_cleanup() {
  cleanup
  if [ -n "$OWN_RIG" ]; then "$SCRIPTS/rig.sh" stop "$RIG" >/dev/null 2>&1 || true; fi
}
trap quit_cleanup EXIT

portaudio_streams() { jack_lsp 2>/dev/null | grep -c '^PortAudio:' || true; }

prepare_home "$WORK/home"
start_program "$WORK/home" "$WORK/program.out"
wait_window "$APP_PID"
for i in 1 2 3 4 5 6; do
  click_content $NEXT_X $BUTTON_Y
  expect_screen "$i"
done

click_content $MEASURE_X $MEASURE_Y
start=$(now_ms)
until [ "$(portaudio_streams)" -gt 0 ]; do
  [ $(( $(now_ms) - start )) -lt 20000 ] || fail "Measure opened no stream on the sound server"
  sleep 0.1
done
[ "$(log_count "Beginning measurement.")" -eq 1 ] || fail "no measurement running: $(log_text | tail -5)"
sleep 1
click_window $CLOSE_X $CLOSE_Y
closed=$(now_ms)
wait_exit "$APP_PID" "$SHUTDOWN_BOUND_MS"
took=$(( $(now_ms) - closed ))
[ "$EXIT_STATUS" -eq 0 ] || fail "exit status $EXIT_STATUS"
note "closed during the measurement; the program exited after $took ms"
check_lifecycle_log

# The measurement was asked to stop: its audio process is killed, it writes nothing and
# announces nothing, its thread object goes, and only then does the application write its last line.
tail3=$(log_text | grep -v '^$' | tail -n 3 | tr '\n' '|')
[ "$tail3" = "measurement completed.|AudioTestingThread destroyed...|shutdown()...|" ] \
  || fail "the log ends with '$tail3'"
log_text | grep -qxF "Setting settings with test results." && fail "the measurement stopped by quitting wrote its result"
log_text | grep -qxF "Finishing test." && fail "the measurement stopped by quitting announced its end"
note "the log ends with the thread's lines, then shutdown()..."
note "PASS"
