#!/usr/bin/env bash
# Runs the measurement benchmarks several times in one go and prints each benchmark's median wall
# and CPU time, and the plain transform's medians divided by the fast one's.
#
#   bench/ratios.sh [MEASURE_BENCH] [REPETITIONS] [extra benchmark arguments...]
#
# MEASURE_BENCH defaults to bench/measure_bench in ./build (BUILD_DIR overrides the folder).
# The machine may be shared: the CPU column (CPU time of the whole process) suffers least from
# other work; the load average is printed with the results.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BENCH=${1:-${BUILD_DIR:-$here/../build}/bench/measure_bench}
REPS=${2:-5}
shift $(( $# < 2 ? $# : 2 ))
[ -x "$BENCH" ] || { echo "ratios: no benchmark program at $BENCH" >&2; exit 1; }

out=$(mktemp)
trap 'rm -f "$out"' EXIT
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$BENCH" --benchmark_repetitions="$REPS" --benchmark_report_aggregates_only=true \
         --benchmark_format=json "$@" >"$out"
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$out" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
medians = {}
for b in data["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    name = b["run_name"]
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    medians[name] = (b["real_time"] * scale, b["cpu_time"] * scale, b.get("label", ""))
width = max(len(n) for n in medians) if medians else 10
print(f"{'median of each':<{width}}  {'wall ms':>9}  {'CPU ms':>9}")
for name, (wall, cpu, label) in medians.items():
    print(f"{name:<{width}}  {wall:9.2f}  {cpu:9.2f}  {label}")

def find(prefix):
    return next((v for n, v in medians.items() if n.startswith(prefix)), None)
plain, fast = find("BM_PlainTransform"), find("BM_FastTransform")
if plain and fast:
    print(f"plain / fast transform: wall {plain[0] / fast[0]:.1f}x, CPU {plain[1] / fast[1]:.1f}x")
kernels = [(n, v) for n, v in medians.items() if n.startswith("BM_TransformKernel")]
if plain:
    for n, v in kernels:
        print(f"plain / {v[2] or n} kernel on one core (CPU): {plain[1] / v[1]:.1f}x")
PY
