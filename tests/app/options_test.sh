#!/usr/bin/env bash
# The command line of each program, before anything starts: help on standard output with status 0, a usage
# error on standard error with status 2 for anything unknown, and without a reachable display a one-line
# reason with status 1 instead of a crash. None of these may open a window or touch the user's files.
# Usage: options_test.sh APP WORK_DIR
set -uo pipefail
app=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export XDG_DOCUMENTS_DIR="$work/documents"
name=$(basename "$app")
failed=0

# expect STATUS STREAM PATTERN [ENV...] -- ARGS...: runs the program, checks its status and that the stream
# (out or err) has a line matching PATTERN.
expect() {
    local want=$1 stream=$2 pattern=$3
    shift 3
    local environment=()
    while [ "$1" != "--" ]; do
        environment+=("$1")
        shift
    done
    shift
    env "${environment[@]}" timeout 60 "$app" "$@" > "$work/out" 2> "$work/err" < /dev/null
    local status=$?
    if [ "$status" -ne "$want" ] || ! grep -q -- "$pattern" "$work/$stream"; then
        echo "$name $*: status $status (want $want), $stream lacks '$pattern'" >&2
        echo "--- stdout" >&2 && cat "$work/out" >&2
        echo "--- stderr" >&2 && cat "$work/err" >&2
        failed=1
    fi
}

# A screen the program shows, from its own usage line.
screen=$("$app" --help | grep -o -- '--show [a-z-]*' | head -1 | cut -d' ' -f2)
expect 0 out "^usage: $name " -- --help
expect 0 out "^usage: $name " -- -h
expect 2 err "unknown option: --bogus" -- --bogus
expect 2 err "^usage: $name " -- --status --bogus
expect 2 err "unknown option: extra" -- extra
expect 2 err "--show goes with --screenshot" -- --show "$screen"
expect 2 err "unknown screen: nowhere" -- --screenshot "$work/x.png" --show nowhere
expect 2 err "--touch-script needs a file" -- --touch-script
# The host opens one song archive given by name; the instrument opens none.
if "$app" --help | grep -q 'FILE\.ov'; then
    expect 1 err "no display is reachable" -u DISPLAY -- "$work/Song.ov"
    expect 2 err "one file at a time" -- "$work/A.ov" "$work/B.ov"
else
    expect 2 err "unknown option: .*Song.ov" -- "$work/Song.ov"
fi
# No display: a reason and status 1, never a crash (over ssh DISPLAY is unset; a stale one points nowhere).
expect 1 err "no display is reachable" -u DISPLAY --
expect 1 err "no display is reachable" DISPLAY=:87 --
expect 1 err "no display is reachable" -u DISPLAY -- --status
# The picture needs no display.
expect 0 out "screenshot written" -u DISPLAY -- --screenshot "$work/shot.png"
exit "$failed"
