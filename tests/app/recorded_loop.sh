# shellcheck shell=bash
# Sourced after app_session.sh by the host's tests of a loop recorded from the synthesizer's on-screen
# keyboard: the song they start from, the touches that open it and play notes into its loop, and the
# automatic save that ends a recording, and the take heard after a restart. Needs $app, $work, $here and
# $python.

sessions="$work/data/iVorthelVS/Sessions"
measure="$here/../tools/audio/measure.py"
pitch="$here/../tools/audio/pitch.py"

# start_host TOUCHES: the host on the touch script, its output in app.log and app.err (a run before it keeps
# its output as first.log and first.err).
start_host() {
    [ -f "$work/app.log" ] && mv "$work/app.log" "$work/first.log" && mv "$work/app.err" "$work/first.err"
    "$app" --status --touch-script "$1" > "$work/app.log" 2> "$work/app.err" 9>&- &
    app_pid=$!
    wait_for_touch_script
}

# The song browser shows at start: its centred song opens, then the surface zooms out and into the screen of
# the synthesizer, wherever the session placed it.
open_song='wait 3
tap @@song-picture-0
wait 3
tap @@bar-sessions
wait 1.5
tap @@machine-VorthelVSController
wait 1.5'

# seed_song: one song of the user's, "Take", a copy of the default template, whose loop is empty.
seed_song() {
    local template
    template="$(dirname "$app")/resources/Templates/Template - Default"
    [ -d "$template" ] || fail "the program's resources have no default template"
    mkdir -p "$sessions"
    cp -r "$template" "$sessions/Take"
    "$python" "$here/record_loop_notes.py" "$sessions/Take" 0 > "$work/template-notes" || true
    [ -s "$work/template-notes" ] && fail "the default template's loop is not empty: $(cat "$work/template-notes")"
    return 0
}

# record_touches HOLD NOTE...: touch lines that start the transport, record each note in turn (held HOLD
# seconds, touched at the key's centre), end the recording and stop the transport.
record_touches() {
    local hold=$1 note
    shift
    printf 'tap @@bar-play\nwait 0.5\ntap @@bar-record\nwait 0.5\n'
    for note in "$@"; do
        printf 'down 1 @@key-%s\nwait %s\nup 1 @@key-%s\nwait 0.3\n' "$note" "$hold" "$note"
    done
    printf 'wait 0.2\ntap @@bar-record\nwait 1\ntap @@bar-play\nwait 2\n'
}

# wait_for_auto_save: waits up to 10 s for the session the end of a recording saves; sets saved.
wait_for_auto_save() {
    saved=""
    for _ in $(seq 1 100); do
        saved=$(find "$sessions" -maxdepth 1 -name 'Auto Save *' | head -1)
        [ -n "$saved" ] && [ -f "$saved/session.plist" ] && return 0
        sleep 0.1
    done
    fail "no automatic save after the recording"
}

# touch_count TEXT: how many fingers touch down in touch script lines (each logs "touch down").
touch_count() {
    printf '%s\n' "$1" | grep -c '^\(tap\|down\) ' || true
}

# hear_saved_take WHAT: the host started again (after wait_for_auto_save set $saved); the browser offers that
# session first, it opens and play alone, with no key touched, sounds A3 at the output (recorded from JACK and
# measured). WHAT names the loop in the messages. Leaves the host running to the end of its touch script.
hear_saved_take() {
    cat > "$work/play.txt" << SCRIPT
$open_song
tap @@bar-play
wait 12
tap @@bar-play
wait 1
SCRIPT
    start_host "$work/play.txt"
    wait_for_line "^$app_command: \"$(basename "$saved")\" on screen\$" "the saved session"
    # The loop plays from the play button's tap on: 12 s hold several passes of it. The recording starts
    # just after that tap, before the take's first note, whose start the measurement finds; timed from the
    # song's opening instead, a slow opening moved it past the note.
    wait_for_touch $(($(touch_count "$open_song") + 1))
    sleep 0.3
    record_outputs 9
    wait "$rec_pid" || true
    rec_pid=""
    local measured level played
    measured=$("$python" "$measure" "$work/played.wav" 0.05:0.5) || fail "$1 did not sound after the restart"
    echo "$measured"
    level=$(echo "$measured" | awk '/^window 0.05/ {print $4}')
    awk -v l="$level" 'BEGIN { exit !(l > -45) }' || fail "$1 is too quiet after the restart ($level dBFS)"
    "$python" "$pitch" "$work/played.wav" 0.05 0.5 220 > "$work/pitch" || fail "cannot measure the pitch of $1"
    played=$(awk '{print $2}' "$work/pitch")
    echo "$1 sounds at $played Hz"
    awk -v f="$played" 'BEGIN { c = 1200 * log(f / 220) / log(2); exit !(c < 50 && c > -50) }' ||
        fail "$1 sounds at $played Hz, not A3 near 220 Hz"
    wait_for_touch_script_end
}
