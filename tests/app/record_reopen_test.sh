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

app_command=orvane
app_name=Orvane
# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xdotool jackd jack_wait jack_rec jack_lsp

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
    hear_saved_take "the loop"
    close_app
}
# The part inside the virtual display runs as this script again.
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" --inside
fi
