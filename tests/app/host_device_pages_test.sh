#!/usr/bin/env bash
# The device picker's pages lead somewhere: under a virtual display with a private JACK server (dummy driver),
# a touch script (host_device_pages.touch) opens the pages of iVorthelVS, the master output and the transport
# from the picker and taps GUIDE on each: each time a guide page comes up over the picker (its Done button is
# found, and the window changes). Then the row of a partner's program this system does not have (TeskV) is
# held and pulled onto the surface: the host says why it cannot come, once, in a notice its OK closes, and no
# drag starts. Screenshots of each step are left in the work folder.
# Usage: host_device_pages_test.sh APP CLOSE_TOOL WORK_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
touch_script="$here/host_device_pages.touch"
region="$here/picture_region.py"

app_command=orvane
app_name=Orvane
# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xdotool xwd jackd jack_wait jack_lsp

# changed FIRST SECOND: the fraction of the window's pixels that differ between the two shots.
changed() { "$python" "$region" differ "$work/$1.xwd" "$work/$2.xwd" 0 0 4000 4000; }

inner() {
    set -euo pipefail
    start_jack_session ivs-host-device-pages-test 512
    app_pid=""
    trap 'end_session' EXIT
    wait_for_jack

    # The picker's rows in view without scrolling: the synthesizer, the master output, the transport and the
    # partners' programs.
    resources_with_catalogue << 'PY'
UTILITIES = 8
catalogue[UTILITIES] = [d for d in catalogue[UTILITIES] if d['kDeviceClassKey'] == 'TransportViewController']
PY
    IVS_RESOURCES_DIR="$work/resources" "$app" --status --touch-script "$touch_script" > "$work/app.log" \
        2> "$work/app.err" 9>&- &
    app_pid=$!
    wait_for_touch_script
    wait_for_first_frame
    # Each device: its page after its row's tap, its guide after GUIDE (the picker is closed and opened again
    # between them).
    for device in 1 2 3; do
        wait_for_lift $((5 * device - 1))
        sleep 1.2
        window_shot "page-$device"
        wait_for_lift $((5 * device))
        sleep 1.2
        window_shot "guide-$device"
    done
    wait_for_lift 19
    sleep 1
    window_shot refused
    wait_for_touch_script_end 60
    wait_for_lines "^orvane: place about-done at" 3 "a guide page over each device page"
    for device in 1 2 3; do
        difference=$(changed "page-$device" "guide-$device")
        echo "guide $device: $difference of the window changed"
        awk -v d="$difference" 'BEGIN { exit !(d > 0.05) }' || fail "GUIDE on device page $device changed $difference of the window"
    done

    grep -q "^orvane: refused TeskVController$" "$work/app.log" || fail "pulling TeskV out of its row said nothing"
    [ "$(grep -c "^orvane: refused" "$work/app.log")" -eq 1 ] || fail "one pull of TeskV was refused more than once"
    [ -n "$(place_on_screen alert-ok)" ] || fail "no notice came up for TeskV"
    [ -n "$(place_on_screen my-devices)" ] || fail "the picker did not open again once the notice was closed"
    close_app
}
# The part inside the virtual display runs as this script again.
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" --inside
fi
