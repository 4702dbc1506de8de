# shellcheck shell=bash
# Sourced by the application's window tests: the tools they need, the work folder as the program's settings,
# and a private JACK server on the dummy driver.

# The program under test: its command starts every status line, its name is its window's and its JACK
# client's. A test of the host program sets both before sourcing this file.
app_command=${app_command:-ivorthelvs}
app_name=${app_name:-iVorthelVS}

# The system's python3 (with the packages scripts/setup installs), not one a virtual environment puts first.
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3

require_tools() {
    for tool in "$@"; do
        if ! command -v "$tool" > /dev/null; then
            echo "$tool missing: run scripts/setup" >&2
            exit 1
        fi
    done
}

# start_jack_session NAME PERIOD [RATE]: the work folder ($work) becomes the program's settings, data, cache
# and documents;
# the JACK tests' lock is taken (JACK names a client's socket after the client alone, whatever its server, so
# tests whose clients share a name, the application's or jack_wait's, must not run side by side); a JACK
# server of this test's own starts. Sets jack_pid; children must be started with 9>&- so the lock goes with
# this shell. The server runs at RATE frames a second, 44100 unless given.
start_jack_session() {
    rm -rf "$work" && mkdir -p "$work/config" "$work/data" "$work/cache" "$work/documents"
    exec 9> "${TMPDIR:-/tmp}/ivs-jack-tests.lock"
    flock -w 200 9 || { echo "another JACK test held the lock for 200 s" >&2; exit 1; }
    export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
    export XDG_DOCUMENTS_DIR="$work/documents"
    # One name for every test's server: they run one at a time under the lock, and a server ended by force
    # leaves its entry in JACK's shared registry, which only a server of the same name takes back. Names of
    # their own filled the registry until no server could start ("Too many servers already active").
    export JACK_DEFAULT_SERVER=ivs-window-test JACK_NO_AUDIO_RESERVATION=1
    echo "JACK server of $1" > "$work/jackd.log"
    jackd --no-realtime -d dummy -r "${3:-44100}" -p "$2" >> "$work/jackd.log" 2>&1 9>&- &
    jack_pid=$!
}

# stop_child PID [SECONDS]: asks a child of this shell to end, ends it by force if it has not within SECONDS
# (5), and reaps it. A JACK client that meets its server going away in its signal handler can hang there for
# good, and a test that waited for it without a limit once stood until CI's timeout.
stop_child() {
    [ -n "$1" ] || return 0
    kill "$1" 2> /dev/null || true
    for _ in $(seq 1 $((${2:-5} * 10))); do
        kill -0 "$1" 2> /dev/null || break
        sleep 0.1
    done
    kill -9 "$1" 2> /dev/null || true
    wait "$1" 2> /dev/null || true
}

# end_session [PID...]: the EXIT trap of a session (trap 'end_session "$rec_pid"' EXIT, so the pids are read
# when it runs): stops the given helpers, the application ($app_pid), then the server once its clients are
# gone.
end_session() {
    for pid in "$@"; do
        stop_child "$pid"
    done
    if [ -n "${app_pid:-}" ]; then
        kill -9 "$app_pid" 2> /dev/null || true
        wait "$app_pid" 2> /dev/null || true
    fi
    # The server is given longer: one ended by force leaves its entry in the shared memory registry, and a
    # machine holds only a few.
    stop_child "${jack_pid:-}" 60
}

# After the caller's cleanup trap is set: waits for the server, or fails with its log.
wait_for_jack() {
    if ! jack_wait -w -t 10 > /dev/null 2>&1; then
        echo "cannot start a JACK server (jackd -d dummy):" >&2
        cat "$work/jackd.log" >&2
        exit 1
    fi
}

# fail MESSAGE: says why, then the application's output (and the files named in extra_logs), and stops.
extra_logs=()
fail() {
    echo "$1" >&2
    echo "--- stdout" >&2 && cat "$work/app.log" >&2
    echo "--- stderr" >&2 && cat "$work/app.err" >&2
    for log in "${extra_logs[@]}"; do
        [ -f "$log" ] && echo "--- $(basename "$log")" >&2 && cat "$log" >&2
    done
    exit 1
}

# wait_for_line PATTERN WHAT [SECONDS]: waits up to SECONDS (30) for a line of the application's ($app_pid)
# output matching PATTERN; fails saying it ended, or that WHAT did not come.
wait_for_line() { wait_for_lines "$1" 1 "$2" "${3:-30}"; }
# wait_for_lines PATTERN COUNT WHAT [SECONDS]: the same for COUNT such lines.
wait_for_lines() {
    local seconds=${4:-30}
    for _ in $(seq 1 $((seconds * 10))); do
        [ "$(grep -c "$1" "$work/app.log")" -ge "$2" ] && return 0
        kill -0 "$app_pid" 2> /dev/null || fail "the application ended before $3"
        sleep 0.1
    done
    fail "$3 did not come within $seconds s"
}

# The quoted name in the last status line of the application that starts with the prefix.
name_in_line() { grep "^$app_command: $1" "$work/app.log" | tail -1 | sed 's/^[^"]*"\(.*\)".*$/\1/'; }

# touch_time N [FINGER]: the monotonic time in seconds of the script's Nth finger down (of FINGER only, when
# given), from the program's status lines; lift_time N [FINGER]: of its Nth finger up, when buttons act.
touch_time() { touch_phase_time down "$@"; }
lift_time() { touch_phase_time up "$@"; }
touch_phase_time() {
    awk -v phase="$1" -v n="$2" -v f="${3:-}" '$2 == "touch" && $3 == phase && $5 == "at" {
        if ((f == "" || $4 == f) && ++seen == n) { printf "%.3f\n", $6 / 1e6; exit } }' "$work/app.log"
}

# wait_for_touch N [FINGER], wait_for_lift N [FINGER]: wait up to 60 s for the script's Nth finger down, or
# up (of FINGER only, when given).
wait_for_touch() { wait_for_touch_phase down "$@"; }
wait_for_lift() { wait_for_touch_phase up "$@"; }
wait_for_touch_phase() {
    local phase=$1
    shift
    for _ in $(seq 1 600); do
        [ -n "$(touch_phase_time "$phase" "$@")" ] && return 0
        grep -q "touch script:" "$work/app.err" && fail "the touch script stopped: $(grep 'touch script:' "$work/app.err")"
        kill -0 "$app_pid" 2> /dev/null || fail "the application ended before touch $1 ${2:-} $phase"
        sleep 0.1
    done
    fail "touch $1 ${2:-} $phase did not come within 60 s"
}

# Waits up to 30 s for the application ($app_pid) to paint its first frame.
wait_for_first_frame() {
    wait_for_line "^$app_command: first frame painted" "its first frame"
}

# Waits up to 30 s for the application ($app_pid) to start the touch script it was given.
wait_for_touch_script() {
    for _ in $(seq 1 300); do
        grep -q "^$app_command: touch script started" "$work/app.log" && return 0
        grep -q "touch script:" "$work/app.err" && fail "the touch script was refused"
        kill -0 "$app_pid" 2> /dev/null || fail "the application ended before playing"
        sleep 0.1
    done
    fail "no touch script after 30 s"
}

# play_note_loop NOTE EVERY HELD: a JACK sequencer plays NOTE held for HELD of every EVERY server frames into
# the application's MIDI input; sets seq_pid. The first loop may start before the port is wired.
play_note_loop() {
    jack_midiseq ivs-test-keys "$2" 0 "$1" "$3" > /dev/null 2>&1 9>&- &
    seq_pid=$!
    for _ in $(seq 1 200); do
        jack_connect ivs-test-keys:out "$app_name:midi_in" 2> /dev/null && return 0
        sleep 0.1
    done
    fail "cannot wire a MIDI source to $app_name:midi_in"
}

# start_tone_client: another program of the server, jack_simple_client, playing its tone on its two outputs
# (220.5 Hz on the left, three times that on the right); sets tone_pid.
start_tone_client() {
    jack_simple_client > "$work/tone.log" 2>&1 9>&- &
    tone_pid=$!
    for _ in $(seq 1 100); do
        jack_lsp 2> /dev/null | grep -q "^jack_simple_client:" && return 0
        sleep 0.1
    done
    fail "the tone client did not start"
}

# resources_with_catalogue: the program's resources in $work/resources (the program reads them there through
# IVS_RESOURCES_DIR), its device catalogue changed by the python lines read from standard input, which edit
# `catalogue`: the list of categories, each a list of devices.
resources_with_catalogue() {
    local edit
    edit=$(cat)
    mkdir -p "$work/resources"
    for file in "$(dirname "$app")/resources"/*; do
        ln -s "$(readlink -f "$file")" "$work/resources/"
    done
    rm "$work/resources/initialDevices.plist"
    "$python" -c "import plistlib
import sys

with open(sys.argv[1], 'rb') as f:
    catalogue = plistlib.load(f)
$edit
with open(sys.argv[2], 'wb') as f:
    plistlib.dump(catalogue, f)" "$(dirname "$app")/resources/initialDevices.plist" "$work/resources/initialDevices.plist"
}

# picker_with_server_programs_first: resources whose picker leaves out the catalogue's utilities and its own
# inter-app suggestions, so the server's programs are the first rows of their section, in view without
# scrolling.
picker_with_server_programs_first() {
    resources_with_catalogue << 'EOF'
UTILITIES = 8
INTER_APP = 10
catalogue[UTILITIES] = []
catalogue[INTER_APP] = []
EOF
}

# record_outputs SECONDS: records the application's two JACK outputs into $work/played.wav; sets rec_pid.
record_outputs() {
    local ports
    ports=$(jack_lsp | grep "^$app_name:" | grep -iv 'midi\|in' | head -2 | tr '\n' ' ')
    [ -n "$ports" ] || fail "the application has no JACK outputs"
    # shellcheck disable=SC2086
    jack_rec -f "$work/played.wav" -d "$1" $ports > "$work/rec.log" 2>&1 9>&- &
    rec_pid=$!
}

# record_clicks SECONDS CLICKS_ARGS...: records the outputs and checks them with clicks.py. A recording during
# which the server missed cycles (a loaded machine: its log says "XRun") has lost whole blocks, which moves
# every later click; it is made again, up to five times. Answers clicks.py's verdict on the last one.
record_clicks() {
    local seconds=$1 attempt mark xruns
    shift
    for attempt in 1 2 3 4 5; do
        mark=$(wc -l < "$work/jackd.log")
        record_outputs "$seconds"
        wait "$rec_pid" || true
        rec_pid=""
        "$python" "$clicks" "$work/played.wav" "$@" && return 0
        xruns=$(tail -n +"$((mark + 1))" "$work/jackd.log" | grep -c "XRun" || true)
        [ "$xruns" -gt 0 ] || return 1
        echo "recording $attempt lost cycles to the machine's load ($xruns xruns): recording again" >&2
    done
    return 1
}

# wait_for_touch_script_end [SECONDS]: waits up to SECONDS (30) for the end of the touch script; a script
# that stopped on a step (it says why on standard error) fails at once.
wait_for_touch_script_end() {
    local seconds=${1:-30}
    for _ in $(seq 1 $((seconds * 10))); do
        grep -q "^$app_command: touch script finished" "$work/app.log" && return 0
        grep -q "touch script:" "$work/app.err" && fail "the touch script stopped: $(grep 'touch script:' "$work/app.err")"
        kill -0 "$app_pid" 2> /dev/null || fail "the application ended before the end of its touch script"
        sleep 0.1
    done
    fail "the end of its touch script did not come within $seconds s"
}

# window_shot NAME: the program's window as $work/NAME.xwd, the picture check_image.py reads (the virtual
# display's root packs its pixels in three bytes, which it does not), and as NAME.png where ImageMagick is.
window_shot() {
    xwd -silent -id "$(xdotool search --onlyvisible --name "^$app_name\$" | head -1)" -out "$work/$1.xwd"
    convert "$work/$1.xwd" "$work/$1.png" 2> /dev/null || true
}

# place_on_screen NAME [NTH]: "X Y", where the touch script's NTH "locate @@NAME" line (the last when not
# given) found NAME on the screen.
place_on_screen() {
    sed -n "s/^$app_command: place $1 at \([0-9-]*\) \([0-9-]*\) on the screen\$/\1 \2/p" "$work/app.log" |
        sed -n "${2:-\$}p"
}

# request_close WINDOW PID: asks the window to close ($close_tool) until PID has ended, for up to 15 s. The
# toolkit reads X events when the display's socket has data: a request the X library has already taken into
# its queue during another call waits there until the next event, so the request is made again every 3 s.
request_close() {
    local try
    for try in 1 2 3 4 5; do
        if [ "$try" -eq 1 ]; then
            "$close_tool" "$1"
        else
            "$close_tool" "$1" 2> /dev/null || true # the window may be gone while the program ends
        fi
        for _ in $(seq 1 30); do
            kill -0 "$2" 2> /dev/null || return 0
            sleep 0.1
        done
    done
    return 1
}

# Asks the window to close and checks the application ($app_pid) ends cleanly within 15 s.
close_app() {
    local window status=0
    window=$(xdotool search --onlyvisible --name "^$app_name\$" 2> /dev/null | head -1 || true)
    [ -n "$window" ] || fail "no window to close"
    request_close "$window" "$app_pid" || fail "still running 15 s after the close request"
    wait "$app_pid" || status=$?
    app_pid=""
    [ "$status" -eq 0 ] || fail "the application exited with status $status"
}
