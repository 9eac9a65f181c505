#!/usr/bin/env bash
# The Windows build under wine: the program starts, shows its window with the first screen as on
# Linux, writes its log where Windows programs keep theirs (%APPDATA%\VESSIK Quarvel\), and its
# close button ends it through the normal shut-down with exit status 0.
#   windows_program.sh PROGRAM.exe SCRIPTS_DIR WORK_DIR
# WINEPREFIX and WINE_HOME name a booted wine prefix and wine's home to use (source
# scripts/wine-env.sh sets them); without them the script boots a prefix of its own in WORK_DIR.
set -uo pipefail
E2E_NAME=windows_program
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

WINE=${WINE64:-/usr/lib/wine/wine64}
[ -x "$WINE" ] || WINE=$(command -v wine64 || true)
[ -n "$WINE" ] || fail "no wine64 (scripts/install-deps.sh windows installs it)"

# e2e_init wants an executable; the .exe is run through wine, so only its presence counts.
[ -f "$1" ] || fail "no program at $1"
exe=$1
shift
PROGRAM_STUB=$(mktemp)
trap 'cleanup; rm -f "$PROGRAM_STUB"' EXIT
chmod +x "$PROGRAM_STUB"
e2e_init "$PROGRAM_STUB" "$@"

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ -z "${WINEPREFIX:-}" ]; then
  export WINEPREFIX="$WORK/wineprefix" WINE_HOME="$WORK/winehome"
  mkdir -p "$WINE_HOME"
  HOME="$WINE_HOME" "$WINE" wineboot --init >"$WORK/wineboot.out" 2>&1 || fail "wine prefix did not boot"
fi
WINE_HOME=${WINE_HOME:-$HOME}

# The program's log under wine: the user's roaming application data, inside the prefix.
appdata_log() {
  local f
  for f in "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/"VESSIK Quarvel/VESSIK Quarvel.txt"; do
    [ -f "$f" ] && { echo "$f"; return 0; }
  done
  return 1
}
rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/"VESSIK Quarvel"

# Windows keeps a second copy out with a named lock, not a lock file: nothing to wait for here.
start_program() {
  APP_HOME=$WINE_HOME APP_OUT=$1 APP_SECOND=second
  HOME="$WINE_HOME" timeout -s KILL 240 "$WINE" "$exe" >"$1" 2>&1 &
  APP_PID=$!
  E2E_PIDS+=("$APP_PID")
}

start=$(now_ms)
start_program "$WORK/program.out"
wait_window "$APP_PID"
note "window after $(( $(now_ms) - start )) ms"

title=$(xdotool getwindowname "$WIN")
[ "$title" = "$APP_TITLE" ] || fail "window title is '$title'"
[ "$WW" -eq 1002 ] && [ "$WH" -eq 767 ] || fail "window is ${WW}x${WH}, not 1002x767"
expect_screen 0
cp "$SHOT" "$WORK/first-screen.png"
note "shows the first screen ($WORK/first-screen.png)"

# The same close button as in close_and_single_instance.sh.
click_window $((BORDER + 1000 - 12 + 5)) $((BORDER + 2 + 5))
wait_exit "$APP_PID" 60000
[ "$EXIT_STATUS" -eq 0 ] || fail "close button: exit status $EXIT_STATUS"

LOG_FILE=$(appdata_log) || fail "no log under %APPDATA%\\VESSIK Quarvel in $WINEPREFIX"
check_lifecycle_log
note "log at ${LOG_FILE#"$WINEPREFIX"/}: lifecycle complete"
note "PASS"
