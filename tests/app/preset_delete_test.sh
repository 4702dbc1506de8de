#!/usr/bin/env bash
# A user preset's delete button asks first: on a virtual display with a private JACK server (dummy driver),
# a touch script saves the factory preset the instrument starts on as a user preset (the name entry offers a
# free name), opens the preset browser on it, turns on editing and taps the preset's red minus. The question
# shows (its picture is kept); Cancel keeps the preset in the user bank's file; the minus again and Delete
# take it out. The preset the instrument plays stays on screen throughout.
# Usage: preset_delete_test.sh APP CLOSE_TOOL WORK_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
check_image="$here/../tools/window/check_image.py"

# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xdotool xwd jackd jack_wait

# holding_saved: how many presets of the user bank ("MyPresets") in the program's preset store hold the saved
# name.
holding_saved() {
    local count=0 bank
    for bank in $(grep -rlF --include=NomPreset "MyPresets" "$work/cache" 2> /dev/null); do
        count=$((count + $(grep -rlF --include=NomInstrument "$saved" "$(dirname "$bank")" | wc -l)))
    done
    echo "$count"
}

inner() {
    set -euo pipefail
    start_jack_session ivs-preset-delete-test 512
    app_pid=""
    trap 'end_session' EXIT
    wait_for_jack

    cat > "$work/touches.txt" << 'EOF'
wait 3
tap @@save-preset
wait 1.5
tap @@name-done
wait 2
tap @@load-preset
wait 1.5
tap @@edit-presets
wait 1
tap @@delete-preset
wait 3
tap @@alert-cancel
wait 3
tap @@delete-preset
wait 1.5
tap @@alert-delete
wait 3
EOF
    "$app" --status --touch-script "$work/touches.txt" > "$work/app.log" 2> "$work/app.err" 9>&- &
    app_pid=$!
    wait_for_touch_script
    wait_for_first_frame

    # The 2nd touch saves: the name is the one the instrument then shows.
    wait_for_touch 3
    sleep 0.5
    saved=$(sed -n 's/^ivorthelvs: preset //p' "$work/app.log" | tail -1)
    [ -n "$saved" ] || fail "no preset was shown after the save"
    [ "$(holding_saved)" -ge 1 ] || fail "\"$saved\" was not saved into the user bank"

    # The 5th touch taps the minus: only a question shows, and the preset stays.
    wait_for_touch 5
    sleep 1.5
    window_shot question
    [ "$(holding_saved)" -ge 1 ] || fail "one tap on the minus deleted \"$saved\" without asking"
    wait_for_touch 6
    sleep 1.5
    [ "$(holding_saved)" -ge 1 ] || fail "Cancel deleted \"$saved\""
    wait_for_touch_script_end 60
    [ "$(holding_saved)" -eq 0 ] || fail "Delete left \"$saved\" in the user bank"
    grep -q "touch script:" "$work/app.err" && fail "the touch script stopped: $(grep 'touch script:' "$work/app.err")"
    [ "$(sed -n 's/^ivorthelvs: preset //p' "$work/app.log" | tail -1)" = "$saved" ] ||
        fail "the preset shown changed when its stored copy was deleted"
    "$python" "$check_image" "$work/question.xwd" 800 600

    close_app
    grep -q "^ivorthelvs: closed" "$work/app.log" || fail "the program did not shut down"
    echo "\"$saved\" was asked about, kept on Cancel and deleted on Delete"
}
# The part inside the virtual display runs as this script again.
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" --inside
fi
