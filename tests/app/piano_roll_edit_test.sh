#!/usr/bin/env bash
# The piano roll's edits are what the loop plays: on a virtual display with a private JACK server (dummy
# driver), the host opens a song made from the empty default template and a touch script records A3, C4
# and E4 (notes 57, 60, 64) from the synthesizer's on-screen keyboard. The loop is played once as recorded;
# then the piano roll opens over the synthesizer, A3 is dragged up an octave to A4 and E4 is deleted from
# the edit menu, and the loop is played again; then the delete is undone from the history and the loop
# played a third time. Each pass is recorded from JACK and the strength of each note's lowest partial
# compared between passes: A3 gives way to A4, E4 falls silent and comes back, C4 stays. The template's
# sound has a partial an octave below the key, as strong as the key's own: a note's lowest partial is taken
# from the first pass, so A4's lower octave is not mistaken for A3.
# Usage: piano_roll_edit_test.sh APP CLOSE_TOOL WORK_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)

app_command=orvane
app_name=Orvane
# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xdotool jackd jack_wait jack_rec jack_lsp xwd
# shellcheck source=recorded_loop.sh
. "$here/recorded_loop.sh"

# A pass of the loop (4 s at the template's tempo, played over 11 s) from the play button, then stopped.
play_pass='tap @@bar-play
wait 11
tap @@bar-play
wait 1'

# Each note's key and the octave below it: A3, C4, E4, A4.
tones="110 130.81 164.81 220 261.63 329.63 440"

# record_pass NAME TOUCHES: records a pass of the loop into NAME.wav once the play button's touch that
# starts the pass ending the first TOUCHES touches came down, and prints the strength of each of $tones.
record_pass() {
    wait_for_touch $(($2 - 1))
    # Nine seconds hold each note two or three times, whatever the loop's phase: its level moves by at most
    # 3.5 dB between passes.
    sleep 1.5
    record_outputs 9
    wait "$rec_pid" || true
    rec_pid=""
    mv "$work/played.wav" "$work/$1.wav"
    # shellcheck disable=SC2086
    "$python" "$here/loop_tones.py" "$work/$1.wav" $tones > "$work/$1.tones" ||
        fail "cannot measure the $1 pass"
    sed "s/^/$1: /" "$work/$1.tones"
}

# level PASS TONE: the strength in dB of a tone in a pass.
level() {
    awk -v t="$2" '$2 == t {print $4}' "$work/$1.tones"
}

# louder A B BY: whether A exceeds B by more than BY dB.
louder() {
    awk -v a="$1" -v b="$2" -v by="$3" 'BEGIN { exit !(a - b > by) }'
}

# lowest LOWER KEY: a note's lowest partial in the recorded pass: the octave below its key when that sounds
# within 12 dB of the stronger of the two, else the key.
lowest() {
    awk -v lower="$(level recorded "$1")" -v key="$(level recorded "$2")" -v f="$1" -v g="$2" \
        'BEGIN { top = lower > key ? lower : key; print (lower > top - 12 ? f : g) }'
}

# strongest PASS LOWER KEY: the level of the stronger of a note's two partials in the pass.
strongest() {
    awk -v a="$(level "$1" "$2")" -v b="$(level "$1" "$3")" 'BEGIN { print (a > b ? a : b) }'
}

inner() {
    set -euo pipefail
    start_jack_session ivs-piano-roll-edit-test 512
    rec_pid=""
    app_pid=""
    trap 'end_session "$rec_pid"' EXIT
    wait_for_jack
    seed_song

    before="$open_song
$(record_touches 0.6 57 60 64)
$play_pass"
    # The piano roll opens on two octaves from the keyboard's left edge. A long press grabs A3 and takes it
    # to A4's row; two taps select E4 and open the edit menu.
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
wait 1
$play_pass"
    # The history lists the recording, the drag and the delete: going back to the drag's row undoes the
    # delete alone.
    undo="tap @@bar-history
wait 1.5
tap @@history-row-1
wait 1.5
tap @@bar-history
wait 1.5
$play_pass"
    printf '%s\n%s\n%s\n' "$before" "$edits" "$undo" > "$work/touches.txt"
    recorded=$(touch_count "$before")
    edited=$(touch_count "$before
$edits")
    undone=$(touch_count "$before
$edits
$undo")

    start_host "$work/touches.txt"
    wait_for_line '^orvane: "Take" on screen$' "the song"
    record_pass recorded "$recorded"
    wait_for_touch $((recorded + 2))
    sleep 1.5
    window_shot editor || true
    record_pass edited "$edited"
    record_pass undone "$undone"
    wait_for_touch_script_end

    a3=$(lowest 110 220)
    a4=$(awk -v f="$a3" 'BEGIN { print (f == 110 ? 220 : 440) }')
    e4=$(lowest 164.81 329.63)
    echo "lowest partials: A3 $a3, A4 $a4, E4 $e4 Hz"
    louder "$(level recorded "$a3")" "$(level edited "$a3")" 15 || fail "A3 still sounds after it was dragged up"
    # Up an octave, the note's lowest partial is about as strong as it was.
    louder "$(level edited "$a4")" "$(level recorded "$a3")" -10 || fail "A4 does not sound after the drag"
    louder "$(level recorded "$e4")" "$(level edited "$e4")" 15 || fail "E4 still sounds after its delete"
    louder "$(level undone "$e4")" "$(level edited "$e4")" 15 || fail "E4 did not come back with the undo"
    louder "$(level recorded "$a3")" "$(level undone "$a3")" 15 || fail "the undo of the delete undid the drag"
    louder "$(level undone "$a4")" "$(level recorded "$a3")" -10 || fail "A4 fell silent with the undo"
    # C4 is left alone: the stronger of its two partials holds (the other moves with what sounds beside it).
    for pass in edited undone; do
        louder "$(strongest "$pass" 130.81 261.63)" "$(strongest recorded 130.81 261.63)" -6 ||
            fail "C4 faded in the $pass pass"
    done
    close_app
}
# The part inside the virtual display runs as this script again.
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" --inside
fi
