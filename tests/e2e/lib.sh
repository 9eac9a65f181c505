# Shared helpers of the whole-program scripts: a display, the program with its own config folder,
# its window, mouse clicks at window-relative points and screenshot checks.
# Sourced by the scripts; every wait polls with a bound, none relies on a fixed sleep alone.

E2E_NAME=${E2E_NAME:-e2e}
APP_TITLE="VESSIK Quarvel v.1.0.36"
CONVERT=/usr/bin/convert   # an earlier `convert` on PATH may be a stand-in
COMPARE=/usr/bin/compare
IMPORT=/usr/bin/import
PYTHON=/usr/bin/python3
[ -x "$PYTHON" ] || PYTHON=python3

# Content origin inside the window: 1-px border plus the 15-px title bar.
BORDER=1
TITLE_BAR=15

fail() { echo "$E2E_NAME: FAIL: $*" >&2; exit 1; }
note() { echo "$E2E_NAME: $*"; }

# Without a display or a sound card given, the scripts start their own. A run that promises both
# (QUARVEL_REQUIRE_RIG set, as scripts/run-tests.sh does) fails instead: its rig did not come up.
rig_required() { [ -n "${QUARVEL_REQUIRE_RIG:-}" ] && [ "$QUARVEL_REQUIRE_RIG" != 0 ]; }

# Uses the rig named by QUARVEL_RIG_DIR, or starts one of its own in $WORK/rig (OWN_RIG=1; the
# caller stops it), and takes its environment while keeping the display already chosen.
use_rig() {
  OWN_RIG=""
  if [ -n "${QUARVEL_RIG_DIR:-}" ] && [ -f "$QUARVEL_RIG_DIR/env.sh" ]; then
    RIG=$QUARVEL_RIG_DIR
    note "using the rig in $RIG"
  else
    rig_required && fail "no rig given (QUARVEL_RIG_DIR), though QUARVEL_REQUIRE_RIG is set"
    RIG="$WORK/rig"
    OWN_RIG=1
    local loopcard
    loopcard="$(dirname "$PROGRAM")/tests/rig/loopcard"
    [ -x "$loopcard" ] || fail "no rig given and no loopcard at $loopcard (build target 'loopcard')"
    "$SCRIPTS/rig.sh" start "$RIG" --loopcard "$loopcard" >"$WORK/rig.out" 2>&1 \
      || fail "could not start the rig: $(tail -3 "$WORK/rig.out")"
    note "started a rig in $RIG"
  fi
  local display_keep=$DISPLAY
  # shellcheck disable=SC1091
  source "$RIG/env.sh"
  export DISPLAY=$display_keep
}

now_ms() { local t=${EPOCHREALTIME//[!0-9]/}; echo $((10#$t / 1000)); }

# Zombies count as gone (PID 1 may reap orphans late).
is_running() {
  local stat
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
  stat=${stat##*) }
  case ${stat%% *} in Z|X) return 1 ;; esac
  return 0
}

require_tools() {
  local t missing=()
  for t in xdotool "$CONVERT" "$COMPARE" "$IMPORT" "$PYTHON"; do
    command -v "$t" >/dev/null 2>&1 || missing+=("$t")
  done
  [ -z "${DISPLAY:-}" ] && ! command -v Xvfb >/dev/null 2>&1 && missing+=(Xvfb)
  [ ${#missing[@]} -eq 0 ] || fail "missing tools: ${missing[*]} (scripts/install-deps.sh installs them)"
}

E2E_PIDS=()
cleanup() {
  local p
  for p in "${E2E_PIDS[@]}"; do
    is_running "$p" && kill "$p" 2>/dev/null
  done
  return 0
}
trap cleanup EXIT

# Uses the display we were given (the rig's); otherwise starts a private Xvfb.
ensure_display() {
  if [ -n "${DISPLAY:-}" ]; then
    note "using display $DISPLAY"
    return
  fi
  rig_required && fail "no display given (DISPLAY is unset), though QUARVEL_REQUIRE_RIG is set"
  local fdfile="$WORK/xvfb.display" start
  : >"$fdfile"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fdfile" >"$WORK/xvfb.log" 2>&1 &
  E2E_PIDS+=($!)
  start=$(now_ms)
  while [ ! -s "$fdfile" ]; do
    is_running "${E2E_PIDS[-1]}" || fail "Xvfb did not start: $(tail -3 "$WORK/xvfb.log")"
    [ $(( $(now_ms) - start )) -lt 20000 ] || fail "Xvfb gave no display number in 20 s"
    sleep 0.05
  done
  export DISPLAY=":$(head -1 "$fdfile" | tr -d '[:space:]')"
  note "started Xvfb on $DISPLAY"
}

# A fresh home folder per run, so the log is the program's log of this run only. JUCE puts the
# log under ~/.config (it does not read XDG_CONFIG_HOME from the environment); ALSA reads its
# per-user config from XDG_CONFIG_HOME: keep ALSA's jack plugin from grabbing the device.
prepare_home() {   # prepare_home DIR -> LOG_FILE
  local dir=$1 rigconf=${XDG_CONFIG_HOME:-}
  if is_windows_program; then
    # Windows keeps the log in the user's roaming application data, inside the wine prefix.
    local appdata
    appdata=$(echo "$WINEPREFIX"/drive_c/users/*/AppData/Roaming)
    [ -d "$appdata" ] || fail "no roaming application data in the wine prefix $WINEPREFIX"
    rm -rf "$appdata/VESSIK Quarvel"
    LOG_FILE="$appdata/VESSIK Quarvel/VESSIK Quarvel.txt"
    return
  fi
  rm -rf "$dir"
  mkdir -p "$dir/.config/alsa"
  if [ -n "$rigconf" ] && [ -f "$rigconf/alsa/asoundrc" ]; then
    cp "$rigconf/alsa/asoundrc" "$dir/.config/alsa/asoundrc"
  else
    echo 'pcm.!jack { type hw card 99 }' >"$dir/.config/alsa/asoundrc"
  fi
  LOG_FILE="$dir/.config/VESSIK Quarvel/VESSIK Quarvel.txt"
}

# The Windows build (a PROGRAM ending in .exe) runs under wine, in the prefix that
# scripts/wine-env.sh sets up.
is_windows_program() { [[ "${PROGRAM:-}" == *.exe ]]; }

# Wine plays and records on ALSA's default device: pointed here at the loop card's ports through
# ALSA's JACK plug-in (libasound2-plugins). The microphone is capture_1 alone; with both capture
# ports ALSA would mix in the card's second microphone channel. Needs use_rig first.
route_wine_sound_to_rig() {
  [ -f /usr/lib/x86_64-linux-gnu/alsa-lib/libasound_module_pcm_jack.so ] \
    || fail "ALSA's JACK plug-in is missing (scripts/install-deps.sh winesound installs it)"
  local dir="$WORK/alsa-home"
  mkdir -p "$dir/alsa"
  cat >"$dir/alsa/asoundrc" <<EOF
pcm.!default { type asym playback.pcm "loop_out" capture.pcm "loop_in" }
pcm.loop_out { type plug slave.pcm { type jack playback_ports { 0 $QUARVEL_RIG_CLIENT:playback_1 1 $QUARVEL_RIG_CLIENT:playback_2 } } }
pcm.loop_in { type plug slave.pcm { type jack capture_ports { 0 $QUARVEL_RIG_CLIENT:capture_1 } } }
EOF
  export XDG_CONFIG_HOME="$dir"
}

# The program runs once per machine: JUCE holds a lock file in /var/tmp (or /tmp) while a copy
# runs. Wait (bounded) until no other copy, e.g. one a developer is using, holds it. (Windows
# keeps a named lock instead, which wine keeps within its own server.)
lock_is_free() {
  is_windows_program && return 0
  local dir=/var/tmp
  [ -d "$dir" ] || dir=/tmp
  "$PYTHON" - "$dir/juceAppLock_VESSIK Quarvel" <<'PY'
import fcntl, os, sys
path = sys.argv[1]
if not os.path.exists(path):
    sys.exit(0)
try:
    fd = os.open(path, os.O_RDWR)
except OSError:
    sys.exit(0)
try:
    fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
except OSError:
    sys.exit(1)
sys.exit(0)
PY
}

wait_for_no_other_copy() {
  local start
  start=$(now_ms)
  until lock_is_free; do
    [ $(( $(now_ms) - start )) -lt 180000 ] || fail "another copy of the program keeps running on this machine"
    sleep 0.5
  done
}

# start_program HOMEDIR OUTFILE [second] -> APP_PID ("second": do not wait for a running copy)
start_program() {
  [ "${3:-}" = second ] || wait_for_no_other_copy
  APP_HOME=$1 APP_OUT=$2 APP_SECOND=${3:-}
  if is_windows_program; then
    HOME="$WINE_HOME" timeout -s KILL 240 "$WINE64" "$PROGRAM" >"$2" 2>&1 &
  else
    HOME="$1" XDG_CONFIG_HOME="$1/.config" timeout -s KILL 240 "$PROGRAM" >"$2" 2>&1 &
  fi
  APP_PID=$!
  E2E_PIDS+=("$APP_PID")
}

# wait_window PID -> WIN, WX, WY, WW, WH. Fails at once if the program dies first, unless another
# copy (outside this test) took the single-instance lock just before ours started: then it waits
# for that copy and starts ours again, updating APP_PID.
wait_window() {
  local pid=$1 start first_start ids status
  start=$(now_ms)
  first_start=$start
  WIN=""
  while :; do
    ids=$(xdotool search --onlyvisible --name "^VESSIK Quarvel" 2>/dev/null || true)
    if [ -n "$ids" ]; then
      WIN=$(echo "$ids" | head -1)
      break
    fi
    if ! is_running "$pid"; then
      wait "$pid" 2>/dev/null
      status=$?
      if [ "$pid" = "$APP_PID" ] && [ -z "$APP_SECOND" ] && [ "$status" -eq 0 ] && ! lock_is_free \
         && [ $(( $(now_ms) - first_start )) -lt 180000 ]; then
        note "another copy of the program started first; waiting for it"
        start_program "$APP_HOME" "$APP_OUT"
        pid=$APP_PID
        start=$(now_ms)
        continue
      fi
      fail "the program ended before its window appeared (exit status $status): $(grep -v ALSA "$APP_OUT" 2>/dev/null | tail -3)"
    fi
    [ $(( $(now_ms) - start )) -lt 60000 ] || fail "no window in 60 s"
    sleep 0.1
  done
  read_geometry
}

read_geometry() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$WIN")"
  WX=$X WY=$Y WW=$WIDTH WH=$HEIGHT
}

# Click at a point of the content area (the screen's own coordinates), then park the mouse off
# the window so that no hover image or tooltip shows in the next screenshot.
click_content() {   # click_content X Y
  xdotool mousemove --sync $((WX + BORDER + $1)) $((WY + BORDER + TITLE_BAR + $2)) click 1
  xdotool mousemove 0 0
}

click_window() {   # click_window X Y (window coordinates, title bar included)
  xdotool mousemove --sync $((WX + $1)) $((WY + $2)) click 1
}

SHOT_COUNT=0
screenshot() {   # screenshot NAME -> SHOT (file)
  SHOT_COUNT=$((SHOT_COUNT + 1))
  SHOT="$WORK/shots/$(printf '%02d' $SHOT_COUNT)-$1.png"
  mkdir -p "$WORK/shots"
  "$IMPORT" -display "$DISPLAY" -window root "$SHOT" 2>/dev/null || fail "screenshot failed"
}

# The screens' pictures and where each lands: the picture's pixel (dx, dy) is the screen's (0, 0).
SCREEN_NAMES=(splash room-setup speaker-height room-analysis step-four step-five step-six)
SCREEN_PICTURES=(QuarvelSplashScreen/splash_png RoomSetupScreen/step1_png QuarvelSpeakerHeightScreen/step2
                 QuarvelRoomAnalysisScreen/step3_png StepFour/step_4_png StepFive/step_5_png StepSix/step6_png)
SCREEN_OFFSETS=("12 0" "12 0" "12 0" "12 0" "13 2" "13 2" "13 2")
# Regions (WxH+X+Y, screen coordinates) where each screen shows nothing but its picture (the
# connection step's audio set-up button, the devices line of the last two steps and the last
# step's file buttons and its card of both speakers' settings left out).
SCREEN_REGIONS=("1000x700+0+0"
                "1000x144+0+0 50x700+950+0"
                "1000x700+0+0"
                "1000x700+0+0"
                "1000x488+0+0 1000x180+0+520 60x32+0+488 770x32+230+488"
                "1000x68+0+0 1000x197+0+90 150x610+850+90"
                "1000x12+0+0 250x22+0+12 310x22+690+12 1000x19+0+34 306x38+0+53 1000x165+0+91 36x700+964+0")   # step six: around its devices line, file buttons and the card of both speakers' settings

# Mismatching pixels allowed per region: half a percent of it (edges and rounding, beyond the 3 %
# fuzz per pixel), far fewer than any two screens' pictures differ by.
region_matches() {   # region_matches SHOTFILE SCREENINDEX REGION -> 0 if it shows that picture there
  local shot=$1 i=$2 region=$3 w h x y dx dy ae limit
  IFS='x+' read -r w h x y <<<"$region"
  read -r dx dy <<<"${SCREEN_OFFSETS[$i]}"
  local expected="$WORK/expected-$i-$w-$h-$x-$y.png" got="$WORK/got.png"
  if [ ! -f "$expected" ]; then
    "$CONVERT" "$RESOURCES/${SCREEN_PICTURES[$i]}.png" -background white -alpha remove -alpha off \
      -crop "${w}x${h}+$((x + dx))+$((y + dy))" +repage "$expected" || fail "cannot read picture $i"
  fi
  "$CONVERT" "$shot" -crop "${w}x${h}+$((WX + BORDER + x))+$((WY + BORDER + TITLE_BAR + y))" +repage \
    -alpha off "$got" || fail "cannot crop screenshot"
  ae=$("$COMPARE" -metric AE -fuzz 3% "$expected" "$got" null: 2>&1 >/dev/null | awk '{printf "%d", $1}')
  limit=$((w * h / 200))
  [ -n "$ae" ] && [ "$ae" -le "$limit" ]
}

screen_matches() {   # screen_matches SHOTFILE SCREENINDEX
  local r
  for r in ${SCREEN_REGIONS[$2]}; do
    region_matches "$1" "$2" "$r" || return 1
  done
  return 0
}

# Waits until the window shows the given screen (the swap happens on a later turn of the
# program's message loop than the click).
expect_screen() {   # expect_screen INDEX
  local i=$1 start
  start=$(now_ms)
  while :; do
    screenshot "${SCREEN_NAMES[$i]}"
    screen_matches "$SHOT" "$i" && { note "shows ${SCREEN_NAMES[$i]}"; return 0; }
    [ $(( $(now_ms) - start )) -lt 10000 ] || fail "window does not show ${SCREEN_NAMES[$i]} (last screenshot $SHOT)"
    sleep 0.2
  done
}

wait_exit() {   # wait_exit PID MS -> EXIT_STATUS
  local pid=$1 limit=$2 start
  start=$(now_ms)
  while is_running "$pid"; do
    [ $(( $(now_ms) - start )) -lt "$limit" ] || fail "program still running after $limit ms"
    sleep 0.1
  done
  wait "$pid" 2>/dev/null
  EXIT_STATUS=$?
}

# The log's lines end in CR LF.
log_text() { tr -d '\r' <"${1:-$LOG_FILE}"; }
log_count() { log_text | grep -cxF -- "$1"; }
log_line_number() { log_text | grep -nxF -- "$1" | head -1 | cut -d: -f1; }

check_lifecycle_log() {
  [ -f "$LOG_FILE" ] || fail "no log at $LOG_FILE"
  grep -qF "VESSIK Quarvel v.1.0.36" "$LOG_FILE" || fail "log banner lacks the welcome line"
  local a b c
  a=$(log_line_number "initialise()...")
  b=$(log_line_number "finished initialise()...")
  c=$(log_line_number "shutdown()...")
  [ -n "$a" ] && [ -n "$b" ] && [ -n "$c" ] || fail "log lacks a lifecycle line: $(cat "$LOG_FILE")"
  [ "$a" -lt "$b" ] && [ "$b" -lt "$c" ] || fail "lifecycle lines out of order"
  [ "$(log_count "initialise()...")" -eq 1 ] || fail "more than one start in the log"
}

# Common start of a script: PROGRAM SCRIPTS_DIR WORK_DIR
e2e_init() {
  [ $# -eq 3 ] || { echo "usage: $0 PROGRAM SCRIPTS_DIR WORK_DIR" >&2; exit 2; }
  PROGRAM=$1
  RESOURCES="$(cd "$2/.." && pwd)/resources"
  WORK=$3
  if is_windows_program; then
    [ -f "$PROGRAM" ] || fail "no program at $PROGRAM"
    [ -n "${WINEPREFIX:-}" ] && [ -n "${WINE_HOME:-}" ] && [ -x "${WINE64:-}" ] \
      || fail "a Windows program runs under wine: source scripts/wine-env.sh first"
    # Wine's desktop process takes the display it is started on; on another, the program's first
    # window crashes inside JUCE (no DXGI factory).
    [ -n "${DISPLAY:-}" ] || fail "set DISPLAY before sourcing scripts/wine-env.sh"
  else
    [ -x "$PROGRAM" ] || fail "no program at $PROGRAM"
  fi
  [ -d "$RESOURCES" ] || fail "no resources folder next to $2"
  rm -rf "$WORK"
  mkdir -p "$WORK"
  require_tools
  ensure_display
}
