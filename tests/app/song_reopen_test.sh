#!/usr/bin/env bash
# A song closed is a song that can be opened again: on a virtual display with a private JACK server (dummy
# driver), the host starts over two songs of the user's, each a copy of the default template. A touch script
# opens the centred song, plays A3 on its synthesizer's keyboard, saves and closes it from the session's
# commands; the browser comes back and the same song's picture opens it again (C4 played), it is closed
# without saving, and the other song, brought to the centre by a tap on its row, opens (E4 played). Each
# note is recorded from JACK and its pitch measured; the window is looked at after each close.
# Usage: song_reopen_test.sh APP CLOSE_TOOL WORK_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
check_image="$here/../tools/window/check_image.py"

app_command=orvane
app_name=Orvane
# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xdotool jackd jack_wait jack_rec jack_lsp xwd
# shellcheck source=recorded_loop.sh
. "$here/recorded_loop.sh"

# From the browser: the song opens, the surface zooms out and into the synthesizer's screen.
zoom_in='wait 3
tap @@bar-sessions
wait 1.5
tap @@machine-VorthelVSController
wait 1.5'
# play NOTE: the key held for two seconds.
play() {
    printf 'down 1 @@key-%s\nwait 2\nup 1 @@key-%s\nwait 0.5\n' "$1" "$1"
}
# close COMMAND: out to the surface, the session's commands, then the command's button.
close() {
    printf 'tap @@bar-sessions\nwait 2\ntap @@bar-sessions\nwait 1.5\ntap @@save-%s\nwait 3\n' "$1"
}

# hear TOUCH NAME HZ: records the key held from the script's TOUCHth finger down and checks it sounds at HZ.
hear() {
    wait_for_touch "$1"
    sleep 0.3
    record_outputs 1.4
    wait "$rec_pid" || true
    rec_pid=""
    mv "$work/played.wav" "$work/$2.wav"
    local measured level played
    measured=$("$python" "$measure" "$work/$2.wav" 0.05:0.5) || fail "nothing sounded in $2"
    level=$(echo "$measured" | awk '/^window 0.05/ {print $4}')
    awk -v l="$level" 'BEGIN { exit !(l > -45) }' || fail "$2 is too quiet ($level dBFS)"
    "$python" "$pitch" "$work/$2.wav" 0.05 0.5 "$3" > "$work/$2.pitch" || fail "cannot measure the pitch in $2"
    played=$(awk '{print $2}' "$work/$2.pitch")
    echo "$2: $level dBFS at $played Hz"
    awk -v f="$played" -v want="$3" 'BEGIN { c = 1200 * log(f / want) / log(2); exit !(c < 50 && c > -50) }' ||
        fail "$2 sounds at $played Hz, not near $3 Hz"
}

# opened N: the name of the Nth song the host put on screen.
opened() {
    grep '^orvane: ".*" on screen$' "$work/app.log" | sed -n "$1p" | sed 's/^orvane: "\(.*\)" on screen$/\1/'
}

# wait_for_count PATTERN N WHAT: waits up to 30 s for N lines of the output matching PATTERN.
wait_for_count() {
    for _ in $(seq 1 300); do
        [ "$(grep -c "$1" "$work/app.log" || true)" -ge "$2" ] && return 0
        kill -0 "$app_pid" 2> /dev/null || fail "the application ended before $3"
        sleep 0.1
    done
    fail "$3 did not come within 30 s"
}

inner() {
    set -euo pipefail
    start_jack_session ivs-song-reopen-test 512
    rec_pid=""
    app_pid=""
    trap 'end_session "$rec_pid"' EXIT
    wait_for_jack
    template="$(dirname "$app")/resources/Templates/Template - Default"
    [ -d "$template" ] || fail "the program's resources have no default template"
    mkdir -p "$sessions"
    cp -r "$template" "$sessions/Take"
    cp -r "$template" "$sessions/Other"

    first="wait 3
tap @@song-picture-0
$zoom_in
$(play 57)
$(close save-and-close)"
    # The browser is back: the centred picture again.
    again="tap @@song-picture-0
$zoom_in
$(play 60)
$(close close-without-saving)"
    # The other song's row in the list (the second, under the My Songs button) brings its tile to the centre,
    # and its picture opens it.
    other="tap @@my-songs+0,88
wait 2
tap @@song-picture-1
$zoom_in
$(play 64)
wait 1"
    printf '%s\n%s\n%s\n' "$first" "$again" "$other" > "$work/touches.txt"
    keys=$(($(touch_count "$first") - 3))
    start_host "$work/touches.txt"

    wait_for_line '^orvane: ".*" on screen$' "the first song"
    hear "$keys" first 220
    wait_for_count '^orvane: song browser shown: ' 2 "the browser after Save and Close"
    sleep 2
    window_shot closed-once
    wait_for_count '^orvane: ".*" on screen$' 2 "the song opened again after it was closed"
    [ "$(opened 2)" = "$(opened 1)" ] || fail "the picture of \"$(opened 1)\" opened \"$(opened 2)\""
    hear $(($(touch_count "$first
$again") - 3)) again 261.63
    wait_for_count '^orvane: song browser shown: ' 3 "the browser after Close without Saving"
    sleep 2
    window_shot closed-twice
    wait_for_count '^orvane: ".*" on screen$' 3 "the other song"
    [ "$(opened 3)" != "$(opened 1)" ] || fail "the other tile opened \"$(opened 1)\" again"
    hear $(($(touch_count "$first
$again
$other") - 0)) other 329.63
    wait_for_touch_script_end
    window_shot other
    grep -q "refused" "$work/app.log" && fail "the store refused a step"
    echo "opened: $(opened 1), $(opened 2), $(opened 3)"
    close_app
    "$python" "$check_image" "$work/closed-twice.xwd" 800 600
}
# The part inside the virtual display runs as this script again.
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" --inside
fi
