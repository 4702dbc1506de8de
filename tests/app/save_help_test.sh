#!/usr/bin/env bash
# The save popover's help: on a virtual display with a private JACK server (dummy driver), the host opens a song
# of the player's, its session popover, and Save Help. The help page shows words over the popover (it once
# opened blank) with Close Help beside them.
# Usage: save_help_test.sh APP CLOSE_TOOL WORK_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
region_colours="$here/../tools/window/region_colours.py"

app_command=orvane
app_name=Orvane
# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xdotool xwd jackd jack_wait
# shellcheck source=recorded_loop.sh
. "$here/recorded_loop.sh"

# page_words NAME: the number of colours on the help page's place in the picture NAME.xwd (the page fills the
# popover's content above its Close Help button, which stands at the page's bottom right).
page_words() {
    local wx wy
    eval "$(xdotool getwindowgeometry --shell "$(xdotool search --onlyvisible --name "^$app_name\$" | head -1)")"
    wx=$X wy=$Y
    "$python" "$region_colours" "$work/$1.xwd" $((close_x - wx - 355)) $((close_y - wy - 280)) 420 240 "$2"
}

inner() {
    set -euo pipefail
    start_jack_session ivs-save-help-test 512
    app_pid=""
    trap 'end_session' EXIT
    wait_for_jack
    seed_song

    cat > "$work/touches.txt" << SCRIPT
$open_song
tap @@bar-sessions
wait 2
tap @@bar-sessions
wait 1.5
tap @@save-save-help
wait 2
locate @@save-close-help
wait 1
SCRIPT
    start_host "$work/touches.txt"
    wait_for_lift 6
    sleep 1.5
    window_shot help
    wait_for_touch_script_end 60
    grep -q "touch script:" "$work/app.err" && fail "the touch script stopped: $(grep 'touch script:' "$work/app.err")"
    read -r close_x close_y <<< "$(place_on_screen save-close-help)"
    [ -n "$close_y" ] || fail "Save Help showed no Close Help"
    page_words help 40 || fail "the save help page is blank"
    close_app
}
# The part inside the virtual display runs as this script again.
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" --inside
fi
