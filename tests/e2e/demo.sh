#!/usr/bin/env bash
# The headless demo: the acceptance walk (measure_walk.sh) on a virtual screen with the loopback
# sound card, a bell in each speaker's "room", leaving the screenshots of every screen, the
# measured curves and the EQ calculator in a folder.
#   demo.sh PROGRAM OUT_DIR
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: $0 PROGRAM OUT_DIR" >&2; exit 2; }
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
program=$1
out=$2
mkdir -p "$out"
out="$(cd "$out" && pwd)"

# A rig and a screen of its own, whatever this shell had.
unset QUARVEL_RIG_DIR DISPLAY QUARVEL_REQUIRE_RIG
bash "$here/measure_walk.sh" "$program" "$here/../../scripts" "$out/walk"
status=$?

rm -rf "$out/screenshots"
mkdir -p "$out/screenshots"
[ -d "$out/walk/shots" ] && cp "$out/walk/shots/"*.png "$out/screenshots/" 2>/dev/null
echo
if [ $status -eq 0 ]; then
  echo "Demo finished. Screenshots of every screen, the measured curves and the EQ calculator:"
else
  echo "Demo stopped early (see above). Screenshots taken so far:"
fi
echo "  $out/screenshots"
for f in curve-left.png curve-right-with-left-held.png eq-calculator-suggested.png eq-calculator.png; do
  [ -f "$out/screenshots/$f" ] && echo "    $f"
done
exit $status
