# Sourced by the benchmarks that play on JACK. start_dummy_jack NAME: takes the JACK tests' lock (JACK names a
# client's socket after the client alone: a benchmark's must not meet a window test's), then starts a server
# named NAME on the dummy driver (44,100 Hz, 512 frames) with its log in $work/jackd.log, sets jack_pid and
# waits until it answers. Descriptor 9 keeps the lock until the benchmark ends.
start_dummy_jack() {
    exec 9> "${TMPDIR:-/tmp}/ivs-jack-tests.lock"
    flock -w 600 9 || { echo "the JACK tests held their lock for 600 s" >&2; exit 1; }
    export JACK_DEFAULT_SERVER="$1" JACK_NO_AUDIO_RESERVATION=1
    jackd --no-realtime -d dummy -r 44100 -p 512 > "$work/jackd.log" 2>&1 9>&- &
    jack_pid=$!
    jack_wait -w -t 10 > /dev/null 2>&1 9>&- ||
        { echo "cannot start jackd -d dummy" >&2; cat "$work/jackd.log" >&2; exit 1; }
}
