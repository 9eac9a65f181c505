#!/usr/bin/env bash
# Start-up of the program under a private X server: time from launch to its first shown window
# (wall clock, and the CPU the program had used by then) and its resident memory once started.
# Prints every run and the medians.
#
#   bench/startup.sh [PROGRAM] [RUNS]
#
# PROGRAM defaults to TamselSpeakers in ./build (BUILD_DIR overrides the folder), RUNS to 7.
# SETTLE_MS (default 2000) is how long after the window shows the memory is read.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
PROGRAM=${1:-${BUILD_DIR:-$here/../build}/TamselSpeakers}
RUNS=${2:-7}
SETTLE_MS=${SETTLE_MS:-2000}
TITLE="^VESSIK Quarvel"
PYTHON=$(command -v python3 || true)

fail() { echo "startup: FAIL: $*" >&2; exit 1; }
for tool in Xvfb xdotool "$PYTHON"; do
  command -v "$tool" >/dev/null 2>&1 || fail "missing tool: ${tool:-python3} (scripts/install-deps.sh installs it)"
done
[ -x "$PROGRAM" ] || fail "no program at $PROGRAM"

now_us() { local t=${EPOCHREALTIME//[!0-9]/}; echo $((10#$t)); }

# Zombies count as gone.
is_running() {
  local stat
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
  stat=${stat##*) }
  case ${stat%% *} in Z|X) return 1 ;; esac
  return 0
}

work=$(mktemp -d)
own_pids=()
cleanup() {
  local p
  for p in "${own_pids[@]}"; do
    is_running "$p" && kill "$p" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT

# Only one copy of the program runs per machine: JUCE holds an fcntl lock on a file in /var/tmp
# (or /tmp) while one runs. Wait, bounded, until nobody holds it.
lock_is_free() {
  local dir=/var/tmp
  [ -d "$dir" ] || dir=/tmp
  "$PYTHON" - "$dir/juceAppLock_VESSIK Quarvel" <<'PY'
import fcntl, os, sys
try:
    fd = os.open(sys.argv[1], os.O_RDWR)
except OSError:
    sys.exit(0)
try:
    fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
except OSError:
    sys.exit(1)
sys.exit(0)
PY
}
wait_for_lock() {
  local start
  start=$(now_us)
  until lock_is_free; do
    [ $(( $(now_us) - start )) -lt 300000000 ] || fail "another copy of the program kept running for 5 minutes"
    sleep 0.2
  done
}

# A private display.
: >"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
own_pids+=($!)
start=$(now_us)
while [ ! -s "$work/display" ]; do
  is_running "${own_pids[0]}" || fail "Xvfb did not start: $(tail -2 "$work/xvfb.log")"
  [ $(( $(now_us) - start )) -lt 20000000 ] || fail "Xvfb gave no display number in 20 s"
  sleep 0.05
done
export DISPLAY=":$(head -1 "$work/display" | tr -d '[:space:]')"

ticks=$(getconf CLK_TCK)
# CPU time (ms) the process has used so far.
cpu_ms() {
  local stat fields
  stat=$(<"/proc/$1/stat") || return 1
  read -r -a fields <<<"${stat##*) }"
  echo $(( (fields[11] + fields[12]) * 1000 / ticks ))
}

times=() cpus=() rss=()
run=1
attempts=0
while [ "$run" -le "$RUNS" ]; do
  attempts=$((attempts + 1))
  [ "$attempts" -le $((RUNS * 3)) ] || fail "too many runs lost to other copies of the program"
  wait_for_lock
  home="$work/home$run"
  rm -rf "$home"
  mkdir -p "$home/.config/alsa"
  # Keep ALSA's jack plugin from grabbing a sound server; JUCE writes its log under ~/.config.
  echo 'pcm.!jack { type hw card 99 }' >"$home/.config/alsa/asoundrc"

  t0=$(now_us)
  HOME="$home" XDG_CONFIG_HOME="$home/.config" "$PROGRAM" >"$home/out.txt" 2>&1 &
  pid=$!
  own_pids+=("$pid")
  shown=""
  while :; do
    if xdotool search --onlyvisible --name "$TITLE" >/dev/null 2>&1; then
      shown=$(now_us)
      break
    fi
    is_running "$pid" || break
    [ $(( $(now_us) - t0 )) -lt 60000000 ] || { kill -KILL "$pid" 2>/dev/null; fail "no window in 60 s"; }
    sleep 0.005
  done
  if [ -z "$shown" ]; then
    wait "$pid" 2>/dev/null
    status=$?
    # Another copy took the lock just before ours started: ours stepped aside. Try again.
    if ! lock_is_free; then
      echo "run $run: another copy of the program was running; repeating the run"
      continue
    fi
    fail "the program ended before its window appeared (status $status): $(tail -3 "$home/out.txt")"
  fi
  cpu=$(cpu_ms "$pid")

  sleep "$(awk -v ms="$SETTLE_MS" 'BEGIN { printf "%.3f", ms / 1000 }')"
  kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
  [ -n "$kb" ] || fail "the program ended within $SETTLE_MS ms of showing its window"

  kill -TERM "$pid" 2>/dev/null
  for _ in $(seq 1 200); do
    is_running "$pid" || break
    sleep 0.05
  done
  is_running "$pid" && kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null

  ms=$(( (shown - t0) / 1000 ))
  echo "run $run: window after ${ms} ms (program CPU ${cpu} ms), VmRSS $((kb / 1024)) MiB"
  times+=("$ms") cpus+=("$cpu") rss+=("$kb")
  run=$((run + 1))
done

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "median of $RUNS runs: window after $(median "${times[@]}") ms (program CPU $(median "${cpus[@]}") ms)," \
     "VmRSS $(awk -v kb="$(median "${rss[@]}")" 'BEGIN { printf "%.1f", kb / 1024 }') MiB;" \
     "load average $(cut -d' ' -f1-3 /proc/loadavg)"
