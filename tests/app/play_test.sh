#!/usr/bin/env bash
# Plays the application as a musician would, on a virtual display with a private JACK server (dummy driver),
# recording what it sounds: a touch script holds a three-note chord on the on-screen keyboard, turns the
# filter cutoff down, then steps to the next preset. Checks: the chord sounds (the master meter moves), the
# cutoff turned down makes the sound darker (spectral centroid), the next preset changes the preset label and
# the sound.
# Usage: play_test.sh APP CLOSE_TOOL WORK_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
measure="$here/../tools/audio/measure.py"

# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xdotool jackd jack_wait jack_rec jack_lsp

inner() {
    set -euo pipefail
    start_jack_session ivs-play-test 512
    rec_pid=""
    app_pid=""
    trap 'end_session "$rec_pid"' EXIT
    wait_for_jack

    # Fingers 1-3 hold the chord while finger 0 turns the knob and presses the button; the preset change
    # ends the held notes, so the fingers play the chord again on the new sound. The first wait lets the
    # start preset load and the recorder start.
    cat > "$work/touches.txt" << 'SCRIPT'
wait 4
down 1 @key-60
down 2 @key-64
down 3 @key-67
wait 2
drag @control-1-22 @control-1-22+0,160 0.5 20
wait 2
tap @next-preset
wait 1
up 1 @key-60
up 2 @key-64
up 3 @key-67
down 1 @key-60
down 2 @key-64
down 3 @key-67
wait 2.5
up 1 @key-60
up 2 @key-64
up 3 @key-67
wait 1
SCRIPT

    "$app" --status --touch-script "$work/touches.txt" > "$work/app.log" 2> "$work/app.err" 9>&- &
    app_pid=$!
    wait_for_touch_script
    record_outputs 14

    wait_for_touch_script_end
    grep -q "^ivorthelvs: master meter moved" "$work/app.log" || fail "the chord did not move the master meter"
    wait "$rec_pid" || true
    rec_pid=""

    # Windows after the chord's onset, laid on the touches as they came (a slow machine plays the script
    # late): held, after the cutoff went down, between the preset change and the chord played again, and that
    # chord on the next preset. The first preset's slow attack puts the onset a little after the touch, so the
    # gap ends short of the chord played again.
    chord=$(touch_time 1 1) turned=$(touch_time 1 0) stepped=$(touch_time 2 0) again=$(touch_time 2 1)
    [ -n "$again" ] || fail "the touch script's fingers did not all come down"
    awk -v t="$stepped" -v a="$again" 'BEGIN { exit !(a - t > 0.85) }' ||
        fail "the chord came again $stepped -> $again s after the preset tap: too soon to hear the gap"
    read -r held dark gap next < <(awk -v c="$chord" -v d="$turned" -v t="$stepped" -v a="$again" 'BEGIN {
        printf "0.5:%.2f %.2f:%.2f %.2f:%.2f %.2f:%.2f\n",
            d - c - 0.1, t - c - 1.5, t - c - 0.6, t - c + 0.55, a - c - 0.15, a - c + 0.7, a - c + 1.9 }')
    measured=$("$python" "$measure" "$work/played.wav" "$held" "$dark" "$gap" "$next") ||
        fail "cannot measure the recording"
    echo "$measured"
    read -r held_level held_centroid < <(echo "$measured" | awk 'NR == 2 {print $4, $7}')
    read -r dark_level dark_centroid < <(echo "$measured" | awk 'NR == 3 {print $4, $7}')
    read -r gap_level < <(echo "$measured" | awk 'NR == 4 {print $4}')
    read -r next_level next_centroid < <(echo "$measured" | awk 'NR == 5 {print $4, $7}')
    awk -v l="$held_level" 'BEGIN { exit !(l > -40) }' || fail "the chord is too quiet ($held_level dBFS)"
    awk -v a="$held_centroid" -v b="$dark_centroid" 'BEGIN { exit !(b < 0.8 * a) }' ||
        fail "turning the cutoff down did not darken the sound ($held_centroid Hz -> $dark_centroid Hz)"
    awk -v l="$gap_level" 'BEGIN { exit !(l < -70) }' ||
        fail "the old chord goes on after the preset change ($gap_level dBFS)"
    awk -v l="$next_level" 'BEGIN { exit !(l > -60) }' || fail "the next preset is silent ($next_level dBFS)"
    awk -v a="$dark_centroid" -v b="$next_centroid" -v la="$dark_level" -v lb="$next_level" \
        'BEGIN { d = a > b ? a / b : b / a; e = la > lb ? la - lb : lb - la; exit !(d > 1.15 || e > 3) }' ||
        fail "the next preset sounds the same ($dark_centroid Hz, $dark_level dBFS -> $next_centroid Hz, $next_level dBFS)"
    labels=$(grep -c "^ivorthelvs: preset " "$work/app.log" || true)
    [ "$labels" -ge 2 ] || fail "the preset label did not change"
    grep "^ivorthelvs: preset " "$work/app.log"

    close_app
}
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" --inside
fi
