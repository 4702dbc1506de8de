#!/usr/bin/env bash
# The instrument's USE IN ORVANE leads into the host: on a virtual display with a private JACK server (dummy
# driver), a touch script steps the instrument to the next factory preset, saves it as a user preset, opens
# the I/O popover's offer and presses its button. The instrument ends cleanly and the host comes up in its
# place (no "already running"), its window shown and painted; a note played into the host's MIDI input moves
# its master meter; the host's synthesizer read the user preset (the preset index it writes as it starts holds
# it beside the factory one) and the instrument's settings, written before the host started, are all still
# there after the host closes.
# Usage: use_in_orvane_test.sh APP CLOSE_TOOL WORK_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
check_image="$here/../tools/window/check_image.py"

# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xdotool xwd jackd jack_wait jack_midiseq jack_connect

# The user bank's presets that hold NAME, in the preset store's folders.
holding() {
    local count=0 bank
    for bank in $(grep -rlF --include=NomPreset "MyPresets" "$work/cache" 2> /dev/null); do
        count=$((count + $(grep -rlF --include=NomInstrument "$1" "$(dirname "$bank")" | wc -l)))
    done
    echo "$count"
}

inner() {
    set -euo pipefail
    start_jack_session ivs-use-in-orvane-test 512
    app_pid=""
    host_pid=""
    seq_pid=""
    trap 'end_session "$seq_pid" "$host_pid"' EXIT
    wait_for_jack

    cat > "$work/touches.txt" << 'EOF'
wait 3
tap @next-preset
wait 2
tap @@save-preset
wait 1.5
tap @@name-done
wait 2
tap @@io
wait 1.5
tap @@offer-orvane
wait 1.5
tap @@use-in-orvane
wait 5
EOF
    "$app" --status --touch-script "$work/touches.txt" > "$work/app.log" 2> "$work/app.err" 9>&- &
    app_pid=$!
    wait_for_touch_script
    wait_for_first_frame

    # The factory preset stepped to is the one the instrument remembers; the save then shows the user's.
    wait_for_touch 2
    factory=$(sed -n 's/^ivorthelvs: preset //p' "$work/app.log" | tail -1)
    wait_for_touch 4
    sleep 0.5
    saved=$(sed -n 's/^ivorthelvs: preset //p' "$work/app.log" | tail -1)
    [ -n "$saved" ] || fail "no preset was shown after the save"
    [ "$(holding "$saved")" -ge 1 ] || fail "\"$saved\" was not saved into the user bank"
    # The preset index as the instrument leaves it: the host writes it again from the store as it starts.
    index=$(find "$work/cache" -name ambt.dat | head -1)
    [ -n "$index" ] || fail "no preset index"
    touch -d '2000-01-01' "$index"
    wait_for_lift 5
    sleep 1.2
    window_shot offer

    # The button ends the instrument, which starts the host once it has let go.
    wait_for_line "^ivorthelvs: handed over to orvane, process [0-9]*$" "the hand-over" 60
    host_pid=$(sed -n 's/^ivorthelvs: handed over to orvane, process \([0-9]*\)$/\1/p' "$work/app.log")
    status=0
    wait "$app_pid" || status=$?
    app_pid=""
    [ "$status" -eq 0 ] || fail "the instrument ended with status $status"
    grep -q "^ivorthelvs: closed$" "$work/app.log" || fail "the instrument did not shut down"
    settings="$work/config/iVorthelVS/UserDefaults.plist"
    kept=$(grep -o '<key>[^<]*</key>' "$settings" | sort)
    grep -qF "<string>$factory</string>" "$settings" || fail "the instrument did not keep its start preset"

    # From here the host, whose lines follow the instrument's.
    app_pid=$host_pid
    app_command=orvane
    app_name=Orvane
    wait_for_first_frame
    grep -q "already running" "$work/app.err" && fail "the host found the instrument still running"
    grep -q "^orvane: window shown, output Orvane$" "$work/app.log" ||
        fail "the host did not play through the JACK server"
    wait_for_line "^orvane: preset " "the host's synthesizer's preset"
    sleep 1
    window_shot host
    "$python" "$check_image" "$work/host.xwd" 800 600

    play_note_loop 57 22050 20000
    wait_for_line "^orvane: master meter moved" "a note through the host's synthesizer"
    kill "$seq_pid" 2> /dev/null && wait "$seq_pid" 2> /dev/null || true
    seq_pid=""

    # The user's preset beside the factory one it was saved from (when it kept that name): both are in the
    # index the host's synthesizer wrote from what it read.
    [ "$(find "$index" -newermt '2001-01-01')" = "$index" ] || fail "the host's synthesizer read no presets"
    copies=$(grep -aoF "$saved" "$index" | wc -l)
    wanted=1
    [ "$saved" = "$factory" ] && wanted=2
    [ "$copies" -ge "$wanted" ] || fail "the host's synthesizer has no user preset \"$saved\" ($copies in its index)"

    window=$(xdotool search --onlyvisible --name "^Orvane$" | head -1)
    request_close "$window" "$host_pid" || fail "the host still runs 15 s after the close request"
    app_pid=""
    host_pid=""
    grep -q "^orvane: closed" "$work/app.log" || fail "the host did not shut down"
    [ "$(holding "$saved")" -ge 1 ] || fail "\"$saved\" is gone from the user bank"
    # The host keeps every setting the instrument left (the synthesizer's start preset follows what the
    # host's synthesizer plays, as it does in the instrument).
    lost=$(comm -23 <(echo "$kept") <(grep -o '<key>[^<]*</key>' "$settings" | sort))
    [ -z "$lost" ] || fail "the instrument's settings lost: $lost"
    echo "handed over to the host, which plays and holds \"$saved\"; the instrument's settings are kept"
}
# The part inside the virtual display runs as this script again.
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" --inside
fi
