#!/usr/bin/env bash
# The history popover walks both ways in one opening: on a virtual display with a private JACK server (dummy
# driver), the host opens a song made from the empty default template and a touch script records A3, C4 and
# E4 (notes 57, 60, 64) from the synthesizer's keyboard; in the piano roll A3 is dragged up to A4 and E4 is
# deleted. With the loop playing, the history opens once (its last row, the delete, lit) and four rows are
# tapped in turn: the drag's row (E4 back), the delete's row again (E4 gone), the recording's row (A3 back,
# E4 back) and the delete's row once more (A4, no E4). The loop is recorded from JACK after each tap and the
# strength of each note's lowest partial compared with the recorded pass.
# Usage: history_steps_test.sh APP CLOSE_TOOL WORK_DIR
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

# measure_pass NAME TOUCH: once the script's TOUCHth finger came down, records nine seconds of the loop (two
# passes of it and more) into NAME.wav and prints the strength of each of $tones.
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
# louder A B BY: whether A exceeds B by more than BY dB.
louder() { awk -v a="$1" -v b="$2" -v by="$3" 'BEGIN { exit !(a - b > by) }'; }
# lowest LOWER KEY: a note's lowest partial in the recorded pass (the template's sound may carry an octave
# below the key as strongly as the key).
lowest() {
    awk -v lower="$(level recorded "$1")" -v key="$(level recorded "$2")" -v f="$1" -v g="$2" \
        'BEGIN { top = lower > key ? lower : key; print (lower > top - 12 ? f : g) }'
}
inner() {
    set -euo pipefail
    start_jack_session ivs-history-steps-test 512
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
wait 1
tap @@note-64
wait 0.8
tap @@note-64
wait 0.8
tap @@menu-delete
wait 1"
    # One opening of the history while the loop plays.
    walk="tap @@bar-play
wait 1
tap @@bar-history
wait 1.5
tap @@history-row-1
wait 11
tap @@history-row-2
wait 11
tap @@history-row-0
wait 11
tap @@history-row-2
wait 11
tap @@bar-history
wait 1
tap @@bar-play
wait 1"
    printf '%s\n%s\n%s\n' "$before" "$edits" "$walk" > "$work/touches.txt"
    recorded=$(($(touch_count "$before") - 1))
    opened=$(($(touch_count "$before
$edits") + 2))

    start_host "$work/touches.txt"
    wait_for_line '^orvane: "Take" on screen$' "the song"
    measure_pass recorded "$recorded"
    measure_pass drag-row $((opened + 1))
    window_shot one-step-back
    measure_pass delete-row $((opened + 2))
    window_shot back-on-the-starting-row
    measure_pass record-row $((opened + 3))
    measure_pass delete-row-again $((opened + 4))
    window_shot all-redone
    wait_for_touch_script_end 60

    a3=$(lowest 110 220)
    a4=$(awk -v f="$a3" 'BEGIN { print (f == 110 ? 220 : 440) }')
    e4=$(lowest 164.81 329.63)
    echo "lowest partials: A3 $a3, A4 $a4, E4 $e4 Hz"
    # expect PASS NOTE sounds|silent: a note heard about as strongly as recorded, or 15 dB below it.
    expect() {
        local was now
        was=$(level recorded "$2")
        [ "$2" = "$a4" ] && was=$(level recorded "$a3")
        now=$(level "$1" "$2")
        if [ "$3" = sounds ]; then
            louder "$now" "$was" -10 || fail "in the $1 pass the note at $2 Hz is silent ($now dB against $was)"
        else
            louder "$was" "$now" 15 || fail "in the $1 pass the note at $2 Hz still sounds ($now dB against $was)"
        fi
    }
    expect drag-row "$e4" sounds
    expect drag-row "$a4" sounds
    # The tap back on the row lit when the popover opened redoes the delete.
    expect delete-row "$e4" silent
    expect delete-row "$a4" sounds
    expect record-row "$a3" sounds
    expect record-row "$e4" sounds
    expect delete-row-again "$a4" sounds
    expect delete-row-again "$e4" silent
    expect delete-row-again "$a3" silent
    close_app
    "$python" "$check_image" "$work/back-on-the-starting-row.xwd" 800 600
}
# The part inside the virtual display runs as this script again.
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" --inside
fi
