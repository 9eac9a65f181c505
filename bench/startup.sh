#!/usr/bin/env bash
# Start-up of the program under a private X server: time from launch to its first shown window
# (wall clock, and the CPU the program had used by then) and its resident memory once started,
# next to the same for a bare JUCE window of the same size (bench/bare_window), run by run in
# turn so that both see the same machine load. Prints every run, the medians and their ratio.
#
#   bench/startup.sh [PROGRAM] [RUNS]
#
# PROGRAM defaults to TamselSpeakers in ./build (BUILD_DIR overrides the folder), RUNS to 7;
# BARE_WINDOW to bench/bare_window and WINDOW_WATCH to bench/window_watch in the same folder.
# SETTLE_MS (default 2000) is how long after the window shows the memory is read.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
PROGRAM=${1:-${BUILD_DIR:-$here/../build}/TamselSpeakers}
RUNS=${2:-7}
SETTLE_MS=${SETTLE_MS:-2000}
BARE_WINDOW=${BARE_WINDOW:-$(dirname "$PROGRAM")/bench/bare_window}
WINDOW_WATCH=${WINDOW_WATCH:-$(dirname "$PROGRAM")/bench/window_watch}
TITLE="VESSIK Quarvel"
BARE_TITLE="Bare JUCE window"
PYTHON=$(command -v python3 || true)

fail() { echo "startup: FAIL: $*" >&2; exit 1; }
for tool in Xvfb "$PYTHON"; do
  command -v "$tool" >/dev/null 2>&1 || fail "missing tool: ${tool:-python3} (scripts/install-deps.sh installs it)"
done
[ -x "$PROGRAM" ] || fail "no program at $PROGRAM"
[ -x "$BARE_WINDOW" ] || fail "no bare window program at $BARE_WINDOW (build the bare_window target)"
[ -x "$WINDOW_WATCH" ] || fail "no window watcher at $WINDOW_WATCH (build the window_watch target)"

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

# Launches one program with a fresh home and waits for its window. Sets SHOWN_MS, CPU_MS, RSS_KB;
# returns 2 if the program stepped aside for another copy, fails on anything else.
launch() {   # launch PROGRAM TITLE HOME
  local program=$1 title=$2 home=$3 t0 pid shown status kb cpu watcher
  rm -rf "$home"
  mkdir -p "$home/.config/alsa"
  # Keep ALSA's jack plugin from grabbing a sound server; JUCE writes its log under ~/.config.
  echo 'pcm.!jack { type hw card 99 }' >"$home/.config/alsa/asoundrc"

  # The watcher listens before the program starts, and says when the window is mapped.
  "$WINDOW_WATCH" "$title" 60 >"$home/watch.txt" 2>&1 &
  watcher=$!
  until [ -s "$home/watch.txt" ]; do
    is_running "$watcher" || fail "window_watch did not start: $(cat "$home/watch.txt")"
    sleep 0.01
  done

  t0=$(now_us)
  HOME="$home" XDG_CONFIG_HOME="$home/.config" "$program" >"$home/out.txt" 2>&1 &
  pid=$!
  own_pids+=("$pid")
  shown=""
  # Waiting on the watcher, not polling the display: nothing else competes with the start-up.
  if wait "$watcher"; then
    shown=$(sed -n 2p "$home/watch.txt")
  fi
  if [ -z "$shown" ]; then
    is_running "$pid" && { kill -KILL "$pid" 2>/dev/null; fail "no window of $program in 60 s"; }
    wait "$pid" 2>/dev/null
    status=$?
    # Another copy took the lock just before ours started: ours stepped aside.
    lock_is_free || return 2
    fail "$program ended before its window appeared (status $status): $(tail -3 "$home/out.txt")"
  fi
  cpu=$(cpu_ms "$pid")

  sleep "$(awk -v ms="$SETTLE_MS" 'BEGIN { printf "%.3f", ms / 1000 }')"
  kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
  [ -n "$kb" ] || fail "$program ended within $SETTLE_MS ms of showing its window"

  kill -TERM "$pid" 2>/dev/null
  for _ in $(seq 1 200); do
    is_running "$pid" || break
    sleep 0.05
  done
  is_running "$pid" && kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null

  SHOWN_MS=$(( (shown - t0) / 1000 ))
  CPU_MS=$cpu
  RSS_KB=$kb
  return 0
}

times=() cpus=() rss=() bare_times=() bare_cpus=() bare_rss=()
run=1
attempts=0
while [ "$run" -le "$RUNS" ]; do
  attempts=$((attempts + 1))
  [ "$attempts" -le $((RUNS * 3)) ] || fail "too many runs lost to other copies of the program"
  wait_for_lock
  launch "$PROGRAM" "$TITLE" "$work/home$run"
  case $? in
    0) ;;
    2) echo "run $run: another copy of the program was running; repeating the run"; continue ;;
    *) fail "run $run failed" ;;
  esac
  ms=$SHOWN_MS cpu=$CPU_MS kb=$RSS_KB
  launch "$BARE_WINDOW" "$BARE_TITLE" "$work/bare$run" || fail "the bare window did not start"
  echo "run $run: window after ${ms} ms (program CPU ${cpu} ms), VmRSS $((kb / 1024)) MiB;" \
       "bare window after ${SHOWN_MS} ms (CPU ${CPU_MS} ms), VmRSS $((RSS_KB / 1024)) MiB"
  times+=("$ms") cpus+=("$cpu") rss+=("$kb")
  bare_times+=("$SHOWN_MS") bare_cpus+=("$CPU_MS") bare_rss+=("$RSS_KB")
  run=$((run + 1))
done

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
fastest() { printf '%s\n' "$@" | sort -n | head -1; }
mib() { awk -v kb="$1" 'BEGIN { printf "%.1f", kb / 1024 }'; }
program_ms=$(median "${times[@]}") bare_ms=$(median "${bare_times[@]}")
program_cpu=$(median "${cpus[@]}") bare_cpu=$(median "${bare_cpus[@]}")
program_min=$(fastest "${times[@]}") bare_min=$(fastest "${bare_times[@]}")
echo "median of $RUNS runs: window after $program_ms ms (program CPU $program_cpu ms)," \
     "VmRSS $(mib "$(median "${rss[@]}")") MiB;" \
     "bare window after $bare_ms ms (CPU $bare_cpu ms), VmRSS $(mib "$(median "${bare_rss[@]}")") MiB;" \
     "load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "fastest run: window after $program_min ms; bare window after $bare_min ms"
# On a shared machine the fastest runs are the ones least disturbed by other work.
awk -v p="$program_ms" -v b="$bare_ms" -v pm="$program_min" -v bm="$bare_min" -v pc="$program_cpu" -v bc="$bare_cpu" 'BEGIN {
  printf "ratio program / bare window: %.2f (median window shown), %.2f (fastest), %.2f (CPU of all threads)\n",
         (b > 0 ? p / b : 0), (bm > 0 ? pm / bm : 0), (bc > 0 ? pc / bc : 0)
}'
