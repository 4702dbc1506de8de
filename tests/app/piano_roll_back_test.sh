#!/usr/bin/env bash
# The instrument alone comes back from its piano roll: on a virtual display with a private JACK server (dummy
# driver), a touch script opens the piano roll from the panel's PIANO ROLL button and leaves it four ways: the
# editor's DONE button, the VECTOR page button, Escape on the X keyboard and the MAIN page button. After each,
# a key of the on-screen keyboard is held and must sound: the keyboard is back under the finger. Screenshots
# of the open editor and of the panel after each way back are left in the work folder.
# Usage: piano_roll_back_test.sh APP CLOSE_TOOL WORK_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
levels="$here/../tools/audio/levels.py"

# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xdotool jackd jack_wait jack_rec jack_lsp xwd convert

# held_key_sounds NTH WAY: once finger 1 came down for the NTH time, records a second of the outputs and
# fails unless the held key sounds, saying which way back left the keyboard out of reach.
held_key_sounds() {
    wait_for_touch "$1" 1
    window_shot "back-$2" || true
    record_outputs 1
    wait "$rec_pid" || true
    rec_pid=""
    level=$("$python" "$levels" "$work/played.wav" 0.1:0.9 | awk '{print $4}')
    echo "after $2: the held key sounds at $level dBFS"
    awk -v l="$level" 'BEGIN { exit !(l > -50) }' || fail "after $2 the held key is silent: the keyboard is not back"
}

# open_editor NTH: once the NTH tap of finger 0 has come, waits for the piano roll to zoom in and, the first
# time, keeps a picture of it.
open_editor() {
    wait_for_touch "$1" 0
    sleep 1.2
    [ "$1" -ne 1 ] || window_shot editor || true
}

inner() {
    set -euo pipefail
    start_jack_session ivs-piano-roll-back-test 512
    rec_pid=""
    app_pid=""
    trap 'end_session "$rec_pid"' EXIT
    wait_for_jack

    # Finger 0 opens and closes; finger 1 holds a key after each way back. The third way back is the
    # Escape this test types while the script waits.
    cat > "$work/touches.txt" << 'SCRIPT'
wait 4
tap @@sequencer
wait 2
tap @@sequencer-done
wait 1
down 1 @@key-60
wait 2
up 1 @@key-60
wait 0.5
tap @@sequencer
wait 2
tap @@page-vector
wait 1
down 1 @@key-64
wait 2
up 1 @@key-64
wait 0.5
tap @@sequencer
wait 5
down 1 @@key-67
wait 2
up 1 @@key-67
wait 0.5
tap @@sequencer
wait 2
tap @@page-main
wait 1
down 1 @@key-62
wait 2
up 1 @@key-62
wait 1
SCRIPT

    "$app" --status --touch-script "$work/touches.txt" > "$work/app.log" 2> "$work/app.err" 9>&- &
    app_pid=$!
    wait_for_touch_script
    open_editor 1
    held_key_sounds 1 "done"
    held_key_sounds 2 vector
    # The third opening (finger 0's fifth touch), then Escape typed into the window.
    open_editor 5
    window=$(xdotool search --onlyvisible --name "^$app_name\$" 2> /dev/null | head -1 || true)
    [ -n "$window" ] || fail "no window named $app_name"
    xdotool windowfocus --sync "$window" 2> /dev/null || true
    xdotool key --window "$window" Escape
    xdotool key Escape
    held_key_sounds 3 escape
    held_key_sounds 4 main
    wait_for_touch_script_end
    close_app
}
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" --inside
fi
