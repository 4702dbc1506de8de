#!/usr/bin/env bash
# A loop's name changes only by RENAME: on a virtual display with a private JACK server (dummy driver), the
# host opens a song whose Loop Cells name loop A.0 "Morning Chorus", fourteen characters, as long as a name
# may be. Keys typed on the Loop Cells screen without RENAME, after a click on the loop's name, change
# nothing: the song saved afterwards keeps the name. Then RENAME, six BackSpaces and "Lights!!": the entry takes "Lights" and refuses the rest, and
# the song saved again names the loop "Morning Lights". The pictures are kept in the work folder.
# Usage: loop_cell_name_test.sh APP CLOSE_TOOL WORK_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
check_image="$here/../tools/window/check_image.py"

app_command=orvane
app_name=Orvane
# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xdotool xwd jackd jack_wait
# shellcheck source=recorded_loop.sh
. "$here/recorded_loop.sh"

song="$sessions/Cells"

# The default template with Loop Cells on a screen of its own and loop A.0 named.
seed_cells_song() {
    local template
    template="$(dirname "$app")/resources/Templates/Template - Default"
    [ -d "$template" ] || fail "the program's resources have no default template"
    mkdir -p "$sessions"
    cp -r "$template" "$song"
    # Its loops: the master output's, empty all the same.
    cp "$song/MasterOutputController_16.mid" "$song/CellSequenceController_20.mid"
    cp "$song/MasterOutputController_16_initial.mid" "$song/CellSequenceController_20_initial.mid"
    "$python" - "$song/session.plist" << 'EOF'
import plistlib
import sys

with open(sys.argv[1], 'rb') as f:
    session = plistlib.load(f)
session['machines'].append({'machineType': 'CellSequenceController', 'surface_position': 20,
                            'machineSettings': {'cellName0': 'Morning Chorus'}})
with open(sys.argv[1], 'wb') as f:
    plistlib.dump(session, f)
EOF
}

# The name the saved song gives loop A.0.
saved_name() {
    "$python" - "$song/session.plist" << 'EOF'
import plistlib
import sys

with open(sys.argv[1], 'rb') as f:
    session = plistlib.load(f)
for machine in session['machines']:
    if machine['machineType'] == 'CellSequenceController':
        print(machine['machineSettings'].get('cellName0', ''))
EOF
}

# wait_for_save INODE: waits up to 10 s for the song's session file to be written anew (a save puts a new
# file in place of the old one).
wait_for_save() {
    for _ in $(seq 1 100); do
        [ "$(stat -c %i "$song/session.plist" 2> /dev/null)" != "$1" ] && return 0
        sleep 0.1
    done
    fail "the song was not saved"
}

# keys KEY...: xdotool key presses into the program's window, which must have the keyboard.
keys() {
    xdotool windowfocus --sync "$window" 2> /dev/null || true
    [ "$(xdotool getwindowfocus)" = "$window" ] || fail "the window does not have the keyboard"
    xdotool key --clearmodifiers --delay 100 "$@"
}

# Out to the surface, the session's commands, Save.
save='tap @@bar-sessions
wait 2
tap @@bar-sessions
wait 1.5
tap @@save-save
wait 3'

inner() {
    set -euo pipefail
    start_jack_session ivs-loop-cell-name-test 512
    app_pid=""
    trap 'end_session' EXIT
    wait_for_jack
    seed_cells_song
    # Touches: 3 zooms into Loop Cells, 6 saves, 7 zooms in again, 8 is RENAME, 11 saves. Where two of its
    # buttons stand tells the test the screen is in view before it types.
    cat > "$work/touches.txt" << SCRIPT
wait 3
tap @@song-picture-0
wait 3
tap @@bar-sessions
wait 1.5
tap @@machine-CellSequenceController
wait 3
locate @@cells-add
locate @@cells-rename
locate @@loop-name-A.0
wait 6
$save
tap @@machine-CellSequenceController
wait 2
tap @@cells-rename
wait 6
$save
SCRIPT
    start_host "$work/touches.txt"
    wait_for_first_frame
    window=$(xdotool search --onlyvisible --name "^$app_name\$" | head -1)

    wait_for_line "^$app_command: place cells-rename at" "where the Loop Cells screen stands"
    read -r add_x _ <<< "$(place_on_screen cells-add)"
    read -r rename_x _ <<< "$(place_on_screen cells-rename)"
    # Zoomed in, the panel fills the window: its ADD and RENAME stand about 300 points apart, not 90.
    [ $((rename_x - add_x)) -gt 200 ] || fail "the Loop Cells screen is not in view (ADD at $add_x, RENAME at $rename_x)"
    # The loop chosen with the mouse, as a musician does, on its name.
    read -r name_x name_y <<< "$(place_on_screen loop-name-A.0)"
    xdotool mousemove --sync "$name_x" "$name_y" click 1
    sleep 1
    window_shot cells
    before=$(stat -c %i "$song/session.plist")
    keys z z BackSpace
    window_shot typed
    wait_for_touch 6
    wait_for_save "$before"
    name=$(saved_name)
    echo "saved after keys without RENAME: \"$name\""
    [ "$name" = "Morning Chorus" ] || fail "keys typed without RENAME renamed loop A.0 \"$name\""

    wait_for_touch 8
    sleep 1.5
    before=$(stat -c %i "$song/session.plist")
    keys BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace L i g h t s exclam exclam
    window_shot renaming
    keys Return
    wait_for_touch 11
    wait_for_save "$before"
    name=$(saved_name)
    echo "saved after RENAME: \"$name\""
    [ "$name" = "Morning Lights" ] || fail "RENAME gave loop A.0 \"$name\", not \"Morning Lights\""

    wait_for_touch_script_end 30
    grep -q "touch script:" "$work/app.err" && fail "the touch script stopped: $(grep 'touch script:' "$work/app.err")"
    for picture in cells typed renaming; do
        "$python" "$check_image" "$work/$picture.xwd" 1024 768 || fail "the $picture picture is blank"
    done
    close_app
}
# The part inside the virtual display runs as this script again.
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" --inside
fi
