#!/usr/bin/env bash
# Fix to Grid takes the selection's bracket along: on a virtual display with a private JACK server (dummy
# driver), the host opens a song made from the default template whose loop holds C4 struck between two steps
# of the grid (written into the song's MIDI file). In the piano roll two taps select the note and open the
# edit menu, and Fix to Grid moves it onto the grid. The script tells where the note and the
# bracket stand before and after: the note moved, and the bracket stands around it where it went.
# Usage: piano_roll_fix_test.sh APP CLOSE_TOOL WORK_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
check_image="$here/../tools/window/check_image.py"

app_command=orvane
app_name=Orvane
# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xdotool jackd jack_wait xwd
# shellcheck source=recorded_loop.sh
. "$here/recorded_loop.sh"

inner() {
    set -euo pipefail
    start_jack_session ivs-piano-roll-fix-test 512
    app_pid=""
    trap 'end_session' EXIT
    wait_for_jack
    seed_song

    # C4 from 1.12 s to 1.52 s of the synthesizer's first loop: the file counts milliseconds.
    "$python" - "$sessions/Take" << 'PY'
import glob
import sys

import mido

path = glob.glob(sys.argv[1] + "/VorthelVSController_*.mid")
path = [p for p in path if not p.endswith("_initial.mid")][0]
song = mido.MidiFile(path)
song.tracks[0][:0] = [mido.Message("note_on", note=60, velocity=100, time=1120),
                      mido.Message("note_off", note=60, velocity=0, time=400)]
song.save(path)
PY
    cat > "$work/touches.txt" << EOF
$open_song
tap @@sequencer
wait 2
tap @@note-60
wait 0.8
locate @@note-60
locate @@selection
tap @@note-60
wait 0.8
tap @@menu-fix-to-grid
wait 1.5
locate @@note-60
locate @@selection
EOF
    start_host "$work/touches.txt"
    wait_for_line '^orvane: "Take" on screen$' "the song"
    wait_for_touch_script_end 60
    grep -q "touch script:" "$work/app.err" && fail "the touch script stopped: $(grep 'touch script:' "$work/app.err")"
    window_shot fixed
    read -r note_x0 _ <<< "$(place_on_screen note-60 1)"
    read -r bracket_x0 _ <<< "$(place_on_screen selection 1)"
    read -r note_x note_y <<< "$(place_on_screen note-60 2)"
    read -r bracket_x bracket_y <<< "$(place_on_screen selection 2)"
    [ -n "$bracket_x" ] || fail "the script did not tell where the note and the bracket stand"
    echo "note at $note_x0 then $note_x, bracket at $bracket_x0 then $bracket_x"
    [ "$note_x" -ne "$note_x0" ] || fail "Fix to Grid did not move the note (it was on the grid already)"
    awk -v a="$note_x" -v b="$bracket_x" -v c="$note_y" -v d="$bracket_y" \
        'BEGIN { exit !((a - b) ^ 2 <= 4 && (c - d) ^ 2 <= 4) }' ||
        fail "the bracket stands at $bracket_x $bracket_y, not around the note at $note_x $note_y"
    "$python" "$check_image" "$work/fixed.xwd" 800 600
    close_app
}
# The part inside the virtual display runs as this script again.
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" --inside
fi
