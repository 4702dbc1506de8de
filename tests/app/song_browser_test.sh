#!/usr/bin/env bash
# The song browser as a player with many songs meets it: the host starts on a virtual display (a private JACK
# server on the dummy driver) over a data folder of 30 sessions and a bundle with two demos beside the
# program's own templates. A touch script shows both categories, renames the centred song in place (the name
# is typed on the X keyboard), duplicates it, asks to delete another and confirms, opens the centred one (a
# spinner, then the host's own screen) and closes it again from the transport bar's session button, which
# brings the browser back over the same sessions. After each step the sessions folder on disk is checked.
# Usage: song_browser_test.sh APP CLOSE_TOOL WORK_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
check_image="$here/../tools/window/check_image.py"
differ="$here/../tools/window/pictures_differ.py"

app_command=orvane
app_name=Orvane
# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xwd xdotool jackd jack_wait

# Where the "Delete" button of the delete confirmation lands on the 1024 x 768 window: the bubble above the
# delete button is made during the script, after its names were looked up.
confirm_delete=760,639
# The third row of the song list.
third_row=150,154
# The transport bar's session button: out to the surface, then the session's commands.
session_button=63,30
# "Close without Saving" in the session's commands, which hang below that button.
close_without_saving=356,209

sessions() { ls -1 "$work/data/iVorthelVS/Sessions" | grep -v '\.plist$' || true; }
session_count() { sessions | wc -l; }
has_session() { [ -d "$work/data/iVorthelVS/Sessions/$1" ]; }
# wait_for_disk CONDITION... WHAT: waits up to 10 s for the condition (a command) to hold.
wait_for_disk() {
    local what=${*: -1}
    for _ in $(seq 1 100); do
        "${@:1:$#-1}" && return 0
        sleep 0.1
    done
    fail "on disk: $what (now: $(sessions | tr '\n' ',' | head -c 800))"
}

# Types "Tune One" and Return into the focused window on the X keyboard (XTEST, as a real keyboard types).
# A busy machine may drop the first keys before the window has the focus: the keys are typed again until
# the program reports the new name, for up to 8 s.
type_new_name() {
    local attempt
    xdotool mousemove --window "$window" 512 300 2> /dev/null || true
    for attempt in 1 2 3 4; do
        xdotool windowfocus --sync "$window" 2> /dev/null || true
        xdotool key --clearmodifiers ctrl+a
        xdotool type --delay 30 "Tune One"
        xdotool key Return
        for _ in $(seq 1 20); do
            grep -q '^orvane: song browser renamed it "Tune One"$' "$work/app.log" && return 0
            sleep 0.1
        done
        echo "the typed name did not arrive (attempt $attempt)" >&2
    done
    fail "the typed name did not arrive"
}

inner() {
    set -euo pipefail
    start_jack_session ivs-song-browser-test 1024
    app_pid=""
    trap 'end_session' EXIT
    wait_for_jack

    # Thirty whole songs, each a copy of the default template, so the one opened loads without a problem.
    for i in $(seq 1 30); do
        mkdir -p "$work/data/iVorthelVS/Sessions"
        cp -r "$(dirname "$app")/resources/Templates/Template - Default" "$work/data/iVorthelVS/Sessions/Song $i"
    done
    # The program's bundle with demos of this test's own beside its real resources and templates.
    mkdir -p "$work/bundle"
    for entry in "$(dirname "$app")/resources"/*; do
        [ "$(basename "$entry")" = Demos ] || ln -s "$entry" "$work/bundle/"
    done
    [ -d "$work/bundle/Templates" ] || fail "the program's resources have no templates"
    for session in "Demos/Demo 1" "Demos/Demo 2"; do
        mkdir -p "$work/bundle/$session"
        echo '<plist/>' > "$work/bundle/$session/session.plist"
    done
    export IVS_RESOURCES_DIR="$work/bundle"
    demos_and_templates=$(($(ls -1 "$work/bundle/Templates" | wc -l) + 2))

    # Timeline (s): 3 the demos and templates, 4.5 back to the user's songs, 6 the centred song's name (the
    # test types meanwhile), 16 duplicate, 19 the third row, 20 delete, 23 its confirmation, 26 the
    # centred song's picture, 30 out to the surface, 32 the session's commands, 34 close without saving.
    cat > "$work/touches.txt" << SCRIPT
wait 3
tap @demos-and-templates
wait 1.5
tap @my-songs
wait 1.5
tap @song-name-0
wait 10
tap @duplicate-song
wait 3
tap $third_row
wait 1
tap @delete-song
wait 3
tap $confirm_delete
wait 3
tap @song-picture-0
wait 4
tap $session_button
wait 2
tap $session_button
wait 2
tap $close_without_saving
wait 3
SCRIPT

    "$app" --status --touch-script "$work/touches.txt" > "$work/app.log" 2> "$work/app.err" 9>&- &
    app_pid=$!
    wait_for_first_frame
    wait_for_line "^orvane: song browser shown: 30 my songs, $demos_and_templates demos and templates$" "the browser over 30 songs"
    wait_for_touch_script
    window=$(xdotool search --onlyvisible --name "^$app_name\$" 2> /dev/null | head -1 || true)
    [ -n "$window" ] || fail "no window named $app_name"
    xwd -silent -id "$window" -out "$work/browser.xwd"

    wait_for_line "^orvane: song browser lists $demos_and_templates demos and templates$" "the demos and templates"
    wait_for_line "^orvane: song browser lists 30 my songs$" "the user's songs again"

    # Renaming in place: the name becomes a field with the keyboard's focus.
    wait_for_line '^orvane: renaming "' "the rename of the centred song"
    old=$(name_in_line 'renaming "')
    has_session "$old" || fail "the song being renamed, \"$old\", is not on disk"
    type_new_name
    wait_for_disk has_session "Tune One" "the renamed folder \"Tune One\""
    has_session "$old" && fail "\"$old\" is still on disk after the rename"
    [ "$(session_count)" -eq 30 ] || fail "$(session_count) sessions after the rename, not 30"

    wait_for_line '^orvane: song browser made "' "the duplicate"
    copy=$(name_in_line 'song browser made "')
    wait_for_disk has_session "$copy" "the duplicate \"$copy\""
    [ "$(session_count)" -eq 31 ] || fail "$(session_count) sessions after the duplicate, not 31"

    # Nothing goes before the confirmation.
    wait_for_line '^orvane: song browser asks: Delete "' "the delete confirmation"
    doomed=$(name_in_line 'song browser asks: Delete "')
    has_session "$doomed" || fail "\"$doomed\" went before its deletion was confirmed"
    wait_for_line "^orvane: song browser deleted \"$doomed\"\$" "the deletion"
    wait_for_disk test ! -d "$work/data/iVorthelVS/Sessions/$doomed" "\"$doomed\" gone"
    [ "$(session_count)" -eq 30 ] || fail "$(session_count) sessions after the delete, not 30"

    # Opening: the spinner first, then the host's screen.
    wait_for_line '^orvane: opening ".*" under the spinner$' "the spinner over the tapped song"
    opened=$(name_in_line 'opening "')
    wait_for_line "^orvane: \"$opened\" on screen\$" "the opened song on screen"
    has_session "$opened" || fail "the opened song \"$opened\" is not on disk"
    # The host's screen replaces the browser's picture at its next frame.
    for _ in $(seq 1 50); do
        xwd -silent -id "$window" -out "$work/opened.xwd"
        "$python" "$differ" "$work/browser.xwd" "$work/opened.xwd" 0.5 && break
        sleep 0.1
    done
    "$python" "$differ" "$work/browser.xwd" "$work/opened.xwd" 0.5 ||
        fail "the window still shows the browser after the song opened"
    [ "$(session_count)" -eq 30 ] || fail "$(session_count) sessions after opening one, not 30"
    ! grep -q '^session: ' "$work/app.err" || fail "opening \"$opened\" told of problems: $(grep '^session: ' "$work/app.err")"

    # Closing without saving: the browser comes back over the same songs, and the song stays on disk.
    for _ in $(seq 1 300); do
        [ "$(grep -c "^orvane: song browser shown: " "$work/app.log")" -ge 2 ] && break
        kill -0 "$app_pid" 2> /dev/null || fail "the application ended before the song closed"
        sleep 0.1
    done
    [ "$(grep -c "^orvane: song browser shown: " "$work/app.log")" -ge 2 ] ||
        fail "the browser did not come back after closing \"$opened\""
    grep "^orvane: song browser shown: " "$work/app.log" | tail -1 |
        grep -q ": 30 my songs, $demos_and_templates demos and templates$" ||
        fail "the browser came back with other songs: $(grep '^orvane: song browser shown: ' "$work/app.log" | tail -1)"
    wait_for_touch_script_end
    for _ in $(seq 1 50); do
        xwd -silent -id "$window" -out "$work/closed.xwd"
        "$python" "$differ" "$work/opened.xwd" "$work/closed.xwd" 0.5 && break
        sleep 0.1
    done
    "$python" "$differ" "$work/opened.xwd" "$work/closed.xwd" 0.5 ||
        fail "the window still shows the song after it closed"
    has_session "$opened" || fail "closing \"$opened\" without saving took it off the disk"
    [ "$(session_count)" -eq 30 ] || fail "$(session_count) sessions after closing the song, not 30"
    grep -q "refused" "$work/app.log" && fail "the store refused a step"

    close_app
    grep -q "^orvane: closed" "$work/app.log" || fail "the host did not shut down"
    python3 "$check_image" "$work/opened.xwd" 800 600
    python3 "$check_image" "$work/closed.xwd" 800 600
}
# The part inside the virtual display runs as this script again.
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" --inside
fi
