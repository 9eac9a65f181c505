#!/usr/bin/env bash
# The product's acceptance walk, with real mouse and keyboard input on the real program and the
# loopback sound card: room hot spot lights its line, the noise switch plays and stops a stream,
# a measurement of the left speaker shows a blue curve peaking at the left "room"'s bell, a second
# microphone position makes it a listening area, held, it
# turns crimson beside the right speaker's curve (peaking at its own room's bell), the EQ
# calculator opens on the suggested setting, follows a typed frequency and closes with Escape,
# "Check my setting" makes the next measurements checks, logged, and Finish quits through the
# normal shut-down.
#   measure_walk.sh PROGRAM SCRIPTS_DIR WORK_DIR
# Uses the rig named by QUARVEL_RIG_DIR (scripts/run-tests.sh starts one); without it, starts its
# own. Screenshots of every step stay in WORK_DIR/shots.
set -uo pipefail
E2E_NAME=measure_walk
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"
SCRIPTS=$2

# The rooms: a bell on each speaker, so each measurement shows its own speaker's room.
LEFT_BELL_HZ=63
RIGHT_BELL_HZ=125
BELL_DB=12

NEXT_X=940
BUTTON_Y=716
NOISE_X=718; NOISE_Y=317            # the noise switch of the noise step
MEASURE_X=499; MEASURE_Y=331        # Measure on the measurement step
HOLD_X=499; HOLD_Y=405              # Hold Current
ADD_POSITION_X=$((708 + 56)); ADD_POSITION_Y=$((445 + 12))   # Add position, shown after a measurement
RIGHT_BOX_X=$((828 + 11)); RIGHT_BOX_Y=$((256 + 10))   # the Right speaker tick box
EQ_X=69; EQ_Y=716                   # EQ Calculator
GRAPH="862x178+77+491"              # the measurement step's graph (screen coordinates)
POPUP_X=1; POPUP_Y=21               # the popup inside its dialog: border, 20-px title bar
POPUP_GRAPH="609x176+111+322"       # the popup's graph (popup coordinates)
FREQ_BOX_X=$((382 + 27)); FREQ_BOX_Y=$((260 + 13))   # the frequency spinner's number box
FREQ_KNOB="118x86+349+160"          # the frequency knob picture (popup coordinates)

# ---- the sound card --------------------------------------------------------------------------
use_rig

walk_cleanup() {
  cleanup
  if [ -n "$OWN_RIG" ]; then
    "$SCRIPTS/rig.sh" stop "$RIG" >/dev/null 2>&1 || true
  else
    "$SCRIPTS/rig.sh" reset "$RIG" >/dev/null 2>&1 || true
  fi
}
trap walk_cleanup EXIT

"$SCRIPTS/rig.sh" bell "$RIG" left "$BELL_DB" "$LEFT_BELL_HZ" 1 >/dev/null 2>&1 || fail "cannot set the left room"
"$SCRIPTS/rig.sh" bell "$RIG" right "$BELL_DB" "$RIGHT_BELL_HZ" 1 >/dev/null 2>&1 || fail "cannot set the right room"

# ---- helpers -----------------------------------------------------------------------------------
waited() { [ $(( $(now_ms) - $1 )) -lt "$2" ]; }

# crop SHOT WxH+X+Y(screen coordinates) OUT: the screen's region, as opaque RGB.
crop_screen() {
  local w h x y
  IFS='x+' read -r w h x y <<<"$2"
  "$CONVERT" "$1" -crop "${w}x${h}+$((WX + BORDER + x))+$((WY + BORDER + TITLE_BAR + y))" +repage -alpha off "$3" \
    || fail "cannot crop $1"
}

# Mismatching pixels between two images of the same size.
differing() { "$COMPARE" -metric AE -fuzz "${3:-6}%" "$1" "$2" null: 2>&1 >/dev/null | awk '{printf "%d", $1}'; }

# curve_points IMAGE blue|crimson -> "count topX topY bottomX bottomY" of that curve's pixels
# (the curves are drawn at alpha 0.9, so a pixel keeps most of its colour on the light grid).
curve_points() {
  "$CONVERT" "$1" -depth 8 txt:- | tail -n +2 \
    | sed -E 's/^([0-9]+),([0-9]+): *\(([0-9.]+),([0-9.]+),([0-9.]+).*/\1 \2 \3 \4 \5/' \
    | awk -v kind="$2" '
        { x=$1; y=$2; r=$3; g=$4; b=$5
          if (kind == "blue")  hit = (b >= 170 && r <= 100 && g <= 100)
          else                 hit = (r >= 160 && g <= 90 && b >= 50 && b <= 150)
          if (!hit) next
          n++
          if (top == "" || y < top) { top=y; tx=x; tn=1 } else if (y == top) { tx+=x; tn++ }
          if (bot == "" || y > bot) { bot=y; bx=x; bn=1 } else if (y == bot) { bx+=x; bn++ } }
        END { if (n == 0) print "0 -1 -1 -1 -1"; else printf "%d %d %d %d %d\n", n, tx/tn, top, bx/bn, bot }'
}

# Frequency at an x of a logarithmic axis: hz_at X WIDTH MINHZ MAXHZ
hz_at() { awk -v x="$1" -v w="$2" -v lo="$3" -v hi="$4" 'BEGIN { printf "%d", lo * exp(log(hi / lo) * x / w) }'; }

portaudio_streams() { jack_lsp 2>/dev/null | grep -c '^PortAudio:' || true; }

# click_until_screen X Y INDEX: clicks (again, while the click is still ignored) until the screen shows.
click_until_screen() {
  local start tries=0
  start=$(now_ms)
  while :; do
    click_content "$1" "$2"
    tries=$((tries + 1))
    local s2
    s2=$(now_ms)
    while waited "$s2" 3000; do
      screenshot "${SCREEN_NAMES[$3]}"
      screen_matches "$SHOT" "$3" && { note "shows ${SCREEN_NAMES[$3]} after $tries click(s)"; return 0; }
      sleep 0.2
    done
    waited "$start" 30000 || fail "window does not show ${SCREEN_NAMES[$3]} (last screenshot $SHOT)"
  done
}

# wait_curve NAME: waits until the graph shows a blue curve -> CURVE="count topX topY bottomX bottomY"
wait_curve() {
  local start
  start=$(now_ms)
  while :; do
    screenshot "$1"
    crop_screen "$SHOT" "$GRAPH" "$WORK/graph.png"
    CURVE=$(curve_points "$WORK/graph.png" blue)
    [ "${CURVE%% *}" -gt 800 ] && return 0
    waited "$start" 60000 || fail "no blue curve on the graph (last screenshot $SHOT)"
    sleep 0.5
  done
}

# ---- the walk ----------------------------------------------------------------------------------
prepare_home "$WORK/home"
start_program "$WORK/home" "$WORK/program.out"
wait_window "$APP_PID"
expect_screen 0
click_content $NEXT_X $BUTTON_Y
expect_screen 1

# 1. Room setup: hovering the first c hot spot lights both c spots and instruction line C.
spot_x=$((18 + 78 + 8)); spot_y=$((144 + 80 + 7))
"$CONVERT" "$RESOURCES/RoomSetupScreen/step1_png.png" -crop 448x35+$((501 + 12))+323 +repage "$WORK/line-bg.png"
for state in step_c_png step_c_png2; do
  "$CONVERT" "$WORK/line-bg.png" "$RESOURCES/RoomSetupScreen/$state.png" -composite -alpha off "$WORK/$state.png"
done
"$CONVERT" "$RESOURCES/RoomLayoutWidget/c_lit_png.png" -alpha off "$WORK/c-lit.png"
line_lit() {   # line_lit SHOT -> 0 when line C shows its highlighted picture and both c spots are lit
  crop_screen "$1" "448x35+501+323" "$WORK/line.png"
  crop_screen "$1" "16x15+$((18 + 78))+$((144 + 80))" "$WORK/c1.png"
  crop_screen "$1" "16x15+$((18 + 371))+$((144 + 80))" "$WORK/c2.png"
  local lit unlit
  lit=$(differing "$WORK/step_c_png2.png" "$WORK/line.png")
  unlit=$(differing "$WORK/step_c_png.png" "$WORK/line.png")
  [ "$lit" -lt "$unlit" ] && [ "$lit" -lt 300 ] \
    && [ "$(differing "$WORK/c-lit.png" "$WORK/c1.png")" -lt 20 ] \
    && [ "$(differing "$WORK/c-lit.png" "$WORK/c2.png")" -lt 20 ]
}
xdotool mousemove --sync $((WX + BORDER + spot_x)) $((WY + BORDER + TITLE_BAR + spot_y))
start=$(now_ms)
until screenshot room-hover-c && line_lit "$SHOT"; do
  waited "$start" 10000 || fail "hovering hot spot c does not light line C (screenshot $SHOT)"
  sleep 0.2
done
note "hot spot c lights both c spots and line C"
xdotool mousemove 0 0
start=$(now_ms)
while screenshot room-unhovered && line_lit "$SHOT"; do
  waited "$start" 10000 || fail "line C stays lit after the mouse left (screenshot $SHOT)"
  sleep 0.2
done
note "leaving the hot spot turns them off"

for i in 2 3 4 5; do
  click_content $NEXT_X $BUTTON_Y
  expect_screen "$i"
done

# 2. Noise step: the switch starts a stream on the sound server, Next is locked while it plays,
#    and switching off lets the stream end and unlocks Next.
[ "$(portaudio_streams)" -eq 0 ] || fail "a stream is open before the noise is switched on"
click_content $NOISE_X $NOISE_Y
start=$(now_ms)
until [ "$(portaudio_streams)" -gt 0 ]; do
  waited "$start" 20000 || fail "switching the noise on opens no stream on the sound server"
  sleep 0.1
done
note "noise on: the server shows the stream ($(jack_lsp 2>/dev/null | grep '^PortAudio:' | tr '\n' ' '))"
screenshot noise-playing
click_content $NEXT_X $BUTTON_Y   # locked: the screen stays
sleep 1
screenshot noise-next-locked
screen_matches "$SHOT" 5 || fail "Next left the noise step while the noise played"
click_content $NOISE_X $NOISE_Y
start=$(now_ms)
while [ "$(portaudio_streams)" -gt 0 ]; do
  waited "$start" 20000 || fail "the stream does not end after the noise was switched off"
  sleep 0.1
done
note "noise off: the stream has ended"
click_until_screen $NEXT_X $BUTTON_Y 6

# 3. Measure the left speaker (ticked at first): a blue curve whose highest point is at the bell.
screenshot before-measure
crop_screen "$SHOT" "$GRAPH" "$WORK/graph.png"
[ "$(curve_points "$WORK/graph.png" blue | cut -d' ' -f1)" -eq 0 ] || fail "a blue curve before any measurement"
click_content $MEASURE_X $MEASURE_Y
wait_curve left-measured
read -r n tx ty bx by <<<"$CURVE"
peak=$(hz_at "$tx" 862 20 500)
note "left speaker: blue curve of $n pixels, highest at x $tx ($peak Hz), y $ty"
[ "$peak" -ge $((LEFT_BELL_HZ * 3 / 4)) ] && [ "$peak" -le $((LEFT_BELL_HZ * 3 / 2)) ] \
  || fail "the curve's highest point is at $peak Hz, not near the left room's $LEFT_BELL_HZ Hz (screenshot $SHOT)"
cp "$SHOT" "$WORK/shots/curve-left.png"

# 3b. The next microphone position, where the room's peak is lower: the left speaker again, as a
#     listening area of two positions, logged and drawn with its positions' band.
"$SCRIPTS/rig.sh" bell "$RIG" left $((BELL_DB - 4)) "$LEFT_BELL_HZ" 1 >/dev/null 2>&1 || fail "cannot move the left room"
click_content $ADD_POSITION_X $ADD_POSITION_Y
start=$(now_ms)
until AREA=$(log_text | grep -E '^Listening area for the left speaker: 2 positions, spread [0-9.]+ dB at [0-9]+ Hz$' | tail -1) \
      && [ -n "$AREA" ]; do
  waited "$start" 60000 || fail "no listening area in the log after Add position"
  sleep 0.5
done
sleep 0.5
wait_curve area-left
note "log: $AREA"
cp "$SHOT" "$WORK/shots/area-left.png"
"$SCRIPTS/rig.sh" bell "$RIG" left "$BELL_DB" "$LEFT_BELL_HZ" 1 >/dev/null 2>&1 || fail "cannot set the left room back"

# 4. Hold it, tick the right speaker and measure again: the held curve shows in crimson beside the
#    new blue one, which peaks at the right room's bell.
click_content $HOLD_X $HOLD_Y
start=$(now_ms)
while :; do
  screenshot held
  crop_screen "$SHOT" "$GRAPH" "$WORK/graph.png"
  held=$(curve_points "$WORK/graph.png" crimson)
  blue=$(curve_points "$WORK/graph.png" blue)
  [ "${held%% *}" -gt 800 ] && [ "${blue%% *}" -lt 50 ] && break
  waited "$start" 10000 || fail "Hold does not turn the curve crimson (screenshot $SHOT)"
  sleep 0.2
done
note "held: crimson curve of ${held%% *} pixels, no blue curve"
click_content $RIGHT_BOX_X $RIGHT_BOX_Y
click_content $MEASURE_X $MEASURE_Y
wait_curve right-measured
held=$(curve_points "$WORK/graph.png" crimson)
[ "${held%% *}" -gt 400 ] || fail "the held crimson curve is gone after the second measurement (screenshot $SHOT)"
read -r n tx ty bx by <<<"$CURVE"
peak=$(hz_at "$tx" 862 20 500)
note "right speaker: blue curve of $n pixels, highest at $peak Hz; crimson held curve of ${held%% *} pixels"
[ "$peak" -ge $((RIGHT_BELL_HZ * 3 / 4)) ] && [ "$peak" -le $((RIGHT_BELL_HZ * 3 / 2)) ] \
  || fail "the right speaker's highest point is at $peak Hz, not near its room's $RIGHT_BELL_HZ Hz (screenshot $SHOT)"
cp "$SHOT" "$WORK/shots/curve-right-with-left-held.png"

# 5. The EQ calculator: a modal dialog over the screen.
click_content $EQ_X $EQ_Y
DLG=""
start=$(now_ms)
while [ -z "$DLG" ]; do
  for w in $(xdotool search --onlyvisible --name '.*' 2>/dev/null); do
    [ "$w" = "$WIN" ] && continue
    eval "$(xdotool getwindowgeometry --shell "$w" | sed 's/^/D_/')"
    [ "$D_WIDTH" -ge 800 ] && [ "$D_WIDTH" -le 820 ] && [ "$D_HEIGHT" -eq 569 ] && { DLG=$w; break; }
  done
  [ -n "$DLG" ] && break
  waited "$start" 15000 || fail "the EQ calculator did not open"
  sleep 0.2
done
DX=$D_X; DY=$D_Y
note "EQ calculator open: window $DLG at $DX,$DY, ${D_WIDTH}x${D_HEIGHT}"

crop_popup() {   # crop_popup SHOT WxH+X+Y(popup coordinates) OUT
  local w h x y
  IFS='x+' read -r w h x y <<<"$2"
  "$CONVERT" "$1" -crop "${w}x${h}+$((DX + POPUP_X + x))+$((DY + POPUP_Y + y))" +repage -alpha off "$3"
}
knob_shows() {   # knob_shows SHOT HZ -> 0 when the frequency knob is nearer to that picture than to 40 Hz's
  crop_popup "$1" "$FREQ_KNOB" "$WORK/knob.png"
  local want other
  want=$(differing "$WORK/freq-$2.png" "$WORK/knob.png" 10)
  other=$(differing "$WORK/freq-$3.png" "$WORK/knob.png" 10)
  [ "$want" -lt "$other" ]
}
# It opens on the setting suggested for the last measurement (as the log gives it), or on the
# 40 Hz default when no cut was suggested.
suggested=$(log_text | grep -E '^Suggested setting for the right speaker: ' | tail -1)
[ -n "$suggested" ] || fail "the log has no suggested setting for the right speaker"
if [[ $suggested =~ frequency\ ([0-9]+)\ Hz ]]; then OPEN_HZ=${BASH_REMATCH[1]}; else OPEN_HZ=40; fi
TYPED_HZ=100
[ "$OPEN_HZ" -eq 100 ] && TYPED_HZ=63
note "log: $suggested"
for hz in "$OPEN_HZ" "$TYPED_HZ"; do
  "$CONVERT" "$RESOURCES/FreqKnob/freq_${hz}_png.png" -alpha off "$WORK/freq-$hz.png"
done
start=$(now_ms)
until screenshot eq-calculator && knob_shows "$SHOT" "$OPEN_HZ" "$TYPED_HZ"; do
  waited "$start" 10000 || fail "the EQ calculator does not open on the suggested $OPEN_HZ Hz (screenshot $SHOT)"
  sleep 0.2
done
crop_popup "$SHOT" "$POPUP_GRAPH" "$WORK/popup-graph.png"
read -r n tx ty bx by <<<"$(curve_points "$WORK/popup-graph.png" blue)"
# The predicted curve lies over the cut wherever the cut is flat, so less of the blue shows.
[ "$n" -gt 150 ] || fail "no simulated curve in the EQ calculator (screenshot $SHOT)"
dip_before=$(hz_at "$bx" 609 20 300)
note "EQ calculator at $OPEN_HZ Hz: the curve's dip is at $dip_before Hz"
[ "$dip_before" -ge $((OPEN_HZ * 85 / 100)) ] && [ "$dip_before" -le $((OPEN_HZ * 118 / 100)) ] \
  || fail "the curve's dip is at $dip_before Hz with the knob at $OPEN_HZ Hz (screenshot $SHOT)"
cp "$SHOT" "$WORK/shots/eq-calculator-suggested.png"

# Type another frequency into the frequency spinner.
xdotool mousemove --sync $((DX + POPUP_X + FREQ_BOX_X)) $((DY + POPUP_Y + FREQ_BOX_Y)) click 1
sleep 0.3
xdotool type --delay 60 "$TYPED_HZ"
xdotool key Return
xdotool mousemove 0 0
start=$(now_ms)
until screenshot eq-typed-$TYPED_HZ && knob_shows "$SHOT" "$TYPED_HZ" "$OPEN_HZ"; do
  waited "$start" 10000 || fail "typing $TYPED_HZ does not turn the frequency knob (screenshot $SHOT)"
  sleep 0.2
done
crop_popup "$SHOT" "$POPUP_GRAPH" "$WORK/popup-graph.png"
read -r n tx ty bx by <<<"$(curve_points "$WORK/popup-graph.png" blue)"
dip_after=$(hz_at "$bx" 609 20 300)
note "typed $TYPED_HZ: the knob shows $TYPED_HZ Hz and the curve's dip moved to $dip_after Hz"
[ "$dip_after" -ge $((TYPED_HZ * 85 / 100)) ] && [ "$dip_after" -le $((TYPED_HZ * 118 / 100)) ] \
  || fail "the curve's dip is at $dip_after Hz after typing $TYPED_HZ (screenshot $SHOT)"
cp "$SHOT" "$WORK/shots/eq-calculator.png"

xdotool key Escape
start=$(now_ms)
while xdotool search --onlyvisible --name '.*' 2>/dev/null | grep -qx "$DLG"; do
  waited "$start" 10000 || fail "Escape does not close the EQ calculator"
  sleep 0.1
done
note "Escape closed the EQ calculator"
expect_screen 6

# 6. Check the setting: after "Check my setting" each measurement of the right speaker is a check
#    against the one the suggestion came from, here with the speaker's filter off and then with
#    the suggested cut in the loop card, each logged, with the first measurement held meanwhile.
[[ $suggested =~ frequency\ ([0-9]+)\ Hz,\ Q\ position\ ([1-6]),\ depth\ position\ ([1-6]) ]] \
  || fail "no cut suggested for the right speaker: $suggested"
S_HZ=${BASH_REMATCH[1]}; S_Q=${BASH_REMATCH[2]}; S_DEPTH=${BASH_REMATCH[3]}
Q_VALUES=(0 60 40 25 17.5 12.5 7.5)                       # the Q knob's positions 1-6
DEPTH_DB=(0 -1.5 -4.5 -7.5 -10.5 -13.5 -16.5)            # the depth knob's positions 1-6
CHECK_PREFIX="Setting check for the right speaker: "
wait_check() {   # wait_check N NAME -> CHECK: waits for the N-th check line of the log
  local start
  start=$(now_ms)
  while :; do
    CHECK=$(log_text | grep -F -- "$CHECK_PREFIX" | sed -n "${1}p")
    [ -n "$CHECK" ] && break
    waited "$start" 60000 || fail "no setting check in the log after measuring (screenshot $SHOT)"
    sleep 0.5
  done
  sleep 0.5
  screenshot "$2"
}
click_content $((647 + 70)) $((701 + 12))     # Check my setting
click_content $MEASURE_X $MEASURE_Y
wait_check 1 check-no-change
want="(suggested frequency $S_HZ Hz, Q position $S_Q, depth position $S_DEPTH); flatness "
# The walk checks that each measurement is checked and logged; what the check makes of the
# knobs on the loop card is StepSixCheckAudioTest's.
[ "$CHECK" = "${CHECK_PREFIX}no change" ] || [[ $CHECK == "${CHECK_PREFIX}looks like "*"$want"* ]] \
  || fail "the first check's line is not of its form: $CHECK"
note "log: $CHECK"
"$SCRIPTS/rig.sh" cut "$RIG" right "${DEPTH_DB[$S_DEPTH]}" "$S_HZ" "${Q_VALUES[$S_Q]}" >/dev/null 2>&1 \
  || fail "cannot set the right speaker's cut"
click_content $MEASURE_X $MEASURE_Y
wait_check 2 check-suggested-cut
[ "$CHECK" = "${CHECK_PREFIX}no change" ] || [[ $CHECK == "${CHECK_PREFIX}looks like "*"$want"* ]] \
  || fail "the second check's line is not of its form: $CHECK"
note "log: $CHECK"
crop_screen "$SHOT" "$GRAPH" "$WORK/graph.png"
held=$(curve_points "$WORK/graph.png" crimson)
[ "${held%% *}" -gt 400 ] || fail "the measurement the suggestion came from is not held during the check (screenshot $SHOT)"
cp "$SHOT" "$WORK/shots/setting-check.png"

# 7. Finish quits through the normal shut-down.
click_content $NEXT_X $BUTTON_Y
wait_exit "$APP_PID" 60000
[ "$EXIT_STATUS" -eq 0 ] || fail "program exit status $EXIT_STATUS"
check_lifecycle_log
last=$(log_text | grep -v '^$' | tail -1)
[ "$last" = "shutdown()..." ] || fail "the log ends with '$last', not 'shutdown()...'"
note "Finish quit; the log ends with shutdown()..."
note "screenshots in $WORK/shots"
note "PASS"
