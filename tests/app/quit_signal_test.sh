#!/usr/bin/env bash
# Starts the application on a virtual display with a private JACK server, steps to the next preset with a
# touch script, then stops it with a signal (TERM or INT). Checks: it ends as the close button ends it (status
# 0, the user defaults written, "closed"), and the user defaults name the preset it showed last.
# Usage: quit_signal_test.sh APP SIGNAL WORK_DIR
set -euo pipefail
app=$1 signal=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)

# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb jackd jack_wait

inner() {
    set -euo pipefail
    start_jack_session ivs-signal-test 1024
    app_pid=""
    trap 'end_session' EXIT
    wait_for_jack

    printf 'wait 0.5\ntap @next-preset\n' > "$work/touches.txt"
    "$app" --status --touch-script "$work/touches.txt" > "$work/app.log" 2> "$work/app.err" 9>&- &
    app_pid=$!
    wait_for_touch_script
    wait_for_touch_script_end
    # The label names the first preset, then the next one. On a slow start it may first name the
    # synthesizer's initial program, before the remembered preset lands, and the tapped preset lands some
    # blocks after the tap: the label is read once it has named two presets and kept one for 2 s.
    shown_presets() { grep "^ivorthelvs: preset " "$work/app.log" | sed 's/^ivorthelvs: preset //' || true; }
    shown="" steady=0
    for _ in $(seq 1 300); do
        last=$(shown_presets | tail -1)
        if [ "$(shown_presets | sort -u | wc -l)" -ge 2 ] && [ "$last" = "$shown" ]; then
            steady=$((steady + 1))
            [ "$steady" -ge 20 ] && break
        else
            steady=0
        fi
        shown=$last
        sleep 0.1
    done
    [ "$(shown_presets | sort -u | wc -l)" -ge 2 ] || fail "the preset did not change"
    [ "$steady" -ge 20 ] || fail "the preset label did not settle in 30 s"

    kill -s "$signal" "$app_pid"
    status=0
    for _ in $(seq 1 150); do
        kill -0 "$app_pid" 2> /dev/null || break
        sleep 0.1
    done
    kill -0 "$app_pid" 2> /dev/null && fail "still running 15 s after SIG$signal"
    wait "$app_pid" || status=$?
    app_pid=""
    [ "$status" -eq 0 ] || fail "SIG$signal ended the application with status $status, not as a close does"
    grep -q "^ivorthelvs: user defaults written to " "$work/app.log" || fail "the user defaults were not written"
    grep -q "^ivorthelvs: closed$" "$work/app.log" || fail "the application did not shut down"

    defaults="$work/config/iVorthelVS/UserDefaults.plist"
    [ -f "$defaults" ] || fail "no user defaults at $defaults"
    stored=$(grep -A1 "<key>iVorthelPresetName</key>" "$defaults" | tail -1 | sed 's/.*<string>\(.*\)<\/string>.*/\1/')
    [ "$stored" = "$shown" ] || fail "the user defaults name \"$stored\", the window showed \"$shown\""
    echo "SIG$signal: closed with status 0, user defaults name \"$stored\""
}
# The part inside the virtual display runs as this script again.
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$signal" "$work" --inside
fi
