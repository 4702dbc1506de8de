#!/usr/bin/env bash
# The modular host as a musician starts it: on a virtual display with a private JACK server (dummy driver), it
# shows its window before it opens its starting song, plays through the server, and a MIDI A3 played into its
# JACK input sounds through the synthesizer at the master output, recorded and measured; then a close request
# ends it cleanly.
# Usage: host_test.sh APP CLOSE_TOOL WORK_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
measure="$here/../tools/audio/measure.py"
pitch="$here/../tools/audio/pitch.py"
check_image="$here/../tools/window/check_image.py"

app_command=orvane
app_name=Orvane
# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xwd xdotool jackd jack_wait jack_rec jack_lsp jack_midiseq jack_connect

inner() {
    set -euo pipefail
    start_jack_session ivs-host-test 512
    rec_pid=""
    app_pid=""
    seq_pid=""
    trap 'end_session "$rec_pid" "$seq_pid"' EXIT
    wait_for_jack

    "$app" --status > "$work/app.log" 2> "$work/app.err" 9>&- &
    app_pid=$!
    wait_for_first_frame
    grep -q "^orvane: window shown, output Orvane$" "$work/app.log" ||
        fail "the host did not play through the JACK server"
    # The window shows first; the starting song, the first start's from the template, opens after it.
    wait_for_line "^orvane: starting song \".*\" opened$" "the starting song"
    frame_line=$(grep -n "^orvane: first frame painted" "$work/app.log" | head -1 | cut -d: -f1)
    song_line=$(grep -n "^orvane: starting song " "$work/app.log" | head -1 | cut -d: -f1)
    [ "$frame_line" -lt "$song_line" ] || fail "the first frame waited for the starting song"
    wait_for_line "^orvane: preset " "the synthesizer's first preset"
    grep -q "^orvane: master meter moved" "$work/app.log" && fail "the master meter moved before any note"
    window=$(xdotool search --onlyvisible --name "^Orvane$" 2> /dev/null | head -1 || true)
    [ -n "$window" ] || fail "no window named Orvane"
    xwd -silent -id "$window" -out "$work/window.xwd"

    # A3 (note 57) held for 3.9 s of every 4 into the host's MIDI input, while its outputs are recorded: the
    # first whole note is measured.
    play_note_loop 57 176400 171990
    record_outputs 9
    wait "$rec_pid" || true
    rec_pid=""
    kill "$seq_pid" 2> /dev/null && wait "$seq_pid" 2> /dev/null || true
    seq_pid=""
    grep -q "^orvane: master meter moved" "$work/app.log" || fail "the note did not move the master meter"

    measured=$("$python" "$measure" "$work/played.wav" 0.5:3.0) || fail "the note did not sound at the output"
    echo "$measured"
    level=$(echo "$measured" | awk '/^window 0.5/ {print $4}')
    awk -v l="$level" 'BEGIN { exit !(l > -40) }' || fail "the note is too quiet ($level dBFS)"
    "$python" "$pitch" "$work/played.wav" 0.5 3.0 220 > "$work/pitch" || fail "cannot measure the note's pitch"
    played=$(awk '{print $2}' "$work/pitch")
    echo "A3 sounds at $played Hz"
    awk -v f="$played" 'BEGIN { c = 1200 * log(f / 220) / log(2); exit !(c < 50 && c > -50) }' ||
        fail "A3 sounds at $played Hz, not near 220 Hz"

    close_app
    grep -q "^orvane: closed" "$work/app.log" || fail "the host did not shut down"
    python3 "$check_image" "$work/window.xwd" 800 600
}
# The part inside the virtual display runs as this script again.
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" --inside
fi
