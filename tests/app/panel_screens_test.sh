#!/usr/bin/env bash
# The instrument's smaller screens, walked as a player would: on a virtual display with a private JACK server
# (dummy driver), a touch script opens the I/O popover, whose "USE IN ORVANE" opens the host-ready popover
# (no other screen offered it), then the preset saver's name entry, where a space typed on the X keyboard
# brings the hint that spaces are left out. Each step's picture is kept; the script tells where the
# host-ready popover's button and the hint stand, which it finds only when they show.
# Usage: panel_screens_test.sh APP CLOSE_TOOL WORK_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
check_image="$here/../tools/window/check_image.py"

# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xdotool xwd jackd jack_wait

inner() {
    set -euo pipefail
    start_jack_session ivs-panel-screens-test 512
    app_pid=""
    trap 'end_session' EXIT
    wait_for_jack

    cat > "$work/touches.txt" << 'SCRIPT'
wait 3
tap @@io
wait 1.2
tap @@offer-orvane
wait 2
locate @@use-in-orvane
tap @@save-preset
wait 4
locate @@name-space-hint
wait 1
SCRIPT
    "$app" --status --touch-script "$work/touches.txt" > "$work/app.log" 2> "$work/app.err" 9>&- &
    app_pid=$!
    wait_for_touch_script
    wait_for_lift 2
    sleep 1
    window_shot host-ready
    wait_for_lift 3
    sleep 1.5
    # The name entry has the keyboard's focus: a space typed there is left out, and the hint says so.
    xdotool type --delay 100 " "
    sleep 1
    window_shot space-hint
    wait_for_touch_script_end
    grep -q "touch script:" "$work/app.err" && fail "the touch script stopped: $(grep 'touch script:' "$work/app.err")"
    [ -n "$(place_on_screen use-in-orvane)" ] || fail "the I/O popover does not lead to the host-ready popover"
    [ -n "$(place_on_screen name-space-hint)" ] || fail "a typed space brought no hint"
    for shot in host-ready space-hint; do
        "$python" "$check_image" "$work/$shot.xwd" 800 600
    done
    close_app
}
# The part inside the virtual display runs as this script again.
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" --inside
fi
