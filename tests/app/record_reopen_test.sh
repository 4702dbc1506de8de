#!/usr/bin/env bash
# A loop recorded in the host outlives the program: on a virtual display with a private JACK server (dummy
# driver), the host opens a song made from the empty default template, and a touch script plays the loop in,
# records A3 (note 57) from the synthesizer's on-screen keyboard and ends the recording, which saves the
# session automatically. The host is closed and started again: it opens the auto-saved session, and play
# alone, with no key touched, sounds A3 at the output (recorded from JACK and measured).
# Usage: record_reopen_test.sh APP CLOSE_TOOL WORK_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
measure="$here/../tools/audio/measure.py"
pitch="$here/../tools/audio/pitch.py"

app_command=orvane
app_name=Orvane
# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock xvfb-run xdotool jackd jack_wait jack_rec jack_lsp

# shellcheck source=recorded_loop.sh
. "$here/recorded_loop.sh"

inner() {
    set -euo pipefail
    start_jack_session ivs-record-reopen-test 512
    rec_pid=""
    app_pid=""
    extra_logs=("$work/first.log" "$work/first.err")
    trap 'end_session "$rec_pid"' EXIT
    wait_for_jack

    seed_song
    { echo "$open_song" && record_touches 1.5 57; } > "$work/record.txt"
    start_host "$work/record.txt"
    wait_for_line '^orvane: "Take" on screen$' "the song"
    wait_for_touch_script_end
    wait_for_auto_save
    "$python" "$here/record_loop_notes.py" "$saved" 57 ||
        fail "the auto-saved loop does not hold the recorded A3"
    close_app

    # Started again: the browser offers the auto-saved session first; opened, it plays the loop.
    cat > "$work/play.txt" << SCRIPT
$open_song
tap @@bar-play
wait 12
tap @@bar-play
wait 1
SCRIPT
    start_host "$work/play.txt"
    wait_for_line "^orvane: \"$(basename "$saved")\" on screen\$" "the auto-saved session"
    # The loop plays from the play button's tap on: 12 s hold several passes of it.
    sleep 8
    record_outputs 9
    wait "$rec_pid" || true
    rec_pid=""
    measured=$("$python" "$measure" "$work/played.wav" 0.05:0.5) || fail "the loop did not sound after the restart"
    echo "$measured"
    level=$(echo "$measured" | awk '/^window 0.05/ {print $4}')
    awk -v l="$level" 'BEGIN { exit !(l > -45) }' || fail "the loop is too quiet after the restart ($level dBFS)"
    "$python" "$pitch" "$work/played.wav" 0.05 0.5 220 > "$work/pitch" || fail "cannot measure the loop's pitch"
    played=$(awk '{print $2}' "$work/pitch")
    echo "the loop sounds at $played Hz"
    awk -v f="$played" 'BEGIN { c = 1200 * log(f / 220) / log(2); exit !(c < 50 && c > -50) }' ||
        fail "the loop sounds at $played Hz, not A3 near 220 Hz"
    wait_for_touch_script_end
    close_app
}
# The part inside the virtual display runs as this script again (xvfb-run's shell drops exported functions).
if [ "${4:-}" = "--inside" ]; then
    inner
else
    xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$app" "$close_tool" "$work" --inside
fi
