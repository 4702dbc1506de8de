#!/usr/bin/env bash
# A note played into the program's JACK MIDI input sounds in the cycle it arrived in: on a virtual display
# with a private JACK server (dummy driver), at 256-frame periods at the engine's 44,100 Hz and then at
# 1024-frame periods at 48,000 Hz, a JACK client plays eight notes into the program, each at another frame of
# its cycle, while another records the program's output on the same clock. Every note must start within BOUND
# frames of the frame it was sent at: the synthesizer's own note start (the frames from a note-on to its
# first sound, which the unit tests measure) and a small margin, well under either period. At 48,000 Hz the
# program resamples: the bound is then those frames at that rate plus the latency the program says the
# resampling adds, whatever frame of the cycle the note came at. A note taken a cycle late shows as a delay
# of a period or more.
# Usage: midi_delay_test.sh APP CLOSE_TOOL WORK_DIR COMMAND NAME BOUND
set -euo pipefail
app=$1 close_tool=$2 work=$3 app_command=$4 app_name=$5 bound=$6
here=$(cd "$(dirname "$0")" && pwd)
delays="$here/../tools/midi/note_delays.py"

# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xdotool jackd jack_wait jack_lsp

# server_with PERIOD RATE: the session's server again, with another period and rate.
server_with() {
    stop_child "$jack_pid"
    jackd --no-realtime -d dummy -r "$2" -p "$1" > "$work/jackd.log" 2>&1 9>&- &
    jack_pid=$!
    wait_for_jack
}

# delays_at PERIOD RATE: starts the program, measures its notes' delays into $work/delays-PERIOD, closes it.
# A run during which the server missed cycles (a loaded machine: its log says "XRun") is made again, up to
# three times.
delays_at() {
    local attempt mark added limit=$bound
    for attempt in 1 2 3; do
        mark=$(wc -l < "$work/jackd.log")
        # The first bank's first preset: a bass that starts at once and has died away before the next note.
        mkdir -p "$work/config/$app_name"
        "$python" - "$work/config/$app_name/UserDefaults.plist" << 'PY'
import plistlib, sys
with open(sys.argv[1], "wb") as f:
    plistlib.dump({"iVorthelBankIndex": 0, "iVorthelSubbankIndex": 0, "iVorthelPresetIndex": 0}, f)
PY
        "$app" --status > "$work/app.log" 2> "$work/app.err" 9>&- &
        app_pid=$!
        wait_for_first_frame
        wait_for_line "^$app_command: preset " "its first preset"
        if [ "$2" != 44100 ]; then
            added=$(sed -n "s/^$app_command: Audio device: .*, $2 Hz (resampled from the engine's 44100 Hz, adds \([0-9.]*\) ms)\$/\1/p" \
                "$work/app.log" | tail -1)
            [ -n "$added" ] || fail "at $2 Hz the program does not say what resampling adds"
            # The figure is rounded to a tenth of a millisecond.
            limit=$(awk -v b="$bound" -v r="$2" -v ms="$added" 'BEGIN { printf "%d", b * r / 44100 + (ms + 0.05) * r / 1000 + 1 }')
        fi
        if "$python" "$delays" "$app_name:midi_in" "$app_name:out_1" 57 8 "$limit" "$work/recording-$1.npz" > "$work/delays-$1" 2>&1 9>&-; then
            cat "$work/delays-$1"
            close_app
            return 0
        fi
        cat "$work/delays-$1" >&2
        close_app
        tail -n +"$((mark + 1))" "$work/jackd.log" | grep -q "XRun" || break
        echo "run $attempt at $1-frame periods lost cycles to the machine's load: again" >&2
    done
    extra_logs=("$work/delays-$1")
    fail "at $1-frame periods at $2 Hz a note did not sound within $limit frames of the frame it was sent at"
}

inner() {
    set -euo pipefail
    start_jack_session ivs-midi-delay-test 256
    app_pid=""
    trap 'end_session' EXIT
    wait_for_jack
    "$python" -c "import jack, numpy" 2> /dev/null || { echo "python3-jack-client or numpy missing: run scripts/setup" >&2; exit 1; }

    delays_at 256 44100
    server_with 1024 48000
    delays_at 1024 48000
}
if [ "${7:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" "$app_command" "$app_name" \
        "$bound" --inside
fi
