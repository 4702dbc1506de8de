#!/usr/bin/env bash
# Starts the application on a virtual display with a private JACK server (dummy driver), plays a note into its
# JACK MIDI input, and checks: the window shows and is not blank, the note sounds (the master meter moves,
# and not before the note), the focus leaving and coming back makes it resign and become active, a close
# request ends the program cleanly, and the user defaults were written.
# Usage: window_test.sh APP CLOSE_TOOL WORK_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
check_image="$here/../tools/window/check_image.py"

# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xwd xdotool xmessage jackd jack_wait jack_midiseq jack_connect

inner() {
    set -euo pipefail
    # The program's settings and store live in the work folder; the JACK server is this test's alone.
    start_jack_session ivs-app-test 1024
    seq_pid=""
    app_pid=""
    other_pid=""
    trap 'end_session "$seq_pid" "$other_pid"' EXIT
    wait_for_jack

    "$app" --status > "$work/app.log" 2> "$work/app.err" 9>&- &
    app_pid=$!
    window=""
    for _ in $(seq 1 300); do
        window=$(xdotool search --onlyvisible --name "^iVorthelVS$" 2> /dev/null | head -1 || true)
        [ -n "$window" ] && grep -q "^ivorthelvs: first frame painted" "$work/app.log" && break
        kill -0 "$app_pid" 2> /dev/null || fail "the application ended before showing its window"
        sleep 0.1
    done
    [ -n "$window" ] || fail "no window after 30 s"
    grep -q "^ivorthelvs: window shown, output iVorthelVS$" "$work/app.log" ||
        fail "the application did not play through the JACK server"
    grep -q "^ivorthelvs: first frame painted" "$work/app.log" || fail "no frame painted"
    grep "^ivorthelvs: first frame painted" "$work/app.log"
    grep -q "^IVORTHELVS v" "$work/app.err" || fail "no build summary on standard error"
    grep -q "^ivorthelvs: master meter moved" "$work/app.log" && fail "the master meter moved before any note"

    sleep 1 # let it paint
    xwd -silent -id "$window" -out "$work/window.xwd"

    # A note held on middle C, played into the application's MIDI input.
    play_note_loop 60 22050 20000
    for _ in $(seq 1 200); do
        grep -q "^ivorthelvs: master meter moved" "$work/app.log" && break
        sleep 0.1
    done
    grep -q "^ivorthelvs: master meter moved" "$work/app.log" || fail "a note played in did not move the master meter"
    kill "$seq_pid" && wait "$seq_pid" 2> /dev/null || true
    seq_pid=""

    # The focus going to another window and coming back: the application resigns, then is active again.
    last_focus_line() { grep -E "^ivorthelvs: (active|resigned active)$" "$work/app.log" | tail -1; }
    # Each wait ends as soon as its line comes; the long limits are for a busy machine.
    wait_for_focus_line() {
        for _ in $(seq 1 "${2:-200}"); do
            [ "$(last_focus_line)" = "ivorthelvs: $1" ] && return 0
            sleep 0.1
        done
        return 1
    }
    # focus_step TARGET FROM LINE: gives TARGET the focus until the application says LINE. JUCE reads the
    # focus as it is when it handles a focus event, not as the event says, so a change that comes before
    # the application has handled the one before goes unseen (there is no window manager to space them
    # out): such a try is made again from FROM, after a pause for the application to catch up.
    focus_step() {
        xdotool windowfocus "$1"
        for _ in 1 2 3 4; do
            wait_for_focus_line "$3" 60 && return 0
            echo "focus: no \"$3\" yet, trying again" >&2
            xdotool windowfocus "$2"
            sleep 1
            xdotool windowfocus "$1"
        done
        return 1
    }
    xmessage -name ivs-test-other "elsewhere" > /dev/null 2>&1 &
    other_pid=$!
    other=""
    for _ in $(seq 1 200); do
        other=$(xdotool search --onlyvisible --name "^ivs-test-other$" 2> /dev/null | head -1 || true)
        [ -n "$other" ] && break
        sleep 0.1
    done
    [ -n "$other" ] || fail "no second window to take the focus"
    focus_step "$window" "$other" "active" || fail "the focused window did not make the application active"
    focus_step "$other" "$window" "resigned active" || fail "losing the focus did not make the application resign"
    focus_step "$window" "$other" "active" || fail "the focus coming back did not make the application active"
    kill "$other_pid" && wait "$other_pid" 2> /dev/null || true
    other_pid=""

    close_app
    grep -q "^ivorthelvs: closed" "$work/app.log" || fail "the application did not shut down"
    defaults="$work/config/iVorthelVS/UserDefaults.plist"
    [ -f "$defaults" ] || fail "no user defaults at $defaults"
    grep -q "iVorthelPresetIndex" "$defaults" || fail "the user defaults lack the preset chosen"
    python3 "$check_image" "$work/window.xwd" 800 600
}
# The part inside the virtual display runs as this script again.
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" --inside
fi
