#!/usr/bin/env bash
# A program started on a small screen: on an 800x600 virtual display (no JACK server: it plays into the null
# device), its window's whole frame, title bar included, stands inside the display, with the panel scaled to
# the window's shape as a resize scales it; a close request still ends it cleanly. The display's picture is
# kept as screen.png.
# Usage: small_display_test.sh APP CLOSE_TOOL WORK_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
check_image="$here/../tools/window/check_image.py"

app_command=$(basename "$app")
[ "$app_command" = orvane ] && app_name=Orvane
# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools Xvfb xdotool xwd xdpyinfo

inner() {
    set -euo pipefail
    rm -rf "$work" && mkdir -p "$work/config" "$work/data" "$work/cache" "$work/documents"
    export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
    export XDG_DOCUMENTS_DIR="$work/documents"
    # No server to find or start: the null device, and no JACK test's lock to wait for.
    export JACK_DEFAULT_SERVER="ivs-small-display-none-$$" JACK_NO_START_SERVER=1
    app_pid=""
    trap 'end_session' EXIT
    read -r screen_width screen_height <<< "$(xdpyinfo | sed -n 's/^ *dimensions: *\([0-9]*\)x\([0-9]*\) pixels.*/\1 \2/p')"
    if [ "$screen_width" != 800 ] || [ "$screen_height" != 600 ]; then
        fail "the display is ${screen_width}x$screen_height"
    fi

    "$app" --status > "$work/app.log" 2> "$work/app.err" &
    app_pid=$!
    wait_for_first_frame
    window=$(xdotool search --onlyvisible --name "^$app_name\$" | head -1)
    [ -n "$window" ] || fail "no window"
    sleep 1 # let it paint
    eval "$(xdotool getwindowgeometry --shell "$window")"
    echo "$app_name: frame ${WIDTH}x$HEIGHT at ($X,$Y) on an ${screen_width}x$screen_height display"
    if [ "$X" -lt 0 ] || [ "$Y" -lt 0 ] || [ $((X + WIDTH)) -gt "$screen_width" ] ||
        [ $((Y + HEIGHT)) -gt "$screen_height" ]; then
        fail "the window's frame is not inside the display"
    fi
    # The panel fills the window's width as a resize to that size scales it: no black bars at the sides.
    [ "$WIDTH" -ge 700 ] || fail "the window is only $WIDTH wide"
    xwd -silent -root -out "$work/screen.xwd"
    convert "$work/screen.xwd" "$work/screen.png" 2> /dev/null || true
    window_shot window
    "$python" "$check_image" "$work/window.xwd" 700 500

    close_app
    grep -q "^$app_command: closed" "$work/app.log" || fail "the program did not shut down"
}
# The part inside the virtual display runs as this script again.
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" --size 800x600 "$0" "$app" "$close_tool" "$work" --inside
fi
