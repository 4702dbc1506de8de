#!/usr/bin/env bash
# Revert with the piano roll open: on a virtual display with a private JACK server (dummy driver), the host
# opens a song made from the empty default template and a touch script records A3, C4 and E4 (notes 57, 60,
# 64) from the synthesizer's keyboard; the loop is played once. The piano roll opens over the synthesizer and
# A3 is dragged up to A4. With the loop playing, the history's Revert undoes everything: the loop falls
# silent, and the open roll must show it empty, under the roll's own bar. The script's last touch reaches for
# the dragged note in the roll, which must no longer be there; the window is looked at before it.
# Usage: piano_roll_revert_test.sh APP CLOSE_TOOL WORK_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
check_image="$here/../tools/window/check_image.py"

app_command=orvane
app_name=Orvane
# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xdotool jackd jack_wait jack_rec jack_lsp xwd
# shellcheck source=recorded_loop.sh
. "$here/recorded_loop.sh"

# Each note's key and the octave below it: A3, C4, E4, A4.
tones="110 130.81 164.81 220 261.63 329.63 440"

# measure_pass NAME TOUCH: once the script's TOUCHth finger came down, records nine seconds of the loop into
# NAME.wav and prints the strength of each of $tones.
measure_pass() {
    wait_for_touch "$2"
    sleep 1.5
    record_outputs 9
    wait "$rec_pid" || true
    rec_pid=""
    mv "$work/played.wav" "$work/$1.wav"
    # shellcheck disable=SC2086
    "$python" "$here/loop_tones.py" "$work/$1.wav" $tones > "$work/$1.tones" || fail "cannot measure the $1 pass"
    sed "s/^/$1: /" "$work/$1.tones"
}
level() { awk -v t="$2" '$2 == t {print $4}' "$work/$1.tones"; }
louder() { awk -v a="$1" -v b="$2" -v by="$3" 'BEGIN { exit !(a - b > by) }'; }

inner() {
    set -euo pipefail
    start_jack_session ivs-piano-roll-revert-test 512
    rec_pid=""
    app_pid=""
    trap 'end_session "$rec_pid"' EXIT
    wait_for_jack
    seed_song

    before="$open_song
$(record_touches 0.6 57 60 64)
tap @@bar-play
wait 11
tap @@bar-play
wait 1"
    edits="tap @@sequencer
wait 2
down 1 @@note-57
wait 0.5
move 1 @@note-57-row-69
wait 0.3
up 1 @@note-69
wait 1"
    revert="tap @@bar-play
wait 1
tap @@bar-history
wait 1.5
tap @@history-revert
wait 11
tap @@bar-history
wait 1.5
tap @@bar-play
wait 3
tap @@note-69
wait 1"
    printf '%s\n%s\n%s\n' "$before" "$edits" "$revert" > "$work/touches.txt"
    recorded=$(($(touch_count "$before") - 1))
    reverted=$(($(touch_count "$before
$edits") + 3))
    stopped=$((reverted + 2))

    start_host "$work/touches.txt"
    wait_for_line '^orvane: "Take" on screen$' "the song"
    measure_pass recorded "$recorded"
    wait_for_touch $((recorded + 4))
    sleep 1.5
    window_shot edited
    measure_pass reverted "$reverted"
    wait_for_touch "$stopped"
    sleep 2
    window_shot reverted
    # The script's last touch looks for A4 in the roll: after the revert there is none, so the script stops.
    for _ in $(seq 1 100); do
        grep -q "touch script: no such place: @@note-69" "$work/app.err" && break
        grep -q "^orvane: touch script finished" "$work/app.log" && break
        sleep 0.1
    done
    grep -q "touch script: no such place: @@note-69" "$work/app.err" ||
        fail "after Revert the open roll still shows the dragged note A4"

    # Each recorded note by the stronger of its two partials in the recorded pass.
    for pair in 110:220 130.81:261.63 164.81:329.63; do
        tone=$(awk -v a="$(level recorded "${pair%:*}")" -v b="$(level recorded "${pair#*:}")" \
            -v f="${pair%:*}" -v g="${pair#*:}" 'BEGIN { print (a > b ? f : g) }')
        louder "$(level recorded "$tone")" "$(level reverted "$tone")" 15 ||
            fail "after Revert the loop still sounds at $tone Hz"
    done
    close_app
    "$python" "$check_image" "$work/reverted.xwd" 800 600
}
# The part inside the virtual display runs as this script again.
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" --inside
fi
