#!/usr/bin/env bash
# A loop recorded from a MIDI keyboard outlives the program: on a virtual display with a private JACK server
# (dummy driver), the host opens a song made from the empty default template; recording is armed from the bar
# and the transport started, then a JACK client plays four notes into the host's MIDI input, and the record
# button ends the take, which saves the session automatically; a tap on play stops the song, and the bar
# lights neither play nor record. The saved loop must hold the four notes at the ticks they were played at.
# The host is closed and started again on the auto-saved session, and play alone sounds the four notes, each
# as far after the first as it was played.
# Usage: record_midi_test.sh APP CLOSE_TOOL WORK_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
sender="$here/../tools/midi/send_notes.py"
reader="$here/../tools/midi/read_machine_midi.py"

app_command=orvane
app_name=Orvane
# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xdotool jackd jack_wait jack_rec jack_lsp
"$python" -c "import jack" 2> /dev/null || { echo "python3-jack-client missing: run scripts/setup" >&2; exit 1; }

# shellcheck source=recorded_loop.sh
. "$here/recorded_loop.sh"

# Four notes of a keyboard, 0.5 s apart and 0.3 s long each: C4, E4, G4, B4. At the song's 120 BPM that is
# 480 ticks between notes.
notes=(60 64 67 71)
spacing=0.5

inner() {
    set -euo pipefail
    start_jack_session ivs-record-midi-test 512
    rec_pid=""
    app_pid=""
    keys_pid=""
    extra_logs=("$work/first.log" "$work/first.err" "$work/keys.log")
    trap 'end_session "$rec_pid" "$keys_pid"' EXIT
    wait_for_jack

    seed_song
    # Armed from the bar, then play: one bar of count-in (2 s) before the take.
    { echo "$open_song" && printf 'tap @@bar-record\nwait 0.5\ntap @@bar-play\nwait 5.5\ntap @@bar-record\nwait 1\ntap @@bar-play\nwait 2\n'; } > "$work/record.txt"
    start_host "$work/record.txt"
    wait_for_line '^orvane: "Take" on screen$' "the song"
    # The fifth touch starts the transport, when its finger lifts; the count-in ends 2 s later, the notes
    # follow. The notes count from that lift, so they fall on the recording's sixteenth grid and not between
    # two of its steps, where a block's jitter would round one note up and the next one down. (Counted from
    # the finger down, the tap's hold put them 50 ms and more late: by the middle of a step at 120 BPM.)
    wait_for_lift 5
    started="monotonic:$(lift_time 5)"
    plan=()
    for i in "${!notes[@]}"; do
        plan+=("$(awk -v i="$i" -v s="$spacing" 'BEGIN { printf "%.3f", 3 + i * s }'):1:${notes[$i]}:100:0.3")
    done
    "$python" "$sender" "$app_name:midi_in" "$started" "${plan[@]}" > "$work/keys.log" 2>&1 9>&- &
    keys_pid=$!
    wait "$keys_pid" || fail "the keyboard could not play into the host"
    keys_pid=""
    wait_for_touch_script_end
    # The tap on play stopped the song, and the bar says so: neither play nor record stays lit. The program
    # says the state within a twentieth of a second of a change.
    stopped="$app_command: transport stopped; bar: play off, record off"
    for _ in $(seq 1 20); do
        last_state=$(grep "^$app_command: transport " "$work/app.log" | tail -1)
        [ "$last_state" = "$stopped" ] && break
        sleep 0.1
    done
    [ "$last_state" = "$stopped" ] ||
        fail "after the tap on play the transport and the bar read: ${last_state:-nothing}"
    wait_for_auto_save

    # The loop holds the four notes, one octave shift for all (the panel's keyboard may sit elsewhere), at
    # the ticks they came at: 480 apart.
    loop_file=$(find "$saved" -maxdepth 1 -name 'VorthelVSController_*.mid' ! -name '*_initial.mid' | head -1)
    [ -n "$loop_file" ] || fail "the auto-saved session has no loop file of the synthesizer"
    "$python" "$reader" "$loop_file" > "$work/events" || fail "the saved loop file does not read"
    "$python" "$here/recorded_note_times.py" "$work/events" 480 "${notes[@]}" > "$work/recorded" ||
        fail "the saved loop does not hold the notes played at their times: $(cat "$work/recorded")"
    cat "$work/recorded"
    shift_notes=$(awk '$1 == "shift" { print $2 }' "$work/recorded")
    close_app

    # Started again on the auto-saved session: play alone sounds the notes at their times.
    cat > "$work/play.txt" << SCRIPT
$open_song
tap @@bar-play
wait 14
tap @@bar-play
wait 1
SCRIPT
    start_host "$work/play.txt"
    wait_for_line "^orvane: \"$(basename "$saved")\" on screen\$" "the auto-saved session"
    # The play tap comes some 6 s after the song is on screen.
    sleep 8
    record_outputs 10
    wait "$rec_pid" || true
    rec_pid=""
    "$python" "$here/note_onsets.py" "$work/played.wav" "$spacing" \
        $(for n in "${notes[@]}"; do echo $((n + shift_notes)); done) ||
        fail "the reopened loop does not sound the recorded notes at their times"
    wait_for_touch_script_end
    close_app
}
# The part inside the virtual display runs as this script again.
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" --inside
fi
