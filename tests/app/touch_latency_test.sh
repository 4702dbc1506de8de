#!/usr/bin/env bash
# A touch on the on-screen keyboard sounds within one block: the application plays a short bass (chosen in
# the work folder's user defaults, so the note starts at once and has died away before the next touch) on a
# private JACK server (dummy driver) under a virtual display; a touch script strikes middle C eight times, and
# the program's touch lines ("touch down F at T us monotonic") are laid against a recording made on JACK's
# clock. Prints each touch's frames to the first sample, the mean and the worst; fails when a touch is not
# heard or the worst is beyond one block plus the JACK period plus a small margin.
# Usage: touch_latency_test.sh APP CLOSE_TOOL WORK_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
latency="$here/../tools/audio/touch_latency.py"
period=512
# The engine's block, the server's period, and room for a touch that lands as a cycle begins.
bound=$((period + period + 128))

# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xdotool jackd jack_wait jack_lsp

inner() {
    set -euo pipefail
    start_jack_session ivs-touch-latency-test "$period"
    rec_pid=""
    app_pid=""
    trap 'end_session "$rec_pid"' EXIT
    wait_for_jack
    "$python" -c "import jack" 2> /dev/null || { echo "python3-jack-client missing: run scripts/setup" >&2; exit 1; }

    # The first bank's first sub-bank's first preset: a mono bass with a quick attack and a short release.
    mkdir -p "$work/config/$app_name"
    "$python" - "$work/config/$app_name/UserDefaults.plist" << 'PY'
import plistlib, sys
with open(sys.argv[1], "wb") as f:
    plistlib.dump({"iVorthelBankIndex": 0, "iVorthelSubbankIndex": 0, "iVorthelPresetIndex": 0}, f)
PY

    # The waits between strikes differ a little, so the touches land at different points of a cycle.
    {
        echo "wait 4"
        for i in 1 2 3 4 5 6 7 8; do
            echo "down 1 @key-60"
            echo "wait 0.25"
            echo "up 1 @key-60"
            echo "wait 0.$((70 + i * 3))"
        done
        echo "wait 0.5"
    } > "$work/touches.txt"

    "$app" --status --touch-script "$work/touches.txt" > "$work/app.log" 2> "$work/app.err" 9>&- &
    app_pid=$!
    wait_for_touch_script
    ports=$(jack_lsp | grep "^$app_name:" | grep -iv 'midi\|in' | head -2 | tr '\n' ' ')
    [ -n "$ports" ] || fail "the application has no JACK outputs"
    # shellcheck disable=SC2086
    "$python" "$latency" record 16 "$work/played.npz" $ports > "$work/rec.log" 2>&1 9>&- &
    rec_pid=$!

    wait_for_touch_script_end
    wait "$rec_pid" || { cat "$work/rec.log" >&2; fail "the recorder failed"; }
    rec_pid=""
    [ "$(grep -c "touch down" "$work/app.log")" -eq 8 ] || fail "the program did not report eight touches"
    "$python" "$latency" analyse "$work/played.npz" "$work/app.log" "$bound" ||
        fail "a touch did not sound within $bound frames"

    close_app
}
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" --inside
fi
