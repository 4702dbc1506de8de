# Sourced by the application's window tests: the tools they need, the work folder as the program's settings,
# and a private JACK server on the dummy driver.

require_tools() {
    for tool in "$@"; do
        if ! command -v "$tool" > /dev/null; then
            echo "$tool missing: run scripts/setup" >&2
            exit 1
        fi
    done
}

# start_jack_session NAME PERIOD: the work folder ($work) becomes the program's settings, cache and documents;
# the JACK tests' lock is taken (JACK names a client's socket after the client alone, whatever its server, so
# tests whose clients share a name, the application's or jack_wait's, must not run side by side); a JACK
# server of this test's own starts. Sets jack_pid; children must be started with 9>&- so the lock goes with
# this shell.
start_jack_session() {
    rm -rf "$work" && mkdir -p "$work/config" "$work/cache" "$work/documents"
    exec 9> "${TMPDIR:-/tmp}/ivs-jack-tests.lock"
    flock -w 200 9 || { echo "another JACK test held the lock for 200 s" >&2; exit 1; }
    export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DOCUMENTS_DIR="$work/documents"
    export JACK_DEFAULT_SERVER="$1-$$" JACK_NO_AUDIO_RESERVATION=1
    jackd --no-realtime -d dummy -r 44100 -p "$2" > "$work/jackd.log" 2>&1 9>&- &
    jack_pid=$!
}

# After the caller's cleanup trap is set: waits for the server, or fails with its log.
wait_for_jack() {
    if ! jack_wait -w -t 10 > /dev/null 2>&1; then
        echo "cannot start a JACK server (jackd -d dummy):" >&2
        cat "$work/jackd.log" >&2
        exit 1
    fi
}
