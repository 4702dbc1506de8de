#!/usr/bin/env bash
# The host's surface edited by touch under a virtual display with a private JACK server (dummy driver): a touch
# script (host_editing.touch) zooms out, drags the synthesizer into the trash, pulls a new one out of the
# picker onto the surface, pulls off the cable the drop laid and wires the jack to the master output again in
# routing mode, deletes the machine and undoes that from the history. A note held into the host's MIDI input
# is recorded at the output all along: heard once wired, silent once deleted, heard again once undone.
# Usage: host_editing_test.sh APP CLOSE_TOOL WORK_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
levels="$here/../tools/audio/levels.py"
touch_script="$here/host_editing.touch"

app_command=orvane
app_name=Orvane
# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xdotool jackd jack_wait jack_rec jack_lsp jack_midiseq jack_connect

inner() {
    set -euo pipefail
    start_jack_session ivs-host-editing-test 512
    rec_pid=""
    app_pid=""
    seq_pid=""
    trap 'end_session "$rec_pid" "$seq_pid"' EXIT
    wait_for_jack

    # The shipped catalogue keeps the synthesizer on the table for good; this one lets it go, all else alike.
    resources_with_catalogue << 'EOF'
for category in catalogue:
    for device in category:
        if device.get("kDeviceClassKey") == "VorthelVSController":
            device["kDeviceIsNeverDeleteKey"] = False
EOF
    IVS_RESOURCES_DIR="$work/resources" "$app" --status --touch-script "$touch_script" > "$work/app.log" \
        2> "$work/app.err" 9>&- &
    app_pid=$!
    wait_for_touch_script
    wait_for_first_frame
    # A3 held for 0.9 s of every second, so a synthesizer that comes back hears it within a second.
    play_note_loop 57 44100 39690
    start=$("$python" -c 'import time; print(f"{time.monotonic():.3f}")')
    record_outputs 44
    # The script plays for about 35 s.
    for _ in $(seq 1 600); do
        grep -q "^orvane: touch script finished" "$work/app.log" && break
        grep -q "touch script:" "$work/app.err" && fail "the touch script stopped"
        kill -0 "$app_pid" 2> /dev/null || fail "the host ended during its touch script"
        sleep 0.1
    done
    grep -q "^orvane: touch script finished" "$work/app.log" || fail "the touch script did not finish in 60 s"
    wait "$rec_pid" || true
    rec_pid=""
    kill "$seq_pid" 2> /dev/null && wait "$seq_pid" 2> /dev/null || true
    seq_pid=""

    # The 1st touch opens the song, the 9th leaves routing mode, the 10th drags the machine into the trash, the
    # 12th undoes that.
    wired=$(touch_time 9) deleted=$(touch_time 10) undone=$(touch_time 12)
    [ -n "$undone" ] || fail "the touch script did not touch twelve times"
    windows=$(awk -v s="$start" -v a="$wired" -v b="$deleted" -v c="$undone" \
        'BEGIN { printf "%.2f:%.2f %.2f:%.2f %.2f:%.2f", a - s + 2, a - s + 5, b - s + 2, b - s + 5, c - s + 2, c - s + 5 }')
    # shellcheck disable=SC2086
    measured=$("$python" "$levels" "$work/played.wav" $windows) || fail "cannot measure the recording"
    echo "$measured"
    heard=$(echo "$measured" | sed -n 1p | awk '{print $4}')
    silent=$(echo "$measured" | sed -n 2p | awk '{print $4}')
    again=$(echo "$measured" | sed -n 3p | awk '{print $4}')
    awk -v l="$heard" 'BEGIN { exit !(l > -40) }' || fail "the wired synthesizer is not heard ($heard dBFS)"
    awk -v l="$silent" 'BEGIN { exit !(l < -70) }' || fail "the deleted synthesizer is still heard ($silent dBFS)"
    awk -v l="$again" 'BEGIN { exit !(l > -40) }' || fail "the restored synthesizer is not heard ($again dBFS)"

    close_app
    grep -q "^orvane: closed" "$work/app.log" || fail "the host did not shut down"
}
# The part inside the virtual display runs as this script again.
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" --inside
fi
