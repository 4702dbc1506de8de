#!/usr/bin/env bash
# MIDI learn as a musician does it, on a virtual display with a private JACK server (dummy driver): learn mode
# on from the LEARN button and the start popover's MIDI Learn, a touch on the filter cutoff knob, then a
# controller from a MIDI source (a JACK client playing a hardware knob) binds it; after Done, a chord plays
# while the same controller turns the cutoff down. Checks: the binding is made and kept in the user
# defaults, and the later value darkens the sound (spectral centroid).
# Usage: learn_test.sh APP CLOSE_TOOL WORK_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
measure="$here/../tools/audio/measure.py"
sender="$here/../tools/midi/send_controllers.py"

# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xdotool jackd jack_wait jack_rec jack_lsp
"$python" -c "import jack" 2> /dev/null || { echo "python3-jack-client missing: run scripts/setup" >&2; exit 1; }

inner() {
    set -euo pipefail
    start_jack_session ivs-learn-test 512
    rec_pid=""
    app_pid=""
    knob_pid=""
    trap 'end_session "$rec_pid" "$knob_pid"' EXIT
    wait_for_jack

    # The start popover and the learn banner open during the script, so their buttons are given in window
    # points: MIDI Learn in the popover under the LEARN button, Done at the banner's right end.
    # Timeline (s): 4 LEARN, 5 MIDI Learn, 6.5 the cutoff knob, 8 the knob's controller (bound, cutoff up),
    # 9.5 Done, 10 the controller up again, 10.5 the chord, 12.4 the controller at 0 (cutoff down), 14.5 the
    # chord ends. The knob moves on the script's own time, after the touches it follows, so a script played
    # late still has the knob bound.
    cat > "$work/touches.txt" << 'SCRIPT'
wait 4
tap @midi-learn
wait 1
tap 762,190
wait 1.5
tap @control-1-22
wait 3
tap 954,32
wait 1
down 1 @key-60
down 2 @key-64
down 3 @key-67
wait 4
up 1 @key-60
up 2 @key-64
up 3 @key-67
wait 1
SCRIPT

    "$app" --status --touch-script "$work/touches.txt" > "$work/app.log" 2> "$work/app.err" 9>&- &
    app_pid=$!
    extra_logs=("$work/knob.log")
    wait_for_touch_script
    record_outputs 18
    # Learned from its first move; moved up again once learning is done, so the chord starts bright, then down.
    wait_for_touch 3 0
    "$python" "$sender" iVorthelVS:midi_in "$(date +%s.%N)" 1.5:1:3:127 > "$work/knob.log" 2>&1 9>&- &
    knob_pid=$!
    wait_for_touch 4 0
    wait "$knob_pid" || fail "the knob could not play into the application"
    # The banner names the knob's source as the player knows it: MIDI wired into the program's JACK input.
    grep -q '^ivorthelvs: learned JACK MIDI: Control #3$' "$work/app.log" ||
        fail "the banner did not name the JACK input's control: $(grep '^ivorthelvs: learned' "$work/app.log")"
    "$python" "$sender" iVorthelVS:midi_in "monotonic:$(touch_time 4 0)" 0.5:1:3:127 >> "$work/knob.log" 2>&1 9>&- &
    knob_pid=$!
    wait_for_touch 1 1
    wait "$knob_pid" || fail "the knob could not play into the application"
    "$python" "$sender" iVorthelVS:midi_in "monotonic:$(touch_time 1 1)" 1.9:1:3:0 >> "$work/knob.log" 2>&1 9>&- &
    knob_pid=$!

    wait_for_touch_script_end
    wait "$knob_pid" || fail "the knob could not play into the application"
    knob_pid=""
    wait "$rec_pid" || true
    rec_pid=""

    # Windows after the chord's onset, laid on the chord's touch and the controller's send as they came: the
    # cutoff up just before the move, then down once the move's glide (about a second) has settled.
    chord=$(touch_time 1 1)
    turned=$(awk '/ = 0 on channel/ { print $(NF - 1) }' "$work/knob.log")
    [ -n "$chord" ] && [ -n "$turned" ] || fail "the chord or the controller at 0 did not come"
    read -r up down < <(awk -v c="$chord" -v d="$turned" 'BEGIN {
        printf "%.2f:%.2f %.2f:%.2f\n", d - c - 0.8, d - c - 0.1, d - c + 1.0, d - c + 2.0 }')
    awk -v c="$chord" -v d="$turned" 'BEGIN { exit !(d - c > 1.5 && d - c < 2.0) }' ||
        fail "the controller came $chord -> $turned s after the chord: outside the held chord's windows"
    measured=$("$python" "$measure" "$work/played.wav" "$up" "$down") || fail "cannot measure the recording"
    echo "$measured"
    read -r up_level up_centroid < <(echo "$measured" | awk 'NR == 2 {print $4, $7}')
    read -r down_level down_centroid < <(echo "$measured" | awk 'NR == 3 {print $4, $7}')
    awk -v l="$up_level" 'BEGIN { exit !(l > -40) }' || fail "the chord is too quiet ($up_level dBFS)"
    awk -v a="$up_centroid" -v b="$down_centroid" 'BEGIN { exit !(b < 0.74 * a) }' ||
        fail "the learned controller did not turn the cutoff down ($up_centroid Hz -> $down_centroid Hz)"

    close_app

    # The binding was stored when learn mode ended: the controller number next to the cutoff's.
    stored=$(grep -rl "MidiMap" "$work/config" 2> /dev/null | head -1 || true)
    [ -n "$stored" ] || fail "no MIDI map was stored"
    tr -d ' \t\n' < "$stored" |
        grep -q "<key>externalControlNum</key><integer>3</integer><key>localControlNum</key><integer>22</integer>" ||
        fail "the stored map lacks the learned binding: $(cat "$stored")"
}
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" --inside
fi
