#!/usr/bin/env bash
# Step Patterns heard as a musician plays it: under a virtual display with a private JACK server (dummy
# driver), a song whose Step Patterns machine sits between the synthesizer and the master, its loop two bars
# that strike trigger note 60 (pattern 0) over the first and 61 (pattern 1, whose steps the song holds) over
# the second, at 120 BPM with shuffle. The test taps four steps of the empty pattern 0 on the machine's grid
# and plays: from the second pass on, the recording holds every step of pattern 0 in the first bar and of
# pattern 1 in the second, each on its swung sixteenth, pass after pass, and nothing else; pictures taken while it plays show the grid
# following the pattern that plays, with the column that plays lit.
# Usage: step_patterns_test.sh APP CLOSE_TOOL WORK_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)

app_command=orvane
app_name=Orvane
# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xdotool xwd jackd jack_wait jack_rec jack_lsp

tempo=120
shuffle=0.3
hat=6 rim=1
tapped="$hat:0 $hat:4 $hat:9 $hat:14"
held="$rim:3 $rim:8 $rim:10"

# step_seconds COLUMN BAR: where a half-bar pattern's column falls, from the loop's start, at the tempo and
# shuffle: an off-beat sixteenth waits for the on-beat one, which runs slower by the shuffle.
step_seconds() {
    "$python" -c "import sys
c, bar, tempo, shuffle = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
sixteenth = 15.0 / tempo
off = 15.0 / (2 ** shuffle * tempo)
print(f'{bar * 16 * sixteenth + (c // 2) * 2 * sixteenth + (2 * sixteenth - off if c % 2 else 0.0):.5f}')" \
        "$1" "$2" "$tempo" "$shuffle"
}

inner() {
    set -euo pipefail
    period=512
    start_jack_session ivs-step-patterns-test "$period"
    rec_pid=""
    app_pid=""
    trap 'end_session "$rec_pid"' EXIT
    wait_for_jack

    sessions="$work/data/iVorthelVS/Sessions"
    template="$(dirname "$app")/resources/Templates/Template - Default"
    [ -d "$template" ] || fail "the program's resources have no default template"
    mkdir -p "$sessions"
    cp -r "$template" "$sessions/Steps"
    # shellcheck disable=SC2086
    "$python" "$here/step_patterns_song.py" "$sessions/Steps" "$tempo" "$shuffle" $held ||
        fail "cannot write the song"

    {
        printf 'wait 3\ntap @@song-picture-0\nwait 3\ntap @@bar-sessions\nwait 1.5\n'
        printf 'tap @@machine-EditPatternMachineController\nwait 1.5\n'
        printf 'locate @@step-0-0\nlocate @@step-15-15\n'
        for step in $tapped; do
            printf 'tap @@step-%s-%s\nwait 0.3\n' "${step%%:*}" "${step##*:}"
        done
        printf 'wait 1\ntap @@bar-play\nwait 20\ntap @@bar-play\nwait 1\n'
    } > "$work/steps.touch"
    "$app" --status --touch-script "$work/steps.touch" > "$work/app.log" 2> "$work/app.err" 9>&- &
    app_pid=$!
    wait_for_touch_script
    wait_for_first_frame

    expected=""
    for step in $tapped; do expected="$expected $(step_seconds "${step##*:}" 0)"; done
    for step in $held; do expected="$expected $(step_seconds "${step##*:}" 1)"; done
    loop=$("$python" -c "print(8 * 60.0 / $tempo)")

    # Pictures of the grid while the first recording runs. A recording during which the server missed cycles
    # (a loaded machine: its log says "XRun") has lost whole blocks, which moves every later step a period
    # early: the check allows as many, and a recording that still fails is made again, once, while the song
    # still plays.
    wait_for_lift 8
    heard=""
    for attempt in 1 2; do
        mark=$(wc -l < "$work/jackd.log")
        record_outputs 9
        if [ "$attempt" -eq 1 ]; then
            for shot in 0 1 2 3 4 5 6 7 8 9; do
                sleep 0.45
                window_shot "playing-$shot"
            done
        fi
        wait "$rec_pid" || true
        rec_pid=""
        xruns=$(tail -n +"$((mark + 1))" "$work/jackd.log" | grep -c "XRun" || true)
        # shellcheck disable=SC2086
        if "$python" "$here/step_onsets.py" "$work/played.wav" "$loop" 1 "$period" "$xruns" $expected; then
            heard=yes
            break
        fi
        [ "$xruns" -gt 0 ] || break
        echo "recording $attempt lost cycles to the machine's load ($xruns xruns): recording again" >&2
    done
    [ -n "$heard" ] || fail "the steps do not sound at their times in the patterns their triggers chose"
    wait_for_touch_script_end 40

    read -r x00 y00 <<< "$(place_on_screen step-0-0)"
    read -r x15 y15 <<< "$(place_on_screen step-15-15)"
    [ -n "$x15" ] || fail "the grid's cells were not found on the screen"
    read -r wx wy <<< "$(xdotool search --onlyvisible --name "^$app_name\$" getwindowgeometry --shell | \
        awk -F= '/^X=/ {x = $2} /^Y=/ {y = $2} END {print x, y}')"
    "$python" "$here/step_grid.py" $((x00 - wx)) $((y00 - wy)) $((x15 - wx)) $((y15 - wy)) 15 \
        "${tapped// /,}" "${held// /,}" "$work"/playing-*.xwd ||
        fail "the grid does not follow the pattern that plays"

    close_app
    grep -q "^orvane: closed" "$work/app.log" || fail "the host did not shut down"
}
# The part inside the virtual display runs as this script again.
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" --inside
fi
