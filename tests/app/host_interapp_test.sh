#!/usr/bin/env bash
# Another program of the JACK server through the host's surface: under a virtual display with a private JACK
# server (dummy driver) at RATE frames a second, a tone client (jack_simple_client) runs beside the host; a
# touch script (host_interapp.touch) pulls it from the picker's inter-app devices onto the surface and wires
# its jack to the master output in routing mode. The host's outputs, silent before, carry the tone
# afterwards. The host is quit with the program still running and started again: the song opens whole, told
# of no problem, and the tone is heard again at the program's own pitch (its table of 200 frames makes it a
# two-hundredth of the rate).
# Usage: host_interapp_test.sh APP CLOSE_TOOL WORK_DIR [RATE]
set -euo pipefail
app=$1 close_tool=$2 work=$3 rate=${4:-44100}
here=$(cd "$(dirname "$0")" && pwd)
levels="$here/../tools/audio/levels.py"
pitch="$here/../tools/audio/pitch.py"
touch_script="$here/host_interapp.touch"

app_command=orvane
app_name=Orvane
# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xdotool xwd jackd jack_wait jack_rec jack_lsp jack_simple_client

inner() {
    set -euo pipefail
    start_jack_session ivs-host-interapp-test 512 "$rate"
    rec_pid=""
    app_pid=""
    tone_pid=""
    trap 'end_session "$rec_pid" "$tone_pid"' EXIT
    wait_for_jack

    start_tone_client
    picker_with_server_programs_first
    IVS_RESOURCES_DIR="$work/resources" "$app" --status --touch-script "$touch_script" > "$work/app.log" \
        2> "$work/app.err" 9>&- &
    app_pid=$!
    wait_for_touch_script
    wait_for_first_frame
    start=$("$python" -c 'import time; print(f"{time.monotonic():.3f}")')
    record_outputs 24
    # The picker opened by the third touch.
    wait_for_lift 3
    sleep 1.2
    window_shot picker
    # The script plays for about 20 s.
    for _ in $(seq 1 400); do
        grep -q "^orvane: touch script finished" "$work/app.log" && break
        grep -q "touch script:" "$work/app.err" && fail "the touch script stopped"
        kill -0 "$app_pid" 2> /dev/null || fail "the host ended during its touch script"
        sleep 0.1
    done
    grep -q "^orvane: touch script finished" "$work/app.log" || fail "the touch script did not finish in 40 s"
    wait "$rec_pid" || true
    rec_pid=""

    # The 1st touch opens the song, the 2nd zooms out (nothing of the program placed yet), the 8th leaves
    # routing mode once wired.
    before=$(touch_time 2) wired=$(touch_time 8)
    [ -n "$wired" ] || fail "the touch script did not touch eight times"
    windows=$(awk -v s="$start" -v a="$before" -v b="$wired" \
        'BEGIN { printf "%.2f:%.2f %.2f:%.2f", a - s + 0.2, a - s + 1.4, b - s + 1, b - s + 4 }')
    # shellcheck disable=SC2086
    measured=$("$python" "$levels" "$work/played.wav" $windows) || fail "cannot measure the recording"
    echo "$measured"
    silent=$(echo "$measured" | sed -n 1p | awk '{print $4}')
    heard=$(echo "$measured" | sed -n 2p | awk '{print $4}')
    awk -v l="$silent" 'BEGIN { exit !(l < -70) }' || fail "the program is heard before it is placed ($silent dBFS)"
    awk -v l="$heard" 'BEGIN { exit !(l > -40) }' || fail "the program wired on the surface is not heard ($heard dBFS)"

    # An empty bar above the list's header once pushed it some 60 points under the button.
    read -r _ button_y <<< "$(place_on_screen bar-new-device)"
    read -r _ header_y <<< "$(place_on_screen my-devices)"
    [ -n "$header_y" ] || fail "the picker's MY DEVICES did not show"
    echo "picker: new-device button at y $button_y, MY DEVICES at y $header_y"
    [ $((header_y - button_y)) -lt 40 ] || fail "the picker's header stands $((header_y - button_y)) points under its button"
    "$python" "$here/../tools/window/check_image.py" "$work/picker.xwd" 800 600

    close_app
    grep -q "^orvane: closed" "$work/app.log" || fail "the host did not shut down"

    # Started again, the song the program was wired in opens whole and the program is heard at its pitch.
    mv "$work/app.log" "$work/first.log"
    mv "$work/app.err" "$work/first.err"
    printf 'wait 3\ntap @@song-picture-0\nwait 6\n' > "$work/again.txt"
    IVS_RESOURCES_DIR="$work/resources" "$app" --status --touch-script "$work/again.txt" > "$work/app.log" \
        2> "$work/app.err" 9>&- &
    app_pid=$!
    wait_for_touch_script
    wait_for_touch 1
    sleep 2.5
    record_outputs 3
    wait "$rec_pid" || true
    rec_pid=""
    window_shot reopened
    ! grep -q '^session: ' "$work/app.err" || fail "the song told of problems again: $(grep '^session: ' "$work/app.err")"
    again=$("$python" "$levels" "$work/played.wav" 0.2:2.8 | awk '{print $4}')
    awk -v l="$again" 'BEGIN { exit !(l > -40) }' || fail "the program is not heard in the song opened again ($again dBFS)"
    own=$(awk -v r="$rate" 'BEGIN { printf "%.2f", r / 200 }')
    heard_at=$("$python" "$pitch" "$work/played.wav" 0.2 2.6 "$own" | awk '{print $2}')
    echo "opened again at $rate Hz: $again dBFS, $heard_at Hz (the program plays $own Hz)"
    # A cycle the loaded server loses moves the tone's phase a little; a wrong rate moves it by semitones.
    awk -v a="$own" -v b="$heard_at" 'BEGIN { c = 1200 * log(b / a) / log(2); exit !(c < 10 && c > -10) }' ||
        fail "the program is heard at $heard_at Hz, not at its $own Hz"
    wait_for_touch_script_end 30
    close_app
}
# The part inside the virtual display runs as this script again.
if [ "${5:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" "$rate" --inside
fi
