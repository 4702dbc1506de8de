#!/usr/bin/env bash
# Two copies of the application on one data folder, on a virtual display with a private JACK server. Checks:
# while the first runs, a second one says it is already running (on standard error and in an alert), ends
# with status 1 and changes no file of the settings or the data; a screenshot still works (it uses neither);
# once the first is killed (SIGKILL, no chance to clean up), a new one starts and closes cleanly.
# Usage: instance_test.sh APP CLOSE_TOOL WORK_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
check_image="$here/../tools/window/check_image.py"

# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xdotool xwd jackd jack_wait

# Every file of the settings and the data with its contents and time.
snapshot() {
    find "$work/config" "$work/data" -type f -printf '%p %s %T@\n' | sort
    find "$work/config" "$work/data" -type f -exec sha1sum {} + | sort
}

inner() {
    set -euo pipefail
    start_jack_session ivs-instance-test 1024
    app_pid=""
    second_pid=""
    trap 'end_session "$second_pid"' EXIT
    wait_for_jack
    extra_logs=("$work/second.log" "$work/second.err")

    "$app" --status > "$work/app.log" 2> "$work/app.err" 9>&- &
    app_pid=$!
    wait_for_first_frame
    # The first copy stores the preset it lands on after its first frame: the files are taken once that
    # preset is named and they have kept still for a second, so only the second copy can change them.
    wait_for_line "^$app_command: preset " "the first copy's preset"
    before=$(snapshot)
    for _ in $(seq 1 10); do
        sleep 1
        now=$(snapshot)
        [ "$now" = "$before" ] && break
        before=$now
    done

    "$app" --status > "$work/second.log" 2> "$work/second.err" 9>&- &
    second_pid=$!
    alert=""
    for _ in $(seq 1 300); do
        alert=$(xdotool search --onlyvisible --name "is already running$" 2> /dev/null | head -1 || true)
        [ -n "$alert" ] && break
        kill -0 "$second_pid" 2> /dev/null || fail "the second copy ended without an alert"
        sleep 0.1
    done
    [ -n "$alert" ] || fail "no alert from the second copy after 30 s"
    # The alert is grey with white words: a warning sign drawn over them once covered its top corner.
    sleep 1
    xwd -silent -id "$alert" -out "$work/alert.xwd"
    "$python" "$here/../tools/window/colour_share.py" "$work/alert.xwd" strong 0.01 ||
        fail "a coloured picture stands over the alert's words"
    grep -q "already running" "$work/second.err" || fail "the second copy said nothing on standard error"
    request_close "$alert" "$second_pid" || fail "the second copy still runs 15 s after its alert was closed"
    status=0
    wait "$second_pid" || status=$?
    second_pid=""
    [ "$status" -eq 1 ] || fail "the second copy ended with status $status, not 1"
    grep -q "window shown" "$work/second.log" && fail "the second copy opened its window"
    [ "$(snapshot)" = "$before" ] || fail "the second copy changed files: $(diff <(echo "$before") <(snapshot))"
    kill -0 "$app_pid" 2> /dev/null || fail "the first copy ended"

    "$app" --screenshot "$work/shot.png" > /dev/null 2> "$work/shot.err" 9>&- ||
        fail "no screenshot while a copy runs: $(cat "$work/shot.err")"
    "$python" "$check_image" "$work/shot.png" 1024 768

    kill -9 "$app_pid"
    wait "$app_pid" 2> /dev/null || true
    # The X server takes the killed copy's window down on its own time; the close below must find the new one.
    for _ in $(seq 1 150); do
        [ -z "$(xdotool search --name "^iVorthelVS$" 2> /dev/null || true)" ] && break
        sleep 0.1
    done
    [ -z "$(xdotool search --name "^iVorthelVS$" 2> /dev/null || true)" ] || fail "the killed copy's window stays"
    "$app" --status > "$work/app.log" 2> "$work/app.err" 9>&- &
    app_pid=$!
    wait_for_first_frame
    close_app
    grep -q "^ivorthelvs: closed$" "$work/app.log" || fail "the new copy did not shut down"
    echo "second copy refused with status 1, files unchanged; a new copy started after the first was killed"
}
# The part inside the virtual display runs as this script again.
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" --inside
fi
