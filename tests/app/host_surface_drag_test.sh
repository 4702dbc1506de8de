#!/usr/bin/env bash
# Machines carried on the host's zoomed-out surface: on a virtual display with a private JACK server (dummy
# driver), a touch script (host_surface_drag.touch) drops Loop Cells from the picker onto the master output,
# carries the synthesizer up over the bar and drops it on the master output, then holds Loop Cells up over
# the bar beside the trash it shows and puts it down again. Each machine that takes a whole screen lands on
# a screen of its own; a carried machine is drawn whole over the bar, not cut off at the surface's edge;
# the trash shows while a machine that may be deleted is carried. The pictures are kept in the work folder.
# Usage: host_surface_drag_test.sh APP CLOSE_TOOL WORK_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
touch_script="$here/host_surface_drag.touch"
region="$here/picture_region.py"
check_image="$here/../tools/window/check_image.py"

app_command=orvane
app_name=Orvane
# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xdotool xwd jackd jack_wait

master=machine-MasterOutputController
synth=machine-VorthelVSController
cells=machine-CellSequenceController

# in_picture NAME [NTH]: "X Y", where the touch script located NAME, in the window's pictures.
in_picture() {
    local x y
    read -r x y <<< "$(place_on_screen "$1" "${2:-\$}")"
    [ -n "$y" ] || fail "the touch script did not locate $1"
    echo "$((x - window_x)) $((y - window_y))"
}

# screen_of NAME [NTH]: the index of the screen whose centre lies nearest where the touch script located
# NAME the NTH time (the last when not given).
screen_of() {
    local x y i sx sy
    read -r x y <<< "$(in_picture "$1" "${2:-\$}")"
    for i in 0 1 2 3 4 5 6 7 8; do
        read -r sx sy <<< "$(in_picture "screen-$i")"
        echo "$(((sx - x) * (sx - x) + (sy - y) * (sy - y))) $i"
    done | sort -n | head -1 | cut -d' ' -f2
}

# expect_fraction VALUE above|below LEVEL WHAT: fails saying WHAT unless VALUE lies on that side of LEVEL.
expect_fraction() {
    awk -v v="$1" -v side="$2" -v l="$3" 'BEGIN { exit !(side == "above" ? v > l : v < l) }' || fail "$4 ($1)"
}

inner() {
    set -euo pipefail
    start_jack_session ivs-host-surface-drag-test 512
    app_pid=""
    trap 'end_session' EXIT
    wait_for_jack
    "$app" --status --touch-script "$touch_script" > "$work/app.log" 2> "$work/app.err" 9>&- &
    app_pid=$!
    wait_for_touch_script
    wait_for_first_frame
    window=$(xdotool search --onlyvisible --name "^$app_name\$" | head -1)
    eval "$(xdotool getwindowgeometry --shell "$window" | grep '^[XY]=')"
    window_x=$X window_y=$Y

    # Touches: 1 opens the song, 2 zooms out, 3 opens the picker, 4 pulls Loop Cells out, 5 carries the
    # synthesizer and 6 Loop Cells, each held still over the bar for 3 s.
    wait_for_lift 4
    sleep 1.5
    window_shot zoomed
    wait_for_touch 5
    sleep 1.5
    window_shot carried
    # A machine as large as a screen shares its screen with no other: Loop Cells as the picker put it.
    master_screen=$(screen_of $master 1) cells_screen=$(screen_of $cells 1)
    echo "from the picker: master output on screen $master_screen, Loop Cells on $cells_screen"
    [ "$cells_screen" != "$master_screen" ] || fail "Loop Cells from the picker landed on the master output's screen"
    wait_for_touch 6
    sleep 1.5
    window_shot trash
    wait_for_touch_script_end 60
    window_shot placed
    grep -q "touch script:" "$work/app.err" && fail "the touch script stopped: $(grep 'touch script:' "$work/app.err")"

    # A machine as large as a screen shares its screen with no other: the synthesizer where it was dropped.
    master_screen=$(screen_of $master) synth_screen=$(screen_of $synth) cells_screen=$(screen_of $cells)
    echo "at the end: master output on screen $master_screen, synthesizer on $synth_screen, Loop Cells on $cells_screen"
    [ "$synth_screen" != "$master_screen" ] || fail "the synthesizer dropped on the master output landed on its screen"
    [ "$synth_screen" != "$cells_screen" ] || fail "the synthesizer and Loop Cells share screen $synth_screen"

    # The bar's strip, 20 points either side of its middle, where each carried machine was held.
    read -r _ bar_y <<< "$(in_picture bar-sessions 1)"
    read -r sx _ <<< "$(in_picture $synth 1)"
    changed=$("$python" "$region" differ "$work/zoomed.xwd" "$work/carried.xwd" \
        $((sx - 100)) $((bar_y - 20)) $((sx + 100)) $((bar_y + 20))) || fail "cannot compare the pictures"
    echo "the bar under the carried synthesizer: $changed of it changed"
    expect_fraction "$changed" above 0.6 "the synthesizer carried over the bar is cut off at the surface's edge"

    # The trash shows while Loop Cells is carried, and Loop Cells is drawn over the bar it replaced.
    read -r tx ty <<< "$(in_picture bar-trash)"
    changed=$("$python" "$region" differ "$work/zoomed.xwd" "$work/trash.xwd" \
        $((tx - 20)) $((ty - 20)) $((tx + 20)) $((ty + 20))) || fail "cannot compare the pictures"
    echo "the trash's place on the bar: $changed of it changed"
    expect_fraction "$changed" above 0.3 "no trash shows while Loop Cells is carried"
    read -r cx _ <<< "$(in_picture $cells 2)"
    bare=$("$python" "$region" share "$work/trash.xwd" $((cx - 100)) $((bar_y - 20)) $((cx + 100)) $((bar_y + 20)) \
        $((tx + 150)) "$ty") || fail "cannot read the trash picture"
    echo "the bar under the carried Loop Cells: $bare of it shows the trash's background"
    expect_fraction "$bare" below 0.2 "Loop Cells carried over the bar is cut off at the surface's edge"

    for picture in zoomed carried trash placed; do
        "$python" "$check_image" "$work/$picture.xwd" 1024 768 || fail "the $picture picture is blank"
    done
    close_app
    grep -q "^orvane: closed" "$work/app.log" || fail "the host did not shut down"
}
# The part inside the virtual display runs as this script again.
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" --inside
fi
