#!/usr/bin/env bash
# The piano roll's edits are what the loop plays: on a virtual display with a private JACK server (dummy
# driver), the host opens a song made from the empty default template and a touch script records A3, C4
# and E4 (notes 57, 60, 64) from the synthesizer's on-screen keyboard. The loop is played once as recorded;
# then the piano roll opens over the synthesizer, A3 is dragged up an octave to A4 and E4 is deleted from
# the edit menu, and the loop is played again; then the delete is undone from the history and the loop
# played a third time. Each pass is recorded from JACK and the strength of each note's fundamental
# compared between passes: A3 gives way to A4, E4 falls silent and comes back, C4 stays.
# Usage: piano_roll_edit_test.sh APP CLOSE_TOOL WORK_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)

app_command=orvane
app_name=Orvane
# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock xvfb-run xdotool jackd jack_wait jack_rec jack_lsp xwd
# shellcheck source=recorded_loop.sh
. "$here/recorded_loop.sh"

# A pass of the loop (4 s at the template's tempo) played from the play button and stopped.
play_pass='tap @@bar-play
wait 9
tap @@bar-play
wait 1'

# record_pass NAME TOUCHES: records a pass of the loop into NAME.wav once the play button's touch that
# starts the pass ending the first TOUCHES touches came down, and prints the strength of A3, C4, E4 and A4.
record_pass() {
    wait_for_touches $(($2 - 1))
    sleep 1.5
    record_outputs 5
    wait "$rec_pid" || true
    rec_pid=""
    mv "$work/played.wav" "$work/$1.wav"
    "$python" "$here/loop_tones.py" "$work/$1.wav" 220 261.63 329.63 440 > "$work/$1.tones" ||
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

# shot NAME: the virtual display as NAME.png, for a reader of a failure.
shot() {
    xwd -root -silent | convert xwd:- "$work/$1.png" 2> /dev/null || true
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
    # The history's rows count the edits from the first on: the row before the delete is the drag.
    undo="tap @@bar-history
wait 1.5
tap @@history-row-0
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
    wait_for_touches $((recorded + 2))
    sleep 1.5
    shot editor
    record_pass edited "$edited"
    record_pass undone "$undone"
    wait_for_touch_script_end

    louder "$(level recorded 220)" "$(level edited 220)" 15 || fail "A3 still sounds after it was dragged up"
    louder "$(level edited 440)" "$(level recorded 440)" 15 || fail "A4 does not sound after the drag"
    louder "$(level recorded 329.63)" "$(level edited 329.63)" 15 || fail "E4 still sounds after its delete"
    louder "$(level undone 329.63)" "$(level edited 329.63)" 15 || fail "E4 did not come back with the undo"
    louder "$(level undone 440)" "$(level recorded 440)" 15 || fail "the undo of the delete undid the drag"
    for pass in edited undone; do
        louder "$(level "$pass" 261.63)" "$(level recorded 261.63)" -6 || fail "C4 faded in the $pass pass"
    done
    close_app
}
# The part inside the virtual display runs as this script again (xvfb-run's shell drops exported functions).
if [ "${4:-}" = "--inside" ]; then
    inner
else
    xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$app" "$close_tool" "$work" --inside
fi
