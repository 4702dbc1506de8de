#!/usr/bin/env bash
# A new song from the song browser is a whole one: on a virtual display with a private JACK server (dummy
# driver), the host starts over one song of the player's ("Take"), and a touch script taps the browser's New
# button and opens the new song it centres. It must be "Untitled", open without a problem told, hold the
# synthesizer (its screen is reached from the surface) and sound a held key while the transport plays. The
# host is quit; the song's folder then holds the song, and the host started again opens "Untitled" the same
# way and it sounds again. Screenshots of the opened song both times are left in the work folder.
# Usage: new_song_test.sh APP CLOSE_TOOL WORK_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
levels="$here/../tools/audio/levels.py"

app_command=orvane
app_name=Orvane
# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xdotool jackd jack_wait jack_rec jack_lsp xwd
# shellcheck source=recorded_loop.sh
. "$here/recorded_loop.sh"

# From the surface into the synthesizer's screen, then the transport plays while finger 1 holds A3.
play_song='tap @@bar-sessions
wait 1.5
tap @@machine-VorthelVSController
wait 1.5
tap @@bar-play
wait 1
down 1 @@key-57
wait 2
up 1 @@key-57
wait 0.5
tap @@bar-play
wait 1'

# opened_song_sounds WHEN: "Untitled" is on screen with no problem told, and the held key sounds.
opened_song_sounds() {
    wait_for_line '^orvane: "Untitled" on screen$' "the new song on screen ($1)"
    grep '^orvane: opening "' "$work/app.log" | tail -1 | grep -q '"Untitled"' ||
        fail "another song than \"Untitled\" was opened ($1)"
    wait_for_touch 1 1
    record_outputs 1
    wait "$rec_pid" || true
    rec_pid=""
    window_shot "$1" || true
    ! grep -q '^session: ' "$work/app.err" || fail "opening \"Untitled\" ($1) told of problems: $(grep '^session: ' "$work/app.err")"
    level=$("$python" "$levels" "$work/played.wav" 0.1:0.9 | awk '{print $4}')
    echo "$1: the held key sounds at $level dBFS"
    awk -v l="$level" 'BEGIN { exit !(l > -50) }' || fail "the new song's synthesizer is silent ($1)"
    wait_for_touch_script_end
}

inner() {
    set -euo pipefail
    start_jack_session ivs-new-song-test 512
    rec_pid=""
    app_pid=""
    trap 'end_session "$rec_pid"' EXIT
    wait_for_jack
    seed_song

    printf 'wait 3\ntap @@new-song\nwait 2.5\ntap @@song-picture-0\nwait 3\n%s\n' "$play_song" > "$work/new.txt"
    start_host "$work/new.txt"
    wait_for_line '^orvane: song browser made "Untitled"$' "the new song"
    [ -f "$sessions/Untitled/session.plist" ] || fail "the new song's folder holds no song: $(ls -A "$sessions/Untitled")"
    opened_song_sounds created
    close_app

    # Quit: the folder still holds the whole song, its loops beside it.
    [ -f "$sessions/Untitled/session.plist" ] || fail "after quitting \"Untitled\" holds no song: $(ls -A "$sessions/Untitled")"
    ls "$sessions/Untitled"/*.mid > /dev/null 2>&1 || fail "after quitting \"Untitled\" holds no loops: $(ls -A "$sessions/Untitled")"

    printf '%s\n%s\n' "wait 3
tap @@song-picture-0
wait 3" "$play_song" > "$work/again.txt"
    start_host "$work/again.txt"
    opened_song_sounds reopened
    close_app
}
# The part inside the virtual display runs as this script again.
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" --inside
fi
