#!/usr/bin/env bash
# A program (the modular host or the instrument) on a data folder that cannot be written (it lies below a
# plain file, as a disk mounted read-only refuses every new entry): on a virtual display with a private JACK
# server (dummy driver) it still starts, and tells the player in its window that nothing can be saved; a
# close request ends it cleanly.
# Usage: unwritable_data_test.sh APP CLOSE_TOOL WORK_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)

app_command=$(basename "$app")
app_name=iVorthelVS
[ "$app_command" = orvane ] && app_name=Orvane
# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xdotool xwd jackd jack_wait

inner() {
    set -euo pipefail
    start_jack_session ivs-unwritable-data-test 1024
    app_pid=""
    trap 'end_session' EXIT
    wait_for_jack

    # A long path without spaces: the alert breaks it onto lines inside its box.
    : > "$work/not-a-folder"
    export XDG_DATA_HOME="$work/not-a-folder/a-folder-with-a-long-name-as-players-give-their-music-drives/data"
    "$app" --status > "$work/app.log" 2> "$work/app.err" 9>&- &
    app_pid=$!
    wait_for_first_frame
    wait_for_line "^$app_command: nothing can be saved$" "the alert that nothing can be saved"
    grep -q "Nothing can be saved: the folder of the songs" "$work/app.err" ||
        fail "the reason nothing can be saved was not given"
    sleep 1
    window_shot unwritable
    "$python" "$here/../tools/window/check_image.py" "$work/unwritable.xwd" 800 600
    close_app
    grep -q "^$app_command: closed" "$work/app.log" || fail "the program did not shut down"
    echo "an unwritable data folder is said at the start"
}
# The part inside the virtual display runs as this script again.
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" --inside
fi
