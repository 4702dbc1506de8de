#!/usr/bin/env bash
# The song browser's three layouts as a player with a mouse meets them: on a virtual display with a private
# JACK server (dummy driver), over five songs, a touch script pinches with the mouse (Alt held, a drag of
# 15 to 50 points out or in, as a hand pinches) from the strip to the grid and back, out to the song's own
# page and back, and to the grid again, where it deletes a song and taps the tile that takes its place.
# Each layout is reached by its pinch; the song's page fills the window and the strip that comes back has
# its list, tabs and buttons; the grid shows a delete at once, so its tile opens the song it shows.
# Usage: song_browser_layouts_test.sh APP CLOSE_TOOL WORK_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
check_image="$here/../tools/window/check_image.py"
differ="$here/../tools/window/pictures_differ.py"
colour_share="$here/../tools/window/colour_share.py"

app_command=orvane
app_name=Orvane
# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xwd xdotool jackd jack_wait

# A point on the centred tile's picture in the strip, and on the first tile's in the grid.
on_tile=700,250
# Where the "Delete" button of the delete confirmation lands on the 1024 x 768 window.
confirm_delete=760,639

# wait_for_layouts N: waits for the Nth change of layout the browser reports, and for it to have settled.
wait_for_layouts() {
    wait_for_lines "^$app_command: song browser layout " "$1" "layout change $1"
    sleep 1
}
# The layout the browser changed to last.
layout_now() { grep "^$app_command: song browser layout " "$work/app.log" | tail -1 | sed 's/.* layout //'; }

inner() {
    set -euo pipefail
    start_jack_session ivs-song-layouts-test 1024
    app_pid=""
    trap 'end_session' EXIT
    wait_for_jack

    for i in 1 2 3 4 5; do
        mkdir -p "$work/data/iVorthelVS/Sessions"
        cp -r "$(dirname "$app")/resources/Templates/Template - Default" "$work/data/iVorthelVS/Sessions/Song $i"
    done

    # Timeline (s): 4 in to the grid, 10 out to the strip, 16 out to the song's page, 22 in to the strip,
    # 28 in to the grid, 32 delete, 34 its confirmation, 37 the first tile's picture. Each layout is shown
    # for long enough to be caught on a loaded machine.
    cat > "$work/touches.txt" << SCRIPT
wait 4
alt-drag $on_tile 680,250 0.3 6
wait 6
alt-drag $on_tile 750,250 0.3 6
wait 6
alt-drag $on_tile 730,250 0.3 6
wait 6
alt-drag $on_tile 685,250 0.3 6
wait 6
alt-drag $on_tile 680,250 0.3 6
wait 4
tap @delete-song
wait 2
tap $confirm_delete
wait 3
tap @@song-picture-0
wait 3
SCRIPT

    "$app" --status --touch-script "$work/touches.txt" > "$work/app.log" 2> "$work/app.err" 9>&- &
    app_pid=$!
    wait_for_first_frame
    wait_for_line "^orvane: song browser shown: 5 my songs" "the browser over 5 songs"
    wait_for_touch_script
    sleep 2
    window_shot strip

    wait_for_layouts 1
    [ "$(layout_now)" = grid ] || fail "an Alt-drag of 20 points in on the strip's tile did not open the grid"
    window_shot grid
    wait_for_layouts 2
    [ "$(layout_now)" = linear ] || fail "an Alt-drag of 50 points out on a grid tile did not open the strip"
    wait_for_layouts 3
    [ "$(layout_now)" = solo ] || fail "an Alt-drag of 30 points out on the strip's tile did not open the song"
    window_shot solo
    "$python" "$colour_share" "$work/solo.xwd" black 0.05 || fail "the song's page does not fill the window"
    wait_for_layouts 4
    [ "$(layout_now)" = linear ] || fail "an Alt-drag of 15 points in on the song's page did not leave it"
    window_shot back
    "$python" "$differ" "$work/strip.xwd" "$work/back.xwd" 0.05 &&
        fail "the strip that came back from the song's page is not the one that went (list, tabs, buttons)"
    wait_for_layouts 5
    [ "$(layout_now)" = grid ] || fail "the second Alt-drag in on the strip did not open the grid"

    wait_for_line '^orvane: song browser deleted "' "the deletion in the grid"
    deleted=$(name_in_line 'song browser deleted "')
    sleep 1.5
    window_shot deleted
    wait_for_line '^orvane: opening "' "the song the first tile opens"
    tapped=$(name_in_line 'song browser tapped "')
    opened=$(name_in_line 'opening "')
    [ "$tapped" != "$deleted" ] || fail "the grid still showed the deleted \"$deleted\" in its place"
    [ "$tapped" = "$opened" ] || fail "the tile showing \"$tapped\" opened \"$opened\""
    wait_for_line "^orvane: \"$opened\" on screen\$" "the opened song on screen"
    wait_for_touch_script_end

    close_app
    grep -q "^orvane: closed" "$work/app.log" || fail "the host did not shut down"
    for shot in strip grid solo back deleted; do
        "$python" "$check_image" "$work/$shot.xwd" 800 600
    done
}
# The part inside the virtual display runs as this script again.
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" --inside
fi
