#!/usr/bin/env bash
# A song with a recorded loop leaves the host as a WAV: on a virtual display with a private JACK server
# (dummy driver), the host opens a song made from the empty default template and a touch script records A3
# (note 57) from the synthesizer's on-screen keyboard. Then it zooms out, opens the session popover, taps
# "Render to WAV" and, once the export screen is done, its OK. The documents folder already holds the
# player's own "Take.wav": the export is named after the song by the next free name, "Take Copy.wav", and the
# player's file is left as it was. The export is a WAV of 44.1 kHz, 16 bits, two channels, longer than its
# tail, that sounds A3. A screenshot of the done screen is left as done.png.
# Usage: song_export_test.sh APP CLOSE_TOOL WORK_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
measure="$here/../tools/audio/measure.py"

app_command=orvane
app_name=Orvane
# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xdotool jackd jack_wait jack_rec jack_lsp
# shellcheck source=recorded_loop.sh
. "$here/recorded_loop.sh"

# The render's tail after the song, in frames.
tail_frames=11025

# wait_for_wav: waits up to 120 s for the export's WAV in the documents folder to be finished (its size
# steady over half a second and the touch script over); sets wav.
wait_for_wav() {
    local size="" last=""
    wav=""
    for _ in $(seq 1 1200); do
        wav=$(find "$work/documents" -maxdepth 1 -name '*.wav' ! -name 'Take.wav' | head -1)
        if [ -n "$wav" ]; then
            size=$(stat -c %s "$wav")
            [ "$size" = "$last" ] && grep -q "^$app_command: touch script finished" "$work/app.log" && return 0
            last=$size
        fi
        kill -0 "$app_pid" 2> /dev/null || fail "the application ended before the export's WAV was written"
        sleep 0.5
    done
    fail "no WAV in the documents folder after the export (found: $(ls -A "$work/documents"))"
}

inner() {
    set -euo pipefail
    start_jack_session ivs-song-export-test 512
    rec_pid=""
    app_pid=""
    trap 'end_session "$rec_pid"' EXIT
    wait_for_jack
    # The documents folder is the work folder's, never the user's.
    printf 'XDG_DOCUMENTS_DIR="%s"\n' "$work/documents" > "$work/config/user-dirs.dirs"
    seed_song
    # The player's earlier export of the song, which no later one may replace.
    echo "the player's own take" > "$work/documents/Take.wav"
    cp "$work/documents/Take.wav" "$work/players-take"

    # Zoomed out, the sessions button offers the session's commands; the render takes a few seconds on a
    # loaded machine, so its OK is tapped well after.
    {
        echo "$open_song"
        record_touches 1.5 57
        printf 'tap @@bar-sessions\nwait 2\ntap @@bar-sessions\nwait 1.5\ntap @@save-render-to-wav\nwait 30\n'
        printf 'tap @@export-ok\nwait 2\n'
    } > "$work/touches.txt"
    start_host "$work/touches.txt"
    wait_for_line '^orvane: "Take" on screen$' "the song"
    wait_for_auto_save
    "$python" "$here/record_loop_notes.py" "$saved" 57 || fail "the recorded loop does not hold A3"
    wait_for_line '^orvane: export done: ' "the export's done screen" 90
    sleep 0.6
    xwd -root -silent | convert xwd:- "$work/done.png" 2> /dev/null || true
    grep '^orvane: export done: ' "$work/app.log"
    grep -q '^orvane: export done: Take Copy\.wav$' "$work/app.log" ||
        fail "the done screen does not name \"Take Copy.wav\": $(grep '^orvane: export done: ' "$work/app.log")"
    wait_for_wav
    echo "exported $(basename "$wav")"
    [ "$(basename "$wav")" = "Take Copy.wav" ] || fail "the export is \"$(basename "$wav")\", not \"Take Copy.wav\""
    cmp -s "$work/players-take" "$work/documents/Take.wav" || fail "the player's own Take.wav was replaced"
    [ "$(find "$work/documents" -maxdepth 1 -name '*.wav' | wc -l)" -eq 2 ] ||
        fail "the documents folder holds $(ls -A "$work/documents" | tr '\n' ' '), not the two WAVs"

    "$python" - "$wav" "$tail_frames" << 'PY' || fail "the exported WAV is not the song's"
import sys
import wave

with wave.open(sys.argv[1], "rb") as w:
    rate, width, channels, frames = w.getframerate(), w.getsampwidth(), w.getnchannels(), w.getnframes()
print(f"{rate} Hz, {8 * width} bits, {channels} channels, {frames} frames")
if (rate, width, channels) != (44100, 2, 2):
    sys.exit("not 44.1 kHz, 16 bits, stereo")
if frames <= int(sys.argv[2]) + rate:
    sys.exit("no more than the tail and a second")
PY
    if command -v soxi > /dev/null; then
        [ "$(soxi -r "$wav")/$(soxi -b "$wav")/$(soxi -c "$wav")" = "44100/16/2" ] ||
            fail "sox reads the WAV as $(soxi -r "$wav") Hz, $(soxi -b "$wav") bits, $(soxi -c "$wav") channels"
    fi

    measured=$("$python" "$measure" "$wav" 0.05:0.5) || fail "the exported WAV is silent"
    echo "$measured"
    level=$(echo "$measured" | awk '/^window 0.05/ {print $4}')
    awk -v l="$level" 'BEGIN { exit !(l > -45) }' || fail "the exported song is too quiet ($level dBFS)"
    # A3 and the semitones either side: A3 stands out.
    "$python" "$here/loop_tones.py" "$wav" 207.65 220 233.08 > "$work/tones" || fail "cannot measure the WAV"
    cat "$work/tones"
    awk '{ l[$2] = $4 } END { exit !(l["220"] - l["207.65"] > 15 && l["220"] - l["233.08"] > 15) }' \
        "$work/tones" || fail "the exported song does not sound A3"
    close_app
}
# The part inside the virtual display runs as this script again.
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" --inside
fi
