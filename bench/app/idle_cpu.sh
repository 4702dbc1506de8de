#!/usr/bin/env bash
# What the program costs while it does nothing: started on a virtual display with nothing playing and nothing
# animating, left to settle, then its processor time read from /proc over a fixed span. Printed as a share
# of one core, first on the null audio device (no JACK server), then on a JACK server's dummy driver, where
# JACK's process thread renders the silent graph every cycle; the threads that cost most are named, each with
# how often it was switched in (a sleeping thread's wake-ups, which is most of what idle costs). The figures are
# printed, never checked: the goal is under 1% of a core. Given juce_window_idle, an empty JUCE window, it
# prints the toolkit's own floor (no audio, so no JACK run).
# Usage: idle_cpu.sh APP [SECONDS]   (scripts/bench runs it as idle_cpu_bench)
set -euo pipefail
. "$(dirname "$0")/dummy_jack.sh"
app=$1 seconds=${2:-10}
settle_seconds=8 # the start preset, its echoes and the first paints
has_audio=1
case $(basename "$app") in
    orvane) window_name=Orvane ;;
    juce_window_idle) window_name="JUCE window" has_audio=0 ;;
    *) window_name=iVorthelVS ;;
esac

for tool in Xvfb flock xdotool jackd jack_wait; do
    command -v "$tool" > /dev/null || { echo "$tool missing: run scripts/setup" >&2; exit 1; }
done

inner() {
    set -euo pipefail
    work=$(mktemp -d)
    app_pid="" jack_pid=""
    trap '[ -n "$app_pid" ] && kill -9 "$app_pid" 2> /dev/null; [ -n "$jack_pid" ] && kill "$jack_pid" 2> /dev/null; wait 2> /dev/null; rm -rf "$work"' EXIT
    ticks=$(getconf CLK_TCK)

    # The ticks and context switches of each thread of PID, as "id ticks switches name" lines (the name may
    # hold spaces: they become "_"; the main thread, which shares the program's name with the audio device's
    # thread, is called "main").
    thread_ticks() {
        local task switches
        for task in /proc/"$1"/task/*; do
            switches=$(awk '/_ctxt_switches:/ { sum += $2 } END { print sum + 0 }' "$task/status" 2> /dev/null || echo 0)
            sed -E 's/^([0-9]+) \((.*)\) [A-Za-z] (.*)$/\1 \3 \2/' "$task/stat" 2> /dev/null |
                awk -v main="$1" -v switches="$switches" '{ name = $51; for (i = 52; i <= NF; ++i) name = name "_" $i
                    print $1, $12 + $13, switches, ($1 == main ? "main" : name) }' || true
        done
    }
    total_ticks() { thread_ticks "$1" | awk '{ sum += $2 } END { print sum + 0 }'; }

    # measure LABEL: starts the program with its own settings folder, lets it settle, prints its idle cost.
    measure() {
        local label=$1 home="$work/$2"
        mkdir -p "$home/config" "$home/data" "$home/cache" "$home/documents"
        XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
            XDG_DOCUMENTS_DIR="$home/documents" "$app" > "$home/app.log" 2> "$home/app.err" 9>&- &
        app_pid=$!
        # Without --status: its reporting timer is not part of what the program costs.
        local window=""
        for _ in $(seq 1 300); do
            window=$(xdotool search --onlyvisible --name "^$window_name\$" 2> /dev/null | head -1 || true)
            [ -n "$window" ] && break
            kill -0 "$app_pid" 2> /dev/null || { echo "$label: the program ended" >&2; cat "$home/app.err" >&2; exit 1; }
            sleep 0.1
        done
        [ -n "$window" ] || { echo "$label: no window after 30 s" >&2; exit 1; }
        sleep "$settle_seconds"

        thread_ticks "$app_pid" | sort > "$home/before"
        local start end
        start=$(total_ticks "$app_pid")
        sleep "$seconds"
        end=$(total_ticks "$app_pid")
        thread_ticks "$app_pid" | sort > "$home/after"
        awk -v label="$label" -v s="$seconds" -v t="$ticks" -v d=$((end - start)) \
            'BEGIN { printf "idle, %s: %.2f%% of one core over %d s\n", label, 100 * d / t / s, s }'
        # The threads that ran, costliest first, with their wake-ups per second (threads of one name summed; a
        # thread that came meanwhile counts from zero).
        join -a 2 -e 0 -o 2.4,2.2,1.2,2.3,1.3 "$home/before" "$home/after" |
            awk -v s="$seconds" -v t="$ticks" '{ cost[$1] += $2 - $3; wakes[$1] += $4 - $5 }
                END { for (n in cost) if (cost[n] > 0 || wakes[n] >= s)
                    printf "    %-24s %.2f%%  %6.0f wake-ups/s\n", n, 100 * cost[n] / t / s, wakes[n] / s }' |
            sort -k2 -rn | head -6
        kill "$app_pid" 2> /dev/null || true
        wait "$app_pid" 2> /dev/null || true
        app_pid=""
    }

    # No server to find: the program plays into the null device.
    if [ "$has_audio" = 0 ]; then
        measure "$(basename "$app"), no audio" null
        return 0
    fi
    JACK_DEFAULT_SERVER="ivs-idle-none-$$" measure "$(basename "$app"), null device" null

    start_dummy_jack "ivs-idle-$$"
    measure "$(basename "$app"), JACK dummy, 512 frames" jack
}

# The part inside the virtual display runs as this script again.
if [ "${3:-}" = "--inside" ]; then
    inner
else
    "$(dirname "$0")/../../tests/tools/window/on_virtual_display.sh" "$0" "$app" "$seconds" --inside
fi
