#!/usr/bin/env bash
# The application on a JACK server at another rate than its engine's 44100 Hz, on a virtual display with
# private servers (dummy driver). A MIDI A3 is played into it and recorded, first with the server at
# 44100 Hz, then at RATE; then the metronome is recorded at RATE. Checks: at RATE the program says it
# resamples and what that adds, the note sounds at the pitch it has at 44100 Hz within a cent, and the clicks
# come every half second (120 BPM) within a millisecond.
# Usage: device_rate_test.sh APP CLOSE_TOOL WORK_DIR RATE
set -euo pipefail
app=$1 close_tool=$2 work=$3 rate=$4
here=$(cd "$(dirname "$0")" && pwd)
pitch="$here/../tools/audio/pitch.py"
clicks="$here/../tools/audio/clicks.py"
period=512

# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xdotool jackd jack_wait jack_rec jack_lsp jack_midiseq jack_connect

# server_at RATE: the session's server again, at another rate.
server_at() {
    kill "$jack_pid" 2> /dev/null || true
    wait "$jack_pid" 2> /dev/null || true
    jackd --no-realtime -d dummy -r "$1" -p "$period" > "$work/jackd.log" 2>&1 9>&- &
    jack_pid=$!
    wait_for_jack
}

# start_app ARGS...: the application with --status, until its window is shown.
start_app() {
    "$app" --status "$@" > "$work/app.log" 2> "$work/app.err" 9>&- &
    app_pid=$!
    wait_for_line "^ivorthelvs: window shown" "its window"
}

# pitch_of_a3 SERVER_RATE: plays A3 (note 57) into the application for a few seconds, keeps the recording as
# $work/a3-SERVER_RATE.wav and its pitch in $work/pitch-SERVER_RATE. A recording during which the server
# missed cycles (a loaded machine: its log says "XRun") may have lost blocks, which jumps the tone's phase, or
# been cut off by the server; it is made again, up to three times. The last one that could be measured is
# kept: the comparison below goes stretch by stretch, so a few stretches with a lost cycle do not move it.
pitch_of_a3() {
    local attempt mark lost
    rm -f "$work/pitch-$1"
    for attempt in 1 2 3; do
        start_app
        wait_for_line "^ivorthelvs: preset " "its first preset"
        # Every four seconds of the server's frames, held for 3.9: the first whole one is measured.
        play_note_loop 57 $(($1 * 4)) $(($1 * 39 / 10))
        mark=$(wc -l < "$work/jackd.log")
        record_outputs 9
        wait "$rec_pid" || true
        rec_pid=""
        kill "$seq_pid" 2> /dev/null && wait "$seq_pid" 2> /dev/null || true
        seq_pid=""
        close_app
        lost=$(tail -n +"$((mark + 1))" "$work/jackd.log" | grep -c "XRun" || true)
        if "$python" "$pitch" "$work/played.wav" 0.5 3.5 220 > "$work/pitch-try"; then
            mv "$work/pitch-try" "$work/pitch-$1"
            cp "$work/played.wav" "$work/a3-$1.wav"
            [ "$lost" -gt 0 ] || return 0
        else
            [ "$lost" -gt 0 ] || break
        fi
        echo "recording $attempt at $1 Hz lost cycles to the machine's load ($lost xruns)" >&2
    done
    [ -s "$work/pitch-$1" ] && return 0
    fail "cannot measure the pitch at $1 Hz"
}

inner() {
    set -euo pipefail
    start_jack_session ivs-rate-test "$period"
    rec_pid=""
    app_pid=""
    seq_pid=""
    trap 'end_session "$rec_pid" "$seq_pid"' EXIT
    wait_for_jack

    pitch_of_a3 44100
    reference=$(awk '{print $2}' "$work/pitch-44100")
    grep -q "^ivorthelvs: Audio device: iVorthelVS, 44100 Hz$" "$work/app.log" ||
        fail "at 44100 Hz the program should play without resampling"

    server_at "$rate"
    pitch_of_a3 "$rate"
    played=$(awk '{print $2}' "$work/pitch-$rate")
    echo "A3: $reference Hz at 44100 Hz, $played Hz at $rate Hz"
    "$python" "$pitch" --against "$work/a3-44100.wav" "$work/a3-$rate.wav" 0.5 3.5 220 > "$work/cents" ||
        fail "cannot compare the pitch at $rate Hz with the one at 44100 Hz"
    awk '{ c = $2; printf "%.3f cents, quarter-second stretch by stretch\n", c; exit !(c < 1 && c > -1) }' "$work/cents" ||
        fail "A3 at $rate Hz is not the pitch it has at 44100 Hz"

    start_app --metronome
    wait_for_line "^ivorthelvs: metronome playing" "its metronome"
    grep -q "^ivorthelvs: metronome playing at 120 BPM, 2 click sounds" "$work/app.log" ||
        fail "the metronome did not start with both click files"
    record_clicks 4 0.5 4 0.1 0.35 7 0.001 || fail "at $rate Hz the metronome does not click every half second"
    close_app

    grep "^ivorthelvs: Audio device:" "$work/app.log"
    grep -q "^ivorthelvs: Audio device: iVorthelVS, $rate Hz (resampled from the engine's 44100 Hz, adds [0-9.]* ms)$" \
        "$work/app.log" || fail "at $rate Hz the program does not say it resamples"
}
if [ "${5:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" "$rate" --inside
fi
