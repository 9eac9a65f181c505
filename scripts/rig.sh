#!/usr/bin/env bash
# The headless test rig: a JACK server with a loopback "sound card" (tests/rig/loopcard) that
# PortAudio takes as its default device, and optionally an Xvfb screen.
#
#   scripts/rig.sh start <statedir> [--display] [--left-bell G,F,BW] [--right-bell G,F,BW]
#                        [--silent-mic] [--loopcard PATH]
#   scripts/rig.sh stop  <statedir>
#   scripts/rig.sh bell  <statedir> left|right <gainDb> <freqHz> <bandwidthOct>   (gain 0 = no room)
#   scripts/rig.sh cut   <statedir> left|right <gainDb> <freqHz> <q>    a speaker's cut filter (gain 0 = none)
#   scripts/rig.sh mic   <statedir> on|off
#   scripts/rig.sh micgain <statedir> <gainDb>   the microphone's gain (0 = none)
#   scripts/rig.sh mic2  <statedir> <gainDb> <freqHz> <q>   the second input channel's filter (gain 0 = none)
#   scripts/rig.sh reset <statedir>          no rooms, no cuts, microphone on at 0 dB, second channel's filter as at start
#   scripts/rig.sh status <statedir>
#
# After start, `source <statedir>/env.sh` gives a shell what it needs to use the rig. Several rigs
# can run side by side: each running rig has its own JACK server name and display.
# The loop client comes from --loopcard, else $QUARVEL_LOOPCARD, else the newest build*/ folder.
set -euo pipefail

SCRIPT_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
REPO_DIR="$(cd "$SCRIPT_DIR/.." && pwd)"
PROG="rig.sh"
# Bound of every wait for a process to come up; generous because a loaded CI machine is slow
# (jackd took 8 s there with two JUCE builds running).
WAIT_MS=${QUARVEL_RIG_WAIT_MS:-20000}

die() { echo "$PROG: $*" >&2; exit 1; }
log() { echo "$PROG: $*" >&2; }

usage() {
  sed -n '5,13p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

# Builtins only on the polling paths: on a loaded machine every fork costs tens of milliseconds.
now_ms() { local t=${EPOCHREALTIME//[!0-9]/}; NOW=$((10#$t / 1000)); }

# ---- processes ---------------------------------------------------------------------------------
# A PID file holds "<pid> <starttime>": the start time (field 22 of /proc/PID/stat) tells our
# process apart from an unrelated one that got the same PID later.

proc_field() {   # proc_field PID N -> FIELD = field N of /proc/PID/stat (numbered as in proc(5))
  local stat rest n=$2
  FIELD=""
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
  rest=${stat##*) }            # the command name may contain spaces and ')': fields start after it
  # shellcheck disable=SC2086
  set -- $rest
  shift $((n - 3))
  FIELD=$1
}

# Zombies count as gone: PID 1 may reap our orphans late.
is_running() {
  proc_field "$1" 3 || return 1
  [ "$FIELD" != "Z" ] && [ "$FIELD" != "X" ]
}

write_pidfile() {   # write_pidfile FILE PID
  proc_field "$2" 22 || FIELD=0
  echo "$2 $FIELD" >"$1"
}

# Sets PID from FILE if that process is still the one we started.
our_pid() {
  local st
  PID=""
  [ -f "$1" ] || return 1
  read -r PID st <"$1" || return 1
  [ -n "$PID" ] && proc_field "$PID" 22 && [ "$FIELD" = "$st" ]
}

wait_exit() {   # wait_exit PID TIMEOUT_MS
  now_ms
  local deadline=$((NOW + $2))
  while is_running "$1"; do
    now_ms
    [ "$NOW" -lt "$deadline" ] || return 1
    sleep 0.02
  done
}

# ---- state directory ---------------------------------------------------------------------------

set_statedir() {   # set_statedir DIR [create]
  [ -n "${1:-}" ] || usage
  if [ "${2:-}" = create ]; then mkdir -p "$1"; fi
  [ -d "$1" ] || die "no state directory $1"
  STATE="$(cd "$1" && pwd)"
  SERVER_FILE="$STATE/server"
  JACKD_PID="$STATE/jackd.pid"
  CARD_PID="$STATE/loopcard.pid"
  XVFB_PID="$STATE/xvfb.pid"
  CONTROL="$STATE/control"
  ACK="$STATE/control.ack"
  SLOT_FILE="$STATE/slot"
}

# ---- JACK server names -------------------------------------------------------------------------
# JACK keeps one machine-wide table of at most 8 servers (/dev/shm/jack-shm-registry, shared by
# every user's servers). A server that is killed keeps its entry until a server of the same name
# starts; its shared segments are freed by the next server that starts. So the rig takes its
# server name from a small pool per user: the entry a killed rig left is taken over by the next
# rig with that name, and nothing of other servers is touched. A name is in use while its jackd
# lives: jackd inherits the name's lock (flock), which ends with the process however it ends.
NAME_SLOTS=8   # as many as JACK's table holds: more servers could not run at once anyway
LOCK_DIR="/dev/shm/quarvel-rig-$(id -u)"

name_of_slot() { echo "qrig_$(id -u)_$1"; }

# Sets NAME, SLOT and NAME_FD (the name's lock, held open for jackd to inherit). The state
# directory's last slot comes first, so a restarted rig takes over its own killed server's entry.
# The lock file names the name's last jackd: JACK counts it as running until it is reaped.
take_server_name() {
  mkdir -m 700 "$LOCK_DIR" 2>/dev/null || true
  [ -d "$LOCK_DIR" ] && [ -O "$LOCK_DIR" ] || die "cannot keep the server names' locks in $LOCK_DIR"
  local last="" s
  { read -r last <"$SLOT_FILE"; } 2>/dev/null || true
  for s in $last $(seq 0 $((NAME_SLOTS - 1))); do
    [[ $s =~ ^[0-9]+$ ]] && [ "$s" -lt "$NAME_SLOTS" ] || continue
    exec {NAME_FD}>>"$LOCK_DIR/slot$s.lock"
    if flock -n "$NAME_FD"; then
      NAME=$(name_of_slot "$s")
      if our_pid "$LOCK_DIR/slot$s.lock"; then
        log "the last server named $NAME ($PID) has not been reaped yet; trying the next name"
      elif jack_answers "$NAME"; then
        log "a JACK server named $NAME runs without a rig's lock; trying the next name"
      else
        SLOT=$s
        return 0
      fi
    fi
    exec {NAME_FD}>&-
  done
  die "all $NAME_SLOTS JACK server names of this user are taken by running rigs"
}

clean_shm() {   # removes what a killed jackd of this name left behind; only with the name's lock
  local name=$1
  rm -f /dev/shm/jack_"${name}"_* /dev/shm/jack_sem.*_"${name}"_* 2>/dev/null || true
}

jack_answers() {
  JACK_DEFAULT_SERVER="$1" JACK_NO_START_SERVER=1 timeout 5 jack_lsp >/dev/null 2>&1
}

# ---- control file ------------------------------------------------------------------------------
# The loop client polls $CONTROL and acknowledges each seq in $ACK once its audio thread runs with
# the new settings. Changes are serialised by a lock so concurrent callers do not lose updates.

# The second microphone channel's filter at start and after reset (as loopcard's own default).
MIC2_DEFAULT=12,160,2

read_control() {   # sets C_seq C_left C_right C_leftcut C_rightcut C_mic C_micgain C_mic2 from $CONTROL (defaults: plain loop)
  C_seq=0 C_left=0,1000,1 C_right=0,1000,1 C_leftcut=0,1000,1 C_rightcut=0,1000,1 C_mic=on C_micgain=0 C_mic2=$MIC2_DEFAULT
  local key value
  [ -f "$CONTROL" ] || return 0
  while IFS='=' read -r key value; do
    case $key in
      seq|left|right|leftcut|rightcut|mic|micgain|mic2) printf -v "C_$key" '%s' "$value" ;;
    esac
  done <"$CONTROL"
}

write_control() {   # write_control SEQ LEFT RIGHT MIC [LEFTCUT RIGHTCUT MICGAIN MIC2]
  printf 'seq=%s\nleft=%s\nright=%s\nmic=%s\nleftcut=%s\nrightcut=%s\nmicgain=%s\nmic2=%s\n' "$1" "$2" "$3" "$4" \
    "${5:-0,1000,1}" "${6:-0,1000,1}" "${7:-0}" "${8:-$MIC2_DEFAULT}" >"$CONTROL.tmp"
  mv -f "$CONTROL.tmp" "$CONTROL"
}

# change_control KEY VALUE [KEY VALUE]: writes a new control file and waits for the acknowledgement.
change_control() {
  local card
  if ! { our_pid "$CARD_PID" && is_running "$PID"; }; then die "no rig running in $STATE"; fi
  card=$PID
  exec 9>"$STATE/control.lock"
  flock -w 10 9 || die "control file of $STATE is locked"
  read_control
  local seq=$((C_seq + 1))
  while [ $# -ge 2 ]; do
    printf -v "C_$1" '%s' "$2"
    shift 2
  done
  write_control "$seq" "$C_left" "$C_right" "$C_mic" "$C_leftcut" "$C_rightcut" "$C_micgain" "$C_mic2"
  now_ms
  local deadline=$((NOW + 5000)) ack=""
  while :; do
    ack=""
    { read -r ack <"$ACK"; } 2>/dev/null || true
    case $ack in
      "$seq ok") break ;;
      "$seq error"*) die "loop client refused the change: ${ack#"$seq error: "}" ;;
    esac
    is_running "$card" || die "loop client died (see $STATE/loopcard.log)"
    now_ms
    [ "$NOW" -lt "$deadline" ] || die "loop client did not acknowledge change $seq within 5 s"
    sleep 0.01
  done
  exec 9>&-
}

check_room() {   # check_room G,F,BW
  [[ $1 =~ ^-?[0-9.]+,[0-9.]+,[0-9.]+$ ]] || die "a room is <gainDb>,<freqHz>,<bandwidthOct>, got '$1'"
}

# ---- commands ----------------------------------------------------------------------------------

find_loopcard() {
  if [ -n "${LOOPCARD:-}" ]; then echo "$LOOPCARD"; return; fi
  if [ -n "${QUARVEL_LOOPCARD:-}" ]; then echo "$QUARVEL_LOOPCARD"; return; fi
  # shellcheck disable=SC2012
  ls -t "$REPO_DIR"/build*/tests/rig/loopcard 2>/dev/null | head -n1
}

cmd_start() {
  set_statedir "${1:-}" create
  shift
  local display=0 left=0,1000,1 right=0,1000,1 mic=on
  LOOPCARD=""
  while [ $# -gt 0 ]; do
    case $1 in
      --display) display=1 ;;
      --left-bell) [ $# -ge 2 ] || usage; check_room "$2"; left=$2; shift ;;
      --right-bell) [ $# -ge 2 ] || usage; check_room "$2"; right=$2; shift ;;
      --silent-mic) mic=off ;;
      --loopcard) [ $# -ge 2 ] || usage; LOOPCARD=$2; shift ;;
      *) usage ;;
    esac
    shift
  done

  local card_bin
  card_bin=$(find_loopcard)
  [ -n "$card_bin" ] || die "no loopcard binary: pass --loopcard PATH or set QUARVEL_LOOPCARD (build target 'loopcard')"
  [ -x "$card_bin" ] || die "loopcard binary '$card_bin' is not executable"
  command -v jackd >/dev/null || die "jackd not found (scripts/install-deps.sh installs jackd2)"
  command -v jack_lsp >/dev/null || die "jack_lsp not found (package jackd2)"

  local f
  for f in "$JACKD_PID" "$CARD_PID" "$XVFB_PID"; do
    if our_pid "$f" && is_running "$PID"; then
      die "a rig is already running in $STATE (scripts/rig.sh stop $STATE)"
    fi
  done

  local t0 name
  now_ms; t0=$NOW
  take_server_name
  name=$NAME
  clean_shm "$name"
  rm -f "$JACKD_PID" "$CARD_PID" "$XVFB_PID" "$ACK" "$STATE/display"
  echo "$name" >"$SERVER_FILE"
  echo "$SLOT" >"$SLOT_FILE"

  # Anything that fails from here on takes down what was already started.
  STARTING=1
  trap 'if [ "$STARTING" = 1 ]; then log "start failed, stopping what was started"; cmd_stop_quiet; fi' EXIT

  export JACK_NO_START_SERVER=1 JACK_NO_AUDIO_RESERVATION=1 JACK_DEFAULT_SERVER="$name"
  jackd --no-realtime -n "$name" -d dummy -r 44100 -p 1024 -C 0 -P 0 \
    </dev/null >"$STATE/jackd.log" 2>&1 &
  write_pidfile "$JACKD_PID" $!
  local pid=$! deadline phases=""
  write_pidfile "$LOCK_DIR/slot$SLOT.lock" "$pid"
  exec {NAME_FD}>&-   # jackd holds the name's lock from here on
  now_ms; deadline=$((NOW + WAIT_MS))
  until jack_answers "$name"; do
    is_running "$pid" || jackd_failed "jackd exited"
    now_ms; [ "$NOW" -lt "$deadline" ] || jackd_failed "jackd did not answer within $((WAIT_MS / 1000)) s"
    sleep 0.05
  done
  now_ms; phases="jackd $((NOW - t0)) ms"

  write_control 1 "$left" "$right" "$mic"
  "$card_bin" --server "$name" --control "$CONTROL" </dev/null >"$STATE/loopcard.log" 2>&1 &
  write_pidfile "$CARD_PID" $!
  pid=$!
  local t1=$NOW
  deadline=$((NOW + WAIT_MS))
  until grep -qx ready "$STATE/loopcard.log" 2>/dev/null; do
    is_running "$pid" || fail_start "loopcard exited" "$STATE/loopcard.log"
    now_ms; [ "$NOW" -lt "$deadline" ] || fail_start "loopcard not ready within $((WAIT_MS / 1000)) s" "$STATE/loopcard.log"
    sleep 0.02
  done
  now_ms; phases+=", loopcard $((NOW - t1)) ms"

  local dpy=""
  if [ "$display" = 1 ]; then
    command -v Xvfb >/dev/null || fail_start "Xvfb not found (package xvfb)"
    command -v xdpyinfo >/dev/null || fail_start "xdpyinfo not found (package x11-utils)"
    # -displayfd: Xvfb picks a free display number itself (no race with other rigs) and tells us.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
      3>"$STATE/display" </dev/null >"$STATE/xvfb.log" 2>&1 &
    write_pidfile "$XVFB_PID" $!
    pid=$!
    now_ms; t1=$NOW; deadline=$((NOW + WAIT_MS))
    until [ -n "$dpy" ] && timeout 5 xdpyinfo -display ":$dpy" >/dev/null 2>&1; do
      is_running "$pid" || fail_start "Xvfb exited" "$STATE/xvfb.log"
      now_ms; [ "$NOW" -lt "$deadline" ] || fail_start "Xvfb did not answer within $((WAIT_MS / 1000)) s" "$STATE/xvfb.log"
      dpy=""
      { read -r dpy <"$STATE/display"; } 2>/dev/null || true
      dpy=${dpy//[!0-9]/}
      [ -n "$dpy" ] || sleep 0.05
    done
    now_ms; phases+=", Xvfb $((NOW - t1)) ms"
  fi

  mkdir -p "$STATE/config/alsa"
  # ALSA's jack plugin (libasound2-plugins) would take over as default device and fail to open:
  # make it unopenable for processes using this rig only.
  echo 'pcm.!jack { type hw card 99 }' >"$STATE/config/alsa/asoundrc"
  {
    echo "# generated by scripts/rig.sh start; source it to use this rig"
    printf 'export JACK_DEFAULT_SERVER=%q\n' "$name"
    echo "export JACK_NO_START_SERVER=1"
    echo "export JACK_NO_AUDIO_RESERVATION=1"
    printf 'export XDG_CONFIG_HOME=%q\n' "$STATE/config"
    printf 'export QUARVEL_RIG_DIR=%q\n' "$STATE"
    echo "export QUARVEL_RIG_CLIENT=loopcard"
    if [ -n "$dpy" ]; then printf 'export DISPLAY=%q\n' ":$dpy"; fi
  } >"$STATE/env.sh.tmp"
  mv -f "$STATE/env.sh.tmp" "$STATE/env.sh"

  STARTING=0
  now_ms
  log "rig up in $((NOW - t0)) ms ($phases): server $name${dpy:+, display :$dpy}; source $STATE/env.sh"
}

fail_start() {   # fail_start MESSAGE [LOGFILE]
  STARTING=0
  log "$1"
  if [ -n "${2:-}" ] && [ -s "$2" ]; then
    log "last lines of $2:"
    tail -n 15 "$2" >&2
  fi
  cmd_stop_quiet
  exit 1
}

jackd_failed() {   # jackd_failed MESSAGE
  if grep -qi "too many servers already active" "$STATE/jackd.log" 2>/dev/null; then
    fail_start "$1: JACK's machine-wide table of servers is full. Servers that were killed keep their entries; once no JACK server runs on this machine, 'jackd --replace-registry' (or removing /dev/shm/jack-shm-registry) empties it" "$STATE/jackd.log"
  fi
  fail_start "$1" "$STATE/jackd.log"
}

stop_pid() {   # stop_pid PIDFILE SIGNAL GRACE_MS LABEL
  local pid
  if our_pid "$1"; then
    pid=$PID
    if is_running "$pid"; then
      kill "-$2" "$pid" 2>/dev/null || true
      if ! wait_exit "$pid" "$3"; then
        [ "$2" = KILL ] || { log "$4 ($pid) still there after ${3} ms, killing"; kill -KILL "$pid" 2>/dev/null || true; }
        wait_exit "$pid" 3000 || log "$4 ($pid) did not exit"
      fi
    fi
  fi
  rm -f "$1"
}

cmd_stop_quiet() {
  local name=""
  [ -f "$SERVER_FILE" ] && read -r name <"$SERVER_FILE"
  # The loop client first and without grace: a JACK client on SIGTERM takes ~1.5 s to leave.
  stop_pid "$CARD_PID" KILL 3000 loopcard
  # Let jackd notice the dead client (it then removes the client's semaphore) before it is asked
  # to quit: otherwise it waits a second or more for that client to close, past 3 s under load.
  if [ -n "$name" ] && our_pid "$JACKD_PID" && is_running "$PID"; then
    local sems deadline
    now_ms; deadline=$((NOW + 2000))
    while sems=(/dev/shm/jack_sem.*_"${name}"_loopcard) && [ -e "${sems[0]}" ]; do
      now_ms; [ "$NOW" -lt "$deadline" ] || break
      sleep 0.02
    done
  fi
  stop_pid "$JACKD_PID" TERM 3000 jackd
  stop_pid "$XVFB_PID" TERM 3000 Xvfb
  # Once jackd is gone its name is free for another rig: clean up only while holding the name.
  local slot="" fd=""
  { read -r slot <"$SLOT_FILE"; } 2>/dev/null || true
  if [ -n "$name" ] && [ -n "$slot" ] && [ "$(name_of_slot "$slot")" = "$name" ] && [ -d "$LOCK_DIR" ]; then
    exec {fd}>>"$LOCK_DIR/slot$slot.lock"
    if flock -n "$fd"; then
      clean_shm "$name"
    fi
    exec {fd}>&-
  fi
  rm -f "$SERVER_FILE"
  rm -f "$STATE/env.sh" "$STATE/display" "$CONTROL.tmp"
}

cmd_stop() {
  [ -n "${1:-}" ] || usage
  if [ ! -d "$1" ]; then log "nothing to stop: no state directory $1"; return 0; fi
  set_statedir "$1"
  local t0
  now_ms; t0=$NOW
  cmd_stop_quiet
  now_ms
  log "rig in $STATE stopped in $((NOW - t0)) ms"
}

cmd_bell() {
  set_statedir "${1:-}"
  [ $# -eq 5 ] || usage
  case $2 in left|right) ;; *) usage ;; esac
  check_room "$3,$4,$5"
  change_control "$2" "$3,$4,$5"
}

cmd_cut() {
  set_statedir "${1:-}"
  [ $# -eq 5 ] || usage
  case $2 in left|right) ;; *) usage ;; esac
  check_room "$3,$4,$5"
  change_control "${2}cut" "$3,$4,$5"
}

cmd_mic() {
  set_statedir "${1:-}"
  [ $# -eq 2 ] || usage
  case $2 in on|off) ;; *) usage ;; esac
  change_control mic "$2"
}

cmd_micgain() {
  set_statedir "${1:-}"
  [ $# -eq 2 ] || usage
  [[ $2 =~ ^-?[0-9.]+$ ]] || die "a microphone gain is <gainDb>, got '$2'"
  change_control micgain "$2"
}

cmd_mic2() {
  set_statedir "${1:-}"
  [ $# -eq 4 ] || usage
  check_room "$2,$3,$4"
  change_control mic2 "$2,$3,$4"
}

cmd_reset() {
  set_statedir "${1:-}"
  change_control left 0,1000,1 right 0,1000,1 leftcut 0,1000,1 rightcut 0,1000,1 mic on micgain 0 mic2 "$MIC2_DEFAULT"
}

cmd_status() {
  set_statedir "${1:-}"
  local rc=0 what
  for what in jackd loopcard xvfb; do
    if our_pid "$STATE/$what.pid" && is_running "$PID"; then
      echo "$what: running ($PID)"
    elif [ -f "$STATE/$what.pid" ]; then
      echo "$what: not running"; rc=1
    fi
  done
  if [ -f "$CONTROL" ]; then
    read_control
    echo "rooms: left=$C_left right=$C_right cuts: left=$C_leftcut right=$C_rightcut mic=$C_mic micgain=$C_micgain mic2=$C_mic2"
  fi
  return $rc
}

cmd=${1:-}
[ $# -gt 0 ] && shift
case $cmd in
  start) cmd_start "$@" ;;
  stop) cmd_stop "$@" ;;
  bell) cmd_bell "$@" ;;
  cut) cmd_cut "$@" ;;
  mic) cmd_mic "$@" ;;
  micgain) cmd_micgain "$@" ;;
  mic2) cmd_mic2 "$@" ;;
  reset) cmd_reset "$@" ;;
  status) cmd_status "$@" ;;
  *) usage ;;
esac
