#!/usr/bin/env bash
# The synthesizer's panel played inside the host as in the instrument alone: on a virtual display with a
# private JACK server (dummy driver), a touch script opens the host's first song on the synthesizer's screen,
# then drags the filter cutoff, the pitch wheel and key 60 each 100 points up and down; the X pointer
# (xdotool) does the same drags after it. After every drag the control stands where it stood (the screen did
# not swipe away) and it follows the finger: the cutoff knob's picture turns, an A3 held into the host's MIDI
# input sounds at another pitch with the wheel pushed up than pulled down, and the key plays C4. (The song's preset
# sounds alike at every cutoff, so the knob is read from the window; the unit tests hear the engine follow.)
# Usage: host_panel_drags_test.sh APP CLOSE_TOOL WORK_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
levels="$here/../tools/audio/levels.py"
check_image="$here/../tools/window/check_image.py"
region="$here/picture_region.py"

app_command=orvane
app_name=Orvane
# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xdotool xwd jackd jack_wait jack_rec jack_lsp jack_midiseq jack_connect

cutoff=control-1-22
wheel=control-1-103
key="key-60"

# The script's drags: each finger comes down on the control, moves 100 points down or up in a quick stroke
# (a swipe's speed) and holds there while the shell records, then lifts. A key sounds from the moment the
# finger comes down until it slides off, so the shell starts recording on the place line, well before the
# touch (a loaded machine starts a recorder slowly), and the finger rests on the key a fifth of a second
# before its stroke (still within a swipe's half second), or a loaded machine could take the press and the
# slide off in one go and sound nothing.
stroke() {
    local name=$1 rise=$2 step
    printf 'locate @@%s\n' "$name"
    [ "$name" = "$key" ] && printf 'wait 1.5\n'
    printf 'down 0 @@%s\n' "$name"
    [ "$name" = "$key" ] && printf 'wait 0.2\n'
    for step in 1 2 3 4 5; do
        printf 'wait 0.03\nmove 0 @@%s+0,%s\n' "$name" "$((rise * step / 5))"
    done
    printf 'wait 2.4\nup 0 @@%s+0,%s\nwait 0.4\n' "$name" "$rise"
}

# The pointer's drags, after the script: it stops at the end of the stroke until release is called. A
# fourth argument rests the pointer that long on the control before the stroke.
press_and_stroke() {
    xdotool mousemove "$1" "$2"
    sleep 0.2
    xdotool mousedown 1
    sleep "${4:-0}"
    for step in 1 2 3 4 5; do
        sleep 0.03
        xdotool mousemove "$1" "$(($2 + $3 * step / 5))"
    done
}
release() {
    xdotool mouseup 1
    sleep 0.4
}

# hold_recorded NAME: a moment into the hold, records a second of the outputs as NAME.wav (jack_rec counts
# whole seconds).
hold_recorded() {
    sleep 0.3
    record_outputs 1
    wait "$rec_pid" || true
    rec_pid=""
    mv "$work/played.wav" "$work/$1.wav"
}

# fundamental NAME: the strongest pitch between 150 and 300 Hz in the recording, the held A3 as bent.
fundamental() {
    "$python" - "$work/$1.wav" "$here/../tools/audio" << 'EOF'
import sys

import numpy as np

sys.path.insert(0, sys.argv[2])
from measure import read  # noqa: E402

rate, samples = read(sys.argv[1])
samples = samples[: int(0.9 * rate)]
if np.sqrt(np.mean(samples**2)) < 10 ** (-45 / 20):
    sys.exit("nothing sounded")
size = 16 * len(samples)
magnitude = np.abs(np.fft.rfft(samples * np.hanning(len(samples)), size))
freqs = np.fft.rfftfreq(size, 1.0 / rate)
band = (freqs > 150) & (freqs < 300)
print(f"{freqs[band][np.argmax(magnitude[band])]:.1f}")
EOF
}

# bent A B WHAT: the A3 sounds at pitches at least a semitone apart in the two recordings, the wheel held
# one way and the other.
bent() {
    local a b
    a=$(fundamental "$1") || fail "nothing sounded in $1"
    b=$(fundamental "$2") || fail "nothing sounded in $2"
    echo "$1: $a Hz, $2: $b Hz"
    awk -v a="$a" -v b="$b" 'BEGIN { r = a > b ? a / b : b / a; exit !(r > 1.059) }' || fail "$3 ($1 $a Hz, $2 $b Hz)"
}

# recorder_started: waits up to five seconds for the recorder's JACK ports.
recorder_started() {
    for _ in $(seq 50); do
        jack_lsp | grep -q '^jackrec:' && return 0
        sleep 0.1
    done
    fail "the recorder did not start"
}

# recorded_around NAME: records three seconds of the outputs as NAME.wav from now, while a key is struck.
recorded_around() {
    record_outputs 3
    wait "$rec_pid" || true
    rec_pid=""
    mv "$work/played.wav" "$work/$1.wav"
}

# plays_c4 NAME: C4 (261.6 Hz) sounds in some fifth of a second of the recording, measured in a band of its
# own where the held A3 has nothing (it stays below -70 dBFS there; the key rises above -50).
plays_c4() {
    local level windows
    windows=$(seq -f '%.1f' 0 0.1 2.7 | awk '{ printf "%s:%.1f ", $1, $1 + 0.2 }')
    # shellcheck disable=SC2086
    level=$("$python" "$levels" --band 250:275 "$work/$1.wav" $windows |
        awk 'NR == 1 || $4 > max { max = $4 } END { print max }') || fail "cannot measure $1"
    echo "$1: C4 band up to $level dBFS"
    awk -v l="$level" 'BEGIN { exit !(l > -60) }' || fail "the key struck in $1 did not play C4 ($level dBFS)"
}

# knob_turned A B WHAT: the cutoff knob's picture (the window pictures A and B, around where the script found
# it) changed between the two.
knob_turned() {
    local x y changed
    read -r x y <<< "$(sed -n "s/^$app_command: place $cutoff at \([0-9-]*\) \([0-9-]*\) on the screen\$/\1 \2/p" "$work/app.log" | head -1)"
    x=$((x - window_x)) y=$((y - window_y))
    changed=$("$python" "$region" differ "$work/$1.xwd" "$work/$2.xwd" $((x - 24)) $((y - 24)) $((x + 24)) $((y + 24))) ||
        fail "cannot compare the cutoff in $1 and $2"
    echo "$1 -> $2: $changed of the cutoff's picture changed"
    awk -v c="$changed" 'BEGIN { exit !(c > 0.05) }' || fail "$3 ($changed of its picture changed)"
}

# stays NAME: every place the script found NAME at is the first one.
stays() {
    local places
    places=$(sed -n "s/^$app_command: place $1 at \([0-9-]*\) \([0-9-]*\) on the screen\$/\1 \2/p" "$work/app.log")
    [ -n "$places" ] || fail "the script did not locate $1"
    [ "$(echo "$places" | sort -u | wc -l)" -eq 1 ] || fail "$1 moved with the drags: $(echo "$places" | tr '\n' ',')"
}

inner() {
    set -euo pipefail
    start_jack_session ivs-host-panel-drags-test 512
    rec_pid=""
    app_pid=""
    seq_pid=""
    trap 'end_session "$rec_pid" "$seq_pid"' EXIT
    wait_for_jack

    # Touches: 1 the song, 2 zoom out, 3 the synthesizer, 4-5 the cutoff up and back down, 6-7 the wheel up
    # and down, 8-9 the key down and up. Then the pointer's turn: the script only tells where the controls stand,
    # before each of its drags and after the last.
    {
        printf 'wait 4\ntap @song-picture-0\nwait 3\ntap @@bar-sessions\nwait 1.5\n'
        printf 'tap @@machine-VorthelVSController\nwait 1.5\n'
        stroke "$cutoff" -100
        stroke "$cutoff" 100
        stroke "$wheel" -100
        stroke "$wheel" 100
        stroke "$key" 100
        stroke "$key" -100
        for name in "$cutoff" "$cutoff" "$wheel" "$wheel" "$key" "$key"; do
            printf 'locate @@%s\nwait 4.5\n' "$name"
        done
        printf 'locate @@%s\nlocate @@%s\nlocate @@%s\n' "$cutoff" "$wheel" "$key"
    } > "$work/touches.txt"
    "$app" --status --touch-script "$work/touches.txt" > "$work/app.log" 2> "$work/app.err" 9>&- &
    app_pid=$!
    wait_for_touch_script
    wait_for_first_frame
    # A3 held for 3.9 s of every 4.
    play_note_loop 57 176400 171990

    window=$(xdotool search --onlyvisible --name "^$app_name\$" | head -1)
    eval "$(xdotool getwindowgeometry --shell "$window" | grep '^[XY]=')"
    window_x=$X window_y=$Y
    wait_for_touch 4
    hold_recorded touch-cutoff-up
    window_shot touch-cutoff-up
    wait_for_touch 5
    hold_recorded touch-cutoff-down
    window_shot touch-cutoff-down
    wait_for_touch 6
    hold_recorded touch-wheel-up
    wait_for_touch 7
    hold_recorded touch-wheel-down
    wait_for_lines "^$app_command: place $key " 1 "the key's first stroke"
    recorded_around touch-key-down
    wait_for_lines "^$app_command: place $key " 2 "the key's second stroke"
    recorded_around touch-key-up
    wait_for_lift 9
    window_shot touched
    for name in "$cutoff" "$wheel" "$key"; do
        stays "$name"
    done
    knob_turned touch-cutoff-up touch-cutoff-down "the cutoff dragged by touch did not turn"
    bent touch-wheel-up touch-wheel-down "the pitch wheel moved by touch did not bend the note"
    plays_c4 touch-key-down
    plays_c4 touch-key-up

    # The pointer: each drag starts where the script has just found the control.
    local n=0 x y
    for drag in cutoff:-100:pointer-cutoff-up cutoff:100:pointer-cutoff-down wheel:-100:pointer-wheel-up \
        wheel:100:pointer-wheel-down key:100:pointer-key-down key:-100:pointer-key-up; do
        IFS=: read -r _ rise name <<< "$drag"
        n=$((n + 1))
        wait_for_lines "^$app_command: place " $((6 + n)) "the place before pointer drag $n"
        read -r x y <<< "$(sed -n "s/^$app_command: place [^ ]* at \([0-9-]*\) \([0-9-]*\) on the screen\$/\1 \2/p" "$work/app.log" | sed -n "$((6 + n))p")"
        if [ "${name#pointer-key}" != "$name" ]; then
            record_outputs 3
            recorder_started
            press_and_stroke "$x" "$y" "$rise" 0.2
            wait "$rec_pid" || true
            rec_pid=""
            mv "$work/played.wav" "$work/$name.wav"
        else
            press_and_stroke "$x" "$y" "$rise"
            hold_recorded "$name"
            window_shot "$name"
        fi
        release
    done
    wait_for_touch_script_end
    window_shot pointed
    for name in "$cutoff" "$wheel" "$key"; do
        stays "$name"
    done
    knob_turned pointer-cutoff-up pointer-cutoff-down "the cutoff dragged by the pointer did not turn"
    bent pointer-wheel-up pointer-wheel-down "the pitch wheel moved by the pointer did not bend the note"
    plays_c4 pointer-key-down
    plays_c4 pointer-key-up
    "$python" "$check_image" "$work/pointed.xwd" 800 600 || fail "the synthesizer's picture is blank"

    close_app
    grep -q "^orvane: closed" "$work/app.log" || fail "the host did not shut down"
}
# The part inside the virtual display runs as this script again.
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" --inside
fi
