#!/usr/bin/env bash
# Runs a command on a virtual display of its own (Xvfb, 1280x1024 unless --size says otherwise, 24 bits) and
# ends the display after it; exits with the command's status.
# Usage: on_virtual_display.sh [--size WIDTHxHEIGHT] COMMAND [ARG...]
#
# The display is numbered from 99 up, away from :0, where a program started without DISPLAY looks (JUCE
# does). The server's own lock settles which of two starts gets a number: the one that loses ends, and the
# next number is tried. The server says when it listens (-displayfd) and is waited for at the end, so the
# next test never meets a server still going away; xvfb-run leaves its server going away behind it, and a
# window test once found no display at the number it was handed.
set -euo pipefail
usage="usage: $0 [--size WIDTHxHEIGHT] COMMAND [ARG...]"
size=1280x1024
if [ "${1:-}" = "--size" ]; then
    [[ ${2:-} =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]] || { echo "$usage" >&2; exit 2; }
    size=$2
    shift 2
fi
[ $# -ge 1 ] || { echo "$usage" >&2; exit 2; }
command -v Xvfb > /dev/null || { echo "Xvfb missing: run scripts/setup" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/ivs-display.XXXXXX")
xvfb_pid=""
finish() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2> /dev/null || true
        wait "$xvfb_pid" 2> /dev/null || true
    fi
    rm -rf "$scratch"
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# start_server NUMBER: true once a server listens at NUMBER; false when it ended without (the number taken).
start_server() {
    : > "$scratch/ready"
    # Local connections only; no cookie is needed, as only this machine's clients can reach the server.
    Xvfb ":$1" -displayfd 3 -nolisten tcp -screen 0 "${size}x24" 3> "$scratch/ready" > "$scratch/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 600); do
        [ -s "$scratch/ready" ] && return 0
        if ! kill -0 "$xvfb_pid" 2> /dev/null; then
            wait "$xvfb_pid" 2> /dev/null || true
            xvfb_pid=""
            return 1
        fi
        sleep 0.05
    done
    echo "the virtual display at :$1 did not listen within 30 s:" >&2
    cat "$scratch/xvfb.log" >&2
    exit 1
}

number=99
for _ in $(seq 1 100); do
    # A number with a lock is in use (or was left by a server that died): skipped without a try.
    while [ -e "/tmp/.X$number-lock" ]; do
        number=$((number + 1))
    done
    start_server "$number" && break
    number=$((number + 1))
done
if [ -z "$xvfb_pid" ]; then
    echo "no virtual display could start:" >&2
    cat "$scratch/xvfb.log" >&2
    exit 1
fi

status=0
env -u XAUTHORITY DISPLAY=":$number" "$@" || status=$?
exit "$status"
