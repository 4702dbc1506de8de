#!/usr/bin/env bash
# Cables drawn with the mouse: on a virtual display with a private JACK server (dummy driver), with a tone
# client (jack_simple_client) beside the host, a touch script opens the host's first song, zooms out to the
# surface, pulls the tone client from the picker onto the third screen, enters routing mode and tells where
# the synthesizer's output jack, the tone client's and the master's input jack stand. The X pointer (xdotool)
# then pulls the cable off the master's input, draws it again from the synthesizer's jack, and does both once
# more, then moves the master's cable onto the tone client's jack and back, as a player with a mouse would.
# A note held into the host's MIDI input is recorded after each step, and each source is measured in its
# own band: the synthesizer's A5 and the tone's 220 Hz.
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
require_tools flock Xvfb xdotool xwd jackd jack_wait jack_rec jack_lsp jack_midiseq jack_connect jack_simple_client

master_jack=machine-MasterOutputController-in-0
synth_jack=machine-VorthelVSController-out-0
tone_jack=machine-InterApp:jack_simple_client-out-0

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

# record_step NAME: waits for the change to settle and records two seconds of the outputs as NAME.wav.
record_step() {
    sleep 1.5
    record_outputs 2
    wait "$rec_pid" || true
    rec_pid=""
    mv "$work/played.wav" "$work/$1.wav"
}

# The synthesizer plays A5 (880 Hz and up), the tone client 220.5 Hz (and 661.5 Hz on the right): each is
# measured in a band of its own. The other source's spill there stays below -65 dBFS (the synthesizer's sound
# has a little at 220 Hz).
synth_band=700:20000
tone_band=200:240

# expect NAME SOURCE heard|silent: in the step's recording SOURCE (synth or tone) is heard (above -50 dBFS in
# its band; the synthesizer's held note measures -40 to -33) or silent (below -60 dBFS there).
expect() {
    local band level
    [ "$2" = synth ] && band=$synth_band || band=$tone_band
    level=$("$python" "$levels" --band "$band" "$work/$1.wav" 0.2:1.8 | awk '{print $4}') ||
        fail "cannot measure the $1 recording"
    echo "$1: $2 $level dBFS"
    if [ "$3" = heard ]; then
        awk -v l="$level" 'BEGIN { exit !(l > -50) }' || fail "after $1 the $2 is not heard ($level dBFS)"
    else
        awk -v l="$level" 'BEGIN { exit !(l < -60) }' || fail "after $1 the $2 is still heard ($level dBFS)"
    fi
}

# step NAME SYNTH TONE: records the step and checks both sources.
step() {
    record_step "$1"
    expect "$1" synth "$2"
    expect "$1" tone "$3"
}

inner() {
    set -euo pipefail
    start_jack_session ivs-host-mouse-cables-test 512
    rec_pid=""
    app_pid=""
    seq_pid=""
    tone_pid=""
    trap 'end_session "$rec_pid" "$seq_pid" "$tone_pid"' EXIT
    wait_for_jack
    start_tone_client
    picker_with_server_programs_first

    cat > "$work/touches.txt" << EOF
wait 4
tap @song-picture-0
wait 3
tap @bar-sessions
wait 1.5
tap @@bar-new-device
wait 1.5
down 0 @@device-InterApp:jack_simple_client
wait 1
move 0 @@screen-2+60,0
wait 0.1
move 0 @@screen-2+-75,-55
wait 0.1
up 0 @@screen-2+-75,-55
wait 1.5
tap @@bar-route
wait 1
locate @@$master_jack
locate @@$synth_jack
locate @@$tone_jack
EOF
    IVS_RESOURCES_DIR="$work/resources" "$app" --status --touch-script "$work/touches.txt" > "$work/app.log" 2> "$work/app.err" 9>&- &
    app_pid=$!
    wait_for_touch_script
    wait_for_first_frame
    # A5 held for 0.9 s of every second.
    play_note_loop 81 44100 39690
    wait_for_touch_script_end
    read -r mx my <<< "$(place_on_screen "$master_jack")"
    read -r sx sy <<< "$(place_on_screen "$synth_jack")"
    read -r tx ty <<< "$(place_on_screen "$tone_jack")"
    [ -n "$mx" ] && [ -n "$sx" ] && [ -n "$tx" ] || fail "the script did not tell where the jacks are"

    step wired-by-the-song heard silent
    for round in 1 2; do
        mouse_drag "$mx" "$my" "$mx" "$((my + 160))"
        step "pulled-$round" silent silent
        mouse_drag "$sx" "$sy" "$mx" "$my"
        step "drawn-$round" heard silent
    done
    # The master's end of the cable taken to the tone client's free jack, then back to the synthesizer's.
    mouse_drag "$mx" "$my" "$tx" "$ty"
    step moved-to-the-tone silent heard
    window_shot moved
    mouse_drag "$mx" "$my" "$sx" "$sy"
    step moved-back heard silent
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
