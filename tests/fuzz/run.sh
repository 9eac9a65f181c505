#!/usr/bin/env bash
# Runs every fuzz target of a -DQUARVEL_FUZZ=ON build folder for a bounded time, starting from
# its seed corpus (tests/fuzz/corpus/<target>), and fails on any crash, leak, timeout, excess
# memory or sanitizer report. What a run finds new is kept in <build folder>/fuzz/found/<target>, a
# failing input in <build folder>/fuzz/findings/.
# Usage: tests/fuzz/run.sh <build folder> [seconds per target (30)] [targets...]
#   JOBS=n runs n targets side by side (default 2).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "$1" && pwd)"
seconds="${2:-30}"
shift $(( $# >= 2 ? 2 : $# ))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(measurement_file mic_calibration settings worker_request worker_reply picture)
jobs="${JOBS:-2}"

# Every report stops the run; the fuzzer's own limits say what counts as a hang or a memory hog.
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
unset LSAN_OPTIONS

work="$build/fuzz/found"
findings="$build/fuzz/findings"
mkdir -p "$findings"

run_one() {   # run_one <target>: its log goes to <build>/fuzz/<target>.log
  local t="$1" dir="$work/$1"
  mkdir -p "$dir"
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 \
    -print_final_stats=1 -artifact_prefix="$findings/$t-" \
    "$dir" "$here/corpus/$t" >"$build/fuzz/$t.log" 2>&1
}

status=0
pids=()
names=()
report() {   # report <index>: waits for that run and prints its outcome
  local i="$1" t="${names[$1]}" rc=0
  wait "${pids[$i]}" || rc=$?
  local done_line
  done_line="$(grep -E '^Done [0-9]+ runs in [0-9]+ second' "$build/fuzz/$t.log" | tail -1 || true)"
  if [ $rc -eq 0 ] && [ -n "$done_line" ]; then
    echo "== fuzz_$t: $done_line, nothing found"
  else
    echo "== fuzz_$t FAILED (exit $rc); the end of its log ($build/fuzz/$t.log):"
    tail -60 "$build/fuzz/$t.log"
    status=1
  fi
}
for t in "${targets[@]}"; do
  [ -x "$build/fuzz/fuzz_$t" ] || { echo "== no fuzz_$t in $build/fuzz"; status=1; continue; }
  run_one "$t" &
  pids+=($!)
  names+=("$t")
  if [ $(( ${#pids[@]} % jobs )) -eq 0 ]; then
    for ((i = ${#pids[@]} - jobs; i < ${#pids[@]}; ++i)); do report "$i"; done
  fi
done
for ((i = ${#pids[@]} - ${#pids[@]} % jobs; i < ${#pids[@]}; ++i)); do report "$i"; done
exit $status
