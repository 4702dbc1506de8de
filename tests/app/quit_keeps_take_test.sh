#!/usr/bin/env bash
# A take under way outlives the program however it is ended: on a virtual display with a private JACK server
# (dummy driver), the host opens a song made from the empty default template and a touch script records A3
# (note 57) from the synthesizer's on-screen keyboard, leaving the recording on. The host is ended (its window
# closed, or a signal): it keeps the take in an auto-saved session. Started again, the song browser offers that
# session first; opened, play alone sounds A3 at the output (recorded from JACK and measured). Ending that run,
# with nothing changed since the song opened, saves nothing more.
# Usage: quit_keeps_take_test.sh APP CLOSE_TOOL HOW WORK_DIR (HOW: close, TERM or HUP)
set -euo pipefail
app=$1 close_tool=$2 how=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)

app_command=orvane
app_name=Orvane
# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xdotool jackd jack_wait jack_rec jack_lsp

# shellcheck source=recorded_loop.sh
. "$here/recorded_loop.sh"

# end_app: ends the host as HOW says and checks it ended cleanly, as a close does.
end_app() {
    if [ "$how" = close ]; then
        close_app
        return
    fi
    local status=0
    kill -s "$how" "$app_pid"
    for _ in $(seq 1 150); do
        kill -0 "$app_pid" 2> /dev/null || break
        sleep 0.1
    done
    kill -0 "$app_pid" 2> /dev/null && fail "still running 15 s after SIG$how"
    wait "$app_pid" || status=$?
    app_pid=""
    [ "$status" -eq 0 ] || fail "SIG$how ended the host with status $status"
}

auto_saves() {
    find "$sessions" -maxdepth 1 -name 'Auto Save *' | wc -l
}

inner() {
    set -euo pipefail
    start_jack_session "ivs-quit-take-$how" 512
    rec_pid=""
    app_pid=""
    extra_logs=("$work/first.log" "$work/first.err")
    trap 'end_session "$rec_pid"' EXIT
    wait_for_jack

    seed_song
    # The take is played and the program ended before the record button is tapped again.
    { echo "$open_song" && record_touches 1.5 57 | sed '/^wait 0.2$/,$d' && echo "wait 1"; } > "$work/record.txt"
    grep -c "bar-record" "$work/record.txt" | grep -qx 1 || fail "the touches end the recording"
    start_host "$work/record.txt"
    wait_for_line '^orvane: "Take" on screen$' "the song"
    wait_for_touch_script_end
    [ "$(auto_saves)" -eq 0 ] || fail "the recording under way was saved before the end"
    end_app
    grep -q '^orvane: unsaved work kept in "Auto Save ' "$work/app.log" || fail "the end did not keep the take"
    [ "$(auto_saves)" -eq 1 ] || fail "$(auto_saves) auto-saved sessions after the end, not one"
    wait_for_auto_save
    "$python" "$here/record_loop_notes.py" "$saved" 57 || fail "the kept loop does not hold the recorded A3"

    # Started again: the browser offers the kept session first; opened, it plays the take.
    hear_saved_take "the take"
    end_app
    grep -q '^orvane: unsaved work' "$work/app.log" && fail "a song played but not changed was saved at the end"
    [ "$(auto_saves)" -eq 1 ] || fail "$(auto_saves) auto-saved sessions after the second end, not one"
    echo "ended by $how: the take was kept and heard after the restart"
}
# The part inside the virtual display runs as this script again.
if [ "${5:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$how" "$work" --inside
fi
