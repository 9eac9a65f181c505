#!/usr/bin/env bash
# The window's close button quits through the normal shut-down, also while test noise plays,
# a second launch leaves the running copy alone and opens no second window, a broken pipe does not
# end it, a log folder that cannot be written does not stop the program, and a display that cannot be
# reached ends it with a message instead of a crash.
#   close_and_single_instance.sh PROGRAM SCRIPTS_DIR WORK_DIR
set -uo pipefail
E2E_NAME=close_and_single_instance
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

# The skin puts the 10x10 close button 12 px from the title bar's right end, 2 px down.
CLOSE_X=$((BORDER + 1000 - 12 + 5))
CLOSE_Y=$((BORDER + 2 + 5))

# 1. Close button on an ordinary screen; an old log that has grown too big is trimmed at start.
prepare_home "$WORK/home-close"
mkdir -p "$(dirname "$LOG_FILE")"
for i in $(seq 1 4000); do printf 'old line %05d of an earlier run, long enough to fill\r\n' "$i"; done >"$LOG_FILE"
old_size=$(stat -c %s "$LOG_FILE")
[ "$old_size" -gt 131072 ] || fail "test log too small: $old_size"
start_program "$WORK/home-close" "$WORK/close.out"
wait_window "$APP_PID"
click_content 940 716
expect_screen 1
click_window $CLOSE_X $CLOSE_Y
wait_exit "$APP_PID" 60000
[ "$EXIT_STATUS" -eq 0 ] || fail "close button: exit status $EXIT_STATUS"
check_lifecycle_log
size=$(stat -c %s "$LOG_FILE")
[ "$size" -lt $((131072 + 4096)) ] || fail "log of $old_size bytes not trimmed: $size bytes"
log_text | grep -qF "old line 04000" || fail "trimming lost the newest old lines"
log_text | grep -qF "old line 00001 " && fail "trimming kept the oldest lines"
note "close button quits; log trimmed from $old_size to $size bytes"

# 2. A second launch while one runs.
prepare_home "$WORK/home-single"
start_program "$WORK/home-single" "$WORK/first.out"
wait_window "$APP_PID"
first=$APP_PID
first_win=$WIN
start_program "$WORK/home-single" "$WORK/second.out" second
second=$APP_PID
wait_exit "$second" 30000
note "second launch ended with status $EXIT_STATUS"
is_running "$first" || fail "the running copy ended"
count=$(xdotool search --onlyvisible --name "^VESSIK Quarvel" 2>/dev/null | wc -l)
[ "$count" -eq 1 ] || fail "$count windows after a second launch"
[ "$(log_count "initialise()..." )" -eq 1 ] || fail "the second launch started the application"
note "second launch refused, one window"
# A write to a pipe or socket whose reader has gone fails with an error; it does not end the program.
program=$(pgrep -P "$first" | head -n 1)   # $first is the timeout wrapper
[ -n "$program" ] || fail "no program under its timeout wrapper"
kill -PIPE "$program"
sleep 0.3
is_running "$program" || fail "a broken pipe ended the program"

# 3. Close while the noise check plays: the engine is stopped first, so the worker's own
#    closing line reaches the log before "shutdown()...".
WIN=$first_win
read_geometry
for i in 1 2 3 4 5; do
  click_content 940 716
  expect_screen "$i"
done
click_content 718 317     # the noise switch
start=$(now_ms)
until [ "$(log_count "Engine: level tests started.")" -ge 1 ]; do
  [ $(( $(now_ms) - start )) -lt 15000 ] || fail "no noise run started"
  sleep 0.1
done
click_window $CLOSE_X $CLOSE_Y
closed=$(now_ms)
wait_exit "$first" 60000
took=$(( $(now_ms) - closed ))
[ "$EXIT_STATUS" -eq 0 ] || fail "close during noise: exit status $EXIT_STATUS"
check_lifecycle_log
down=$(log_line_number "shutdown()...")
made=$(log_text | head -n "$down" | grep -cxF "LevelTestingThread created...")
ended=$(log_text | head -n "$down" | grep -cxF "LevelTestingThread destroyed...")
[ "$made" -ge 1 ] && [ "$made" -eq "$ended" ] \
  || fail "noise workers created $made, ended $ended before shutdown()..."
# The run in progress ends with its noise (2.5 s), well inside the engine's wait of about 50 s;
# nothing is written after "shutdown()...".
[ "$took" -lt 55000 ] || fail "close during noise took $took ms"
last2=$(log_text | grep -v '^$' | tail -n 2 | tr '\n' '|')
[ "$last2" = "LevelTestingThread destroyed...|shutdown()...|" ] \
  || fail "close during noise: the log ends with '$last2'"
note "close during noise quits through the shut-down in $took ms; the log ends with the thread's line, then shutdown()..."

# 4. A log folder that cannot be created: the program still starts, works and quits.
prepare_home "$WORK/home-nolog"
rm -rf "$WORK/home-nolog/.config"
: >"$WORK/home-nolog/.config"     # a file where the config folder should be
start_program "$WORK/home-nolog" "$WORK/nolog.out"
wait_window "$APP_PID"
click_content 940 716
expect_screen 1
click_window $CLOSE_X $CLOSE_Y
wait_exit "$APP_PID" 60000
[ "$EXIT_STATUS" -eq 0 ] || fail "without a log folder: exit status $EXIT_STATUS"
note "runs without a writable log folder"

# 5. A display that cannot be reached: a clear message and a failure status, not a crash.
prepare_home "$WORK/home-nodisplay"
DISPLAY=:9997 HOME="$WORK/home-nodisplay" XDG_CONFIG_HOME="$WORK/home-nodisplay/.config" \
  timeout -s KILL 60 "$PROGRAM" >"$WORK/nodisplay.out" 2>&1
status=$?
[ "$status" -eq 1 ] || fail "unreachable display: exit status $status: $(tail -3 "$WORK/nodisplay.out")"
grep -qF 'Cannot open the display ":9997"' "$WORK/nodisplay.out" \
  || fail "unreachable display: no message: $(tail -3 "$WORK/nodisplay.out")"
note "an unreachable display ends the program with status 1 and says why"
note "PASS"
