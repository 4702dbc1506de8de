#!/usr/bin/env bash
# MIDI learn in the host, begun zoomed out and begun zoomed in: on a virtual display with a private JACK
# server (dummy driver), a touch script opens the host's first song, zooms out, starts learn mode from the
# bar's settings, taps the synthesizer (which zooms in), taps the filter cutoff and, while it is chosen, a
# MIDI source (a JACK client playing a hardware knob) moves controller 21; after Done the same controller
# turns the cutoff up and down. Then the X pointer (xdotool) does it again from the synthesizer's screen:
# learn mode from the settings, the cutoff clicked, its binding cleared and learned again from controller 21,
# Done, and the controller turns the cutoff once more. The banner's lines and the window are looked at.
# Usage: host_learn_zoom_test.sh APP CLOSE_TOOL WORK_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
sender="$here/../tools/midi/send_controllers.py"
check_image="$here/../tools/window/check_image.py"
region="$here/picture_region.py"

app_command=orvane
app_name=Orvane
# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xdotool xwd jackd jack_wait jack_lsp jack_midiseq jack_connect
"$python" -c "import jack" 2> /dev/null || { echo "python3-jack-client missing: run scripts/setup" >&2; exit 1; }

# knob VALUE: the hardware knob's controller 21 at VALUE on channel 1, now.
knob() {
    "$python" "$sender" Orvane:midi_in "$(date +%s.%N)" "0.1:1:21:$1" >> "$work/knob.log" 2>&1 9>&- ||
        fail "the knob could not play into the host"
}

# turned NAME: the knob up, then down; the cutoff knob's picture (around where the script found it) must
# follow. The song's preset sounds alike at every cutoff, so the knob is read from the window; the unit tests
# hear the engine follow.
turned() {
    local x y changed
    knob 127
    sleep 1
    window_shot "$1-up"
    knob 0
    sleep 1
    window_shot "$1-down"
    read -r x y <<< "$(place_on_screen control-1-22 1)"
    x=$((x - window_x)) y=$((y - window_y))
    changed=$("$python" "$region" differ "$work/$1-up.xwd" "$work/$1-down.xwd" $((x - 24)) $((y - 24)) $((x + 24)) $((y + 24))) ||
        fail "cannot compare the cutoff's pictures ($1)"
    echo "$1: $changed of the cutoff's picture changed"
    awk -v c="$changed" 'BEGIN { exit !(c > 0.05) }' || fail "controller 21 learned $1 does not turn the cutoff"
}

# click NAME: the left button pressed and let go where the script's last "locate @@NAME" found it.
click() {
    local x y
    wait_for_line "^$app_command: place $1 " "the place of $1"
    read -r x y <<< "$(place_on_screen "$1")"
    xdotool mousemove "$x" "$y"
    sleep 0.2
    xdotool click 1
}

inner() {
    set -euo pipefail
    start_jack_session ivs-host-learn-zoom-test 512
    rec_pid=""
    app_pid=""
    seq_pid=""
    trap 'end_session "$rec_pid" "$seq_pid"' EXIT
    wait_for_jack

    # Touches: 1 the song, 2 zoom out, 3 settings, 4 MIDI Learn, 5 the synthesizer, 6 the cutoff (the knob
    # moves meanwhile), 7 Done. Then the script only tells where the pointer's clicks go, a few seconds apart.
    cat > "$work/touches.txt" << 'SCRIPT'
wait 4
tap @song-picture-0
wait 3
tap @@bar-sessions
wait 1.5
tap @@bar-settings
wait 1
tap @@settings-midi-learn
wait 1.5
tap @@machine-VorthelVSController
wait 1.5
tap @@control-1-22
locate @@control-1-22
wait 3
tap @@midi-learn-done
wait 12
locate @@bar-settings
wait 1.5
locate @@settings-midi-learn
wait 1.5
locate @@control-1-22
wait 1.5
locate @@midi-learn-clear
wait 3
locate @@midi-learn-done
wait 1
SCRIPT
    "$app" --status --touch-script "$work/touches.txt" > "$work/app.log" 2> "$work/app.err" 9>&- &
    app_pid=$!
    extra_logs=("$work/knob.log")
    wait_for_touch_script
    wait_for_first_frame
    window=$(xdotool search --onlyvisible --name "^$app_name\$" | head -1)
    eval "$(xdotool getwindowgeometry --shell "$window" | grep '^[XY]=')"
    window_x=$X window_y=$Y
    # A keyboard wired to the host's MIDI input, so that learn mode has a source: A3 held for 3.9 s of every 4.
    play_note_loop 57 176400 171990

    # Begun zoomed out: once the synthesizer is zoomed into, the banner asks for a control.
    wait_for_touch 6
    sleep 0.5
    window_shot chosen-after-zooming-in
    knob 100
    wait_for_lines "^$app_command: learned " 1 "the binding learned after zooming in" 5
    grep -q "^$app_command: learned JACK MIDI: Control #21$" "$work/app.log" ||
        fail "the banner did not name controller 21: $(grep "^$app_command: learned" "$work/app.log")"
    wait_for_touch 7
    sleep 1
    turned begun-zoomed-out

    # Begun on the synthesizer's screen, with the pointer.
    click bar-settings
    click settings-midi-learn
    wait_for_lines "^$app_command: place control-1-22 " 2 "the cutoff's place in learn mode"
    click control-1-22
    sleep 0.5
    window_shot chosen-zoomed-in
    click midi-learn-clear
    sleep 0.3
    knob 100
    wait_for_lines "^$app_command: learned " 2 "the binding learned zoomed in" 5
    click midi-learn-done
    sleep 1
    turned begun-zoomed-in
    window_shot done
    "$python" "$check_image" "$work/done.xwd" 800 600 || fail "the synthesizer's picture is blank"

    wait_for_touch_script_end
    close_app
    grep -q "^orvane: closed" "$work/app.log" || fail "the host did not shut down"
}
# The part inside the virtual display runs as this script again.
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" --inside
fi
