#!/usr/bin/env bash
# How long the program takes to show itself: started on a virtual display with --status, timed from its launch
# to its "first frame painted" line, first on the null audio device (no JACK server), then on a JACK server's
# dummy driver. Each device gets one start that makes the settings and stores, untimed, then RUNS timed starts
# over them, as a user's starts are; each start is ended by a signal and waited for before the next. Printed:
# the median, fastest and slowest from the launch, and the median the program itself counts from its main.
# The figures are printed, never checked: the goal is half a second or less.
# Usage: first_frame.sh APP [RUNS]   (scripts/bench runs it as first_frame_bench)
set -euo pipefail
. "$(dirname "$0")/dummy_jack.sh"
app=$1 runs=${2:-5}
command_name=$(basename "$app")

for tool in Xvfb flock jackd jack_wait; do
    command -v "$tool" > /dev/null || { echo "$tool missing: run scripts/setup" >&2; exit 1; }
done

inner() {
    set -euo pipefail
    work=$(mktemp -d)
    app_pid="" jack_pid=""
    trap '[ -n "$app_pid" ] && kill -9 "$app_pid" 2> /dev/null; [ -n "$jack_pid" ] && kill "$jack_pid" 2> /dev/null; wait 2> /dev/null; rm -rf "$work"' EXIT

    # start_once HOME: starts the program over the settings folder HOME, waits for its first frame, ends it;
    # prints "MS_FROM_LAUNCH MS_FROM_MAIN". The launch and the line's arrival are read from the shell's own
    # clock and the line from a pipe, so no process the benchmark starts (a clock, a search, a sleep) is
    # counted in the program's time.
    start_once() {
        local home=$1 started now line="" candidate
        mkdir -p "$home/config" "$home/data" "$home/cache" "$home/documents"
        rm -f "$home/status"
        mkfifo "$home/status"
        started=${EPOCHREALTIME/[.,]/}
        XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
            XDG_DOCUMENTS_DIR="$home/documents" "$app" --status > "$home/status" 2> "$home/app.err" 9>&- 8>&- &
        app_pid=$!
        exec 8< "$home/status"
        while IFS= read -r -t 30 -u 8 candidate; do
            if [[ $candidate == "$command_name: first frame painted"* ]]; then
                line=$candidate
                break
            fi
        done
        now=${EPOCHREALTIME/[.,]/}
        if [ -z "$line" ]; then
            kill -0 "$app_pid" 2> /dev/null || { echo "the program ended" >&2; cat "$home/app.err" >&2; exit 1; }
            echo "no first frame after 30 s" >&2
            exit 1
        fi
        # What the program says while it ends goes on being read, so that it never waits on a full pipe.
        cat <&8 > /dev/null &
        local drain=$!
        exec 8<&-
        kill "$app_pid" 2> /dev/null || true
        for _ in $(seq 1 100); do
            kill -0 "$app_pid" 2> /dev/null || break
            sleep 0.1
        done
        kill -9 "$app_pid" 2> /dev/null || true
        wait "$app_pid" 2> /dev/null || true
        app_pid=""
        wait "$drain" 2> /dev/null || true
        # The program counts from its main, in milliseconds that may carry a fraction.
        echo "$(((now - started) / 1000)) $(echo "$line" | sed -E 's/.*painted ([0-9]+)[.0-9]* ms.*/\1/')"
    }

    # measure LABEL: the untimed start, then the timed ones; prints the figures.
    measure() {
        local label=$1 home="$work/$2"
        start_once "$home" > /dev/null
        for _ in $(seq 1 "$runs"); do
            start_once "$home"
        done > "$home/times"
        local launch main
        launch=$(cut -d' ' -f1 "$home/times" | sort -n | tr '\n' ' ')
        main=$(cut -d' ' -f2 "$home/times" | sort -n | tr '\n' ' ')
        echo "$launch|$main" | awk -F'|' -v label="$label" '{
            n = split($1, launch, " "); split($2, main, " "); m = int((n + 1) / 2)
            printf "first frame, %s: %d ms from the launch (median of %d, %d-%d), %d ms from main\n",
                   label, launch[m], n, launch[1], launch[n], main[m] }'
    }

    # No server to find: the program plays into the null device.
    JACK_DEFAULT_SERVER="ivs-frame-none-$$" measure "$command_name, null device" null

    start_dummy_jack "ivs-frame-$$"
    measure "$command_name, JACK dummy, 512 frames" jack
}

# The part inside the virtual display runs as this script again.
if [ "${3:-}" = "--inside" ]; then
    inner
else
    "$(dirname "$0")/../../tests/tools/window/on_virtual_display.sh" "$0" "$app" "$runs" --inside
fi
