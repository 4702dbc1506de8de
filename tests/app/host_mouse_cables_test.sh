#!/usr/bin/env bash
# Cables drawn with the mouse: on a virtual display with a private JACK server (dummy driver), a touch script
# opens the host's first song, zooms out to the surface, enters routing mode and tells where the
# synthesizer's output jack and the master's input jack stand. The X pointer (xdotool) then pulls the cable
# off the master's input, draws it again from the synthesizer's jack, and does both once more, as a player
# with a mouse would. A note held into the host's MIDI input is recorded after each step: silent once the
# cable is pulled, heard once it is drawn.
# Usage: host_mouse_cables_test.sh APP CLOSE_TOOL WORK_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
levels="$here/../tools/audio/levels.py"
check_image="$here/../tools/window/check_image.py"

app_command=orvane
app_name=Orvane
# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xdotool xwd jackd jack_wait jack_rec jack_lsp jack_midiseq jack_connect

master_jack=machine-MasterOutputController-in-0
synth_jack=machine-VorthelVSController-out-0

# mouse_drag X1 Y1 X2 Y2: the left button pressed at the first point, moved to the second in small steps and
# let go there.
mouse_drag() {
    xdotool mousemove "$1" "$2"
    sleep 0.3
    xdotool mousedown 1
    sleep 0.2
    for step in 1 2 3 4 5 6 7 8 9 10 11 12; do
        xdotool mousemove "$(($1 + ($3 - $1) * step / 12))" "$(($2 + ($4 - $2) * step / 12))"
        sleep 0.05
    done
    sleep 0.2
    xdotool mouseup 1
}

# level_after NAME: waits for the change to settle, records two seconds of the outputs as NAME.wav and
# prints their level in dBFS.
level_after() {
    sleep 1.5
    record_outputs 2
    wait "$rec_pid" || true
    rec_pid=""
    mv "$work/played.wav" "$work/$1.wav"
    "$python" "$levels" "$work/$1.wav" 0.2:1.8 | awk '{print $4}'
}

# expect NAME heard|silent: the step's recording is heard (above -40 dBFS) or silent (below -70 dBFS).
expect() {
    local level
    level=$(level_after "$1") || fail "cannot measure the $1 recording"
    echo "$1: $level dBFS"
    if [ "$2" = heard ]; then
        awk -v l="$level" 'BEGIN { exit !(l > -40) }' || fail "after $1 the synthesizer is not heard ($level dBFS)"
    else
        awk -v l="$level" 'BEGIN { exit !(l < -70) }' || fail "after $1 the synthesizer is still heard ($level dBFS)"
    fi
}

inner() {
    set -euo pipefail
    start_jack_session ivs-host-mouse-cables-test 512
    rec_pid=""
    app_pid=""
    seq_pid=""
    trap 'end_session "$rec_pid" "$seq_pid"' EXIT
    wait_for_jack

    cat > "$work/touches.txt" << EOF
wait 4
tap @song-picture-0
wait 3
tap @bar-sessions
wait 1.5
tap @@bar-route
wait 1
locate @@$master_jack
locate @@$synth_jack
EOF
    "$app" --status --touch-script "$work/touches.txt" > "$work/app.log" 2> "$work/app.err" 9>&- &
    app_pid=$!
    wait_for_touch_script
    wait_for_first_frame
    # A3 held for 0.9 s of every second.
    play_note_loop 57 44100 39690
    wait_for_touch_script_end
    read -r mx my <<< "$(place_on_screen "$master_jack")"
    read -r sx sy <<< "$(place_on_screen "$synth_jack")"
    [ -n "$mx" ] && [ -n "$sx" ] || fail "the script did not tell where the jacks are"

    expect wired-by-the-song heard
    for round in 1 2; do
        mouse_drag "$mx" "$my" "$mx" "$((my + 160))"
        expect "pulled-$round" silent
        mouse_drag "$sx" "$sy" "$mx" "$my"
        expect "drawn-$round" heard
    done
    window_shot drawn
    "$python" "$check_image" "$work/drawn.xwd" 800 600 || fail "the surface's picture is blank"

    close_app
    grep -q "^orvane: closed" "$work/app.log" || fail "the host did not shut down"
}
# The part inside the virtual display runs as this script again.
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" --inside
fi
