#!/usr/bin/env bash
# Starts the real program, walks Next through all seven screens and Back to the first with mouse
# clicks, checks the title and what each screen shows, then quits with Finish and reads the log.
#   wizard_walk.sh PROGRAM SCRIPTS_DIR WORK_DIR
# PROGRAM may be the Windows build (TamselSpeakers.exe): it then runs under wine (lib.sh).
set -uo pipefail
E2E_NAME=wizard_walk
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

NEXT_X=940    # inside Next, clear of Back, which lies on top where they overlap
BACK_X=840
BUTTON_Y=716

prepare_home "$WORK/home"
start_program "$WORK/home" "$WORK/program.out"
wait_window "$APP_PID"

title=$(xdotool getwindowname "$WIN")
[ "$title" = "$APP_TITLE" ] || fail "window title is '$title'"
[ "$WW" -eq 1002 ] && [ "$WH" -eq 767 ] || fail "window is ${WW}x${WH}, not 1002x767"
note "window $WIN '$title' at $WX,$WY, ${WW}x${WH}"

expect_screen 0
for i in 1 2 3 4 5 6; do
  click_content $NEXT_X $BUTTON_Y
  expect_screen "$i"
done
for i in 5 4 3 2 1 0; do
  click_content $BACK_X $BUTTON_Y
  expect_screen "$i"
done

# Back on the first screen has no button to hit: the screen stays.
click_content $BACK_X $BUTTON_Y
expect_screen 0

for i in 1 2 3 4 5 6; do
  click_content $NEXT_X $BUTTON_Y
  expect_screen "$i"
done

# The window has kept its place and size through every swap.
prev="$WX $WY $WW $WH"
read_geometry
[ "$prev" = "$WX $WY $WW $WH" ] || fail "window moved or resized: $prev -> $WX $WY $WW $WH"

# Finish.
click_content $NEXT_X $BUTTON_Y
wait_exit "$APP_PID" 60000
[ "$EXIT_STATUS" -eq 0 ] || fail "program exit status $EXIT_STATUS"
check_lifecycle_log
note "log: $(grep -cv '^$' "$LOG_FILE") lines, lifecycle complete"
note "PASS"
