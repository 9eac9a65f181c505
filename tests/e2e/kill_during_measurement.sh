#!/usr/bin/env bash
# The program killed (SIGKILL) while a measurement plays: its audio worker process must not
# outlive it, and the sound server must be rid of the worker's stream.
#   kill_during_measurement.sh PROGRAM SCRIPTS_DIR WORK_DIR
# Uses the rig named by QUARVEL_RIG_DIR (scripts/run-tests.sh starts one); without it, starts its own.
# The Windows build (PROGRAM.exe, with scripts/wine-env.sh sourced) plays through ALSA's JACK
# plug-in under wine; there the worker is ended by the job its program put it in.
set -uo pipefail
E2E_NAME=kill_during_measurement
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"
SCRIPTS=$2

NEXT_X=940
BUTTON_Y=716
MEASURE_X=499; MEASURE_Y=331
WORKER_GONE_BOUND_MS=3000

use_rig
kill_cleanup() {
  cleanup
  [ -n "${WORKER:-}" ] && is_running "$WORKER" && kill -KILL "$WORKER" 2>/dev/null
  if [ -n "$OWN_RIG" ]; then "$SCRIPTS/rig.sh" stop "$RIG" >/dev/null 2>&1 || true; fi
}
trap kill_cleanup EXIT

if is_windows_program; then
  route_wine_sound_to_rig
  # ALSA's plug-in names its JACK client after the tail of the program's path, cut to JACK's
  # length: the stream's ports are those of neither the loop card nor the server itself.
  stream_ports() { jack_lsp 2>/dev/null | grep -cv -e "^$QUARVEL_RIG_CLIENT:" -e '^system:' || true; }
else
  stream_ports() { jack_lsp 2>/dev/null | grep -c '^PortAudio:' || true; }
fi

# children_of -> the live processes whose parent is $PARENT ("any": whatever their parent; wine's
# processes are not their Windows parent's children) and whose command line holds $PATTERN
children_of() {
  local stat rest f pid
  for f in /proc/[0-9]*/stat; do
    { read -r stat <"$f"; } 2>/dev/null || continue
    pid=${f#/proc/}; pid=${pid%/stat}
    rest=${stat##*) }   # state and parent follow the command name, which may hold spaces
    # shellcheck disable=SC2086
    set -- $rest
    [ "$PARENT" = any ] || [ "$2" = "$PARENT" ] || continue
    case $1 in Z|X) continue ;; esac
    if [ -n "${PATTERN:-}" ]; then
      tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF -- "$PATTERN" || continue
    fi
    echo "$pid"
  done
}

prepare_home "$WORK/home"
start_program "$WORK/home" "$WORK/program.out"
wait_window "$APP_PID"
# The program runs under `timeout`: its own process is that one's child.
PARENT=$APP_PID PATTERN="" PROG=$(children_of | head -1)
[ -n "$PROG" ] || fail "no program process under $APP_PID"
for i in 1 2 3 4 5 6; do
  click_content $NEXT_X $BUTTON_Y
  expect_screen "$i"
done

click_content $MEASURE_X $MEASURE_Y
start=$(now_ms)
until [ "$(stream_ports)" -gt 0 ]; do
  [ $(( $(now_ms) - start )) -lt 20000 ] || fail "Measure opened no stream on the sound server"
  sleep 0.1
done
if is_windows_program; then
  WORKER=$(PARENT=any PATTERN="$(basename "$PROGRAM") --audio-worker" children_of | head -1)
else
  WORKER=$(PARENT=$PROG PATTERN="--audio-worker" children_of | head -1)
fi
[ -n "$WORKER" ] || fail "the measurement runs in no worker process of the program"
note "the measurement plays in worker $WORKER of program $PROG"
sleep 1

kill -KILL "$PROG"
killed=$(now_ms)
while is_running "$WORKER"; do
  [ $(( $(now_ms) - killed )) -lt $WORKER_GONE_BOUND_MS ] || fail "the worker outlived the program by $WORKER_GONE_BOUND_MS ms"
  sleep 0.02
done
note "the worker ended $(( $(now_ms) - killed )) ms after the program was killed"
until [ "$(stream_ports)" -eq 0 ]; do
  [ $(( $(now_ms) - killed )) -lt 10000 ] || fail "the worker's stream stays on the sound server"
  sleep 0.1
done
note "PASS"
