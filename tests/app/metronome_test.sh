#!/usr/bin/env bash
# Starts the application with its metronome on, on a virtual display with a private JACK server (dummy
# driver), and records a few seconds of its output. Checks: it found both click files, and the recording
# clicks every half second (120 BPM), the bar's click loud every fourth, the beats' soft in between.
# Usage: metronome_test.sh APP CLOSE_TOOL WORK_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
clicks="$here/../tools/audio/clicks.py"

# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xdotool jackd jack_wait jack_rec jack_lsp

inner() {
    set -euo pipefail
    start_jack_session ivs-metronome-test 512
    rec_pid=""
    app_pid=""
    trap 'end_session "$rec_pid"' EXIT
    wait_for_jack

    "$app" --status --metronome > "$work/app.log" 2> "$work/app.err" 9>&- &
    app_pid=$!
    wait_for_line "^ivorthelvs: metronome playing" "its metronome"
    grep -q "^ivorthelvs: metronome playing at 120 BPM, 2 click sounds" "$work/app.log" ||
        fail "the metronome did not start with both click files"

    # Beats half a second apart; the bar's click peaks near 0.5, a beat's near 0.2.
    record_clicks 4 0.5 4 0.1 0.35 7 || fail "the recording does not click the beat"

    close_app
}
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" --inside
fi
