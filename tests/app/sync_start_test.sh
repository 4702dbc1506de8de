#!/usr/bin/env bash
# Two hosts on one JACK server, linked by SyncStart inside a network namespace of the test's own (only
# loopback, multicast routed over it): each turns its click on and its SyncStart button on in SESSION
# SETTINGS; then the first presses play and the second, never touched again, starts with it. Both outputs are
# recorded together and the second's clicks must fall on the first's.
# Usage: sync_start_test.sh APP CLOSE_TOOL WORK_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)

app_command=orvane
app_name=Orvane
# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xdotool jackd jack_wait jack_rec jack_lsp unshare ip

# Each opens the song it made at its first start, turns its click on and looks for a peer; the one that
# plays waits for the other to be found (the test checks it was), closes the settings, and starts and stops
# twice.
follower_script() {
    cat << 'EOF'
wait 4
tap @song-picture-0
wait 3
tap @bar-click
wait 0.5
tap @bar-settings
wait 1
tap @@settings-syncstart
wait 1
EOF
}
leader_script() {
    follower_script
    cat << 'EOF'
wait 4
# Outside the popover, which closes.
tap 900,700
wait 1
# Two starts, each stopped.
tap @bar-play
wait 3
tap @bar-play
wait 1
tap @bar-play
wait 3
tap @bar-play
wait 1
EOF
}

# start_host NAME: a host with a data folder of its own ($work/NAME); sets host_pid.
start_host() {
    local home="$work/$1"
    mkdir -p "$home/config" "$home/data" "$home/cache" "$home/documents"
    "$2" > "$home/app.touch"
    XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
        XDG_DOCUMENTS_DIR="$home/documents" \
        "$app" --status --touch-script "$home/app.touch" > "$home/app.log" 2> "$home/app.err" 9>&- &
    host_pid=$!
}

# watch_host NAME PID: the session's helpers read this host's output.
watch_host() {
    app_pid=$2
    ln -sf "$work/$1/app.log" "$work/app.log"
    ln -sf "$work/$1/app.err" "$work/app.err"
}

inner() {
    set -euo pipefail
    start_jack_session ivs-sync-start-test 512
    rec_pid=""
    app_pid=""
    follower_pid=""
    leader_pid=""
    trap 'end_session "$rec_pid" "$leader_pid" "$follower_pid"' EXIT
    wait_for_jack

    # The follower looks for a peer first, alone; the leader then finds it.
    start_host follower follower_script
    follower_pid=$host_pid
    watch_host follower "$follower_pid"
    wait_for_line "^orvane: settings show SyncStart: SEARCHING" "the follower's search" 90
    start_host leader leader_script
    leader_pid=$host_pid
    extra_logs=("$work/follower/app.log" "$work/follower/app.err")
    watch_host leader "$leader_pid"
    wait_for_line "^orvane: settings show SyncStart: MASTER" "the leader's link to the follower" 90

    # The follower's client is the server's first by that name, the leader's its second.
    follower_out="" leader_out=""
    for _ in $(seq 1 100); do
        follower_out=$(jack_lsp | grep "^$app_name:" | grep -iv 'midi\|in' | head -1 || true)
        leader_out=$(jack_lsp | grep "^$app_name-01:" | grep -iv 'midi\|in' | head -1 || true)
        [ -n "$follower_out" ] && [ -n "$leader_out" ] && break
        sleep 0.1
    done
    if [ -z "$follower_out" ] || [ -z "$leader_out" ]; then
        fail "the two hosts have no outputs: $(jack_lsp | tr '\n' ' ')"
    fi
    mark=$(wc -l < "$work/jackd.log")
    jack_rec -f "$work/played.wav" -d 16 "$leader_out" "$follower_out" > "$work/rec.log" 2>&1 9>&- &
    rec_pid=$!
    wait_for_touch_script_end 60
    # The plays are the leader's last four touches.
    awk '/^orvane: settings show SyncStart: MASTER/ && !linked { linked = NR } /^orvane: touch down/ { n[++downs] = NR }
        END { exit !(linked && downs >= 4 && linked < n[downs - 3]) }' "$work/app.log" ||
        fail "the leader played before it found the follower"
    grep -q "^orvane: transport playing" "$work/app.log" || fail "the leader did not play"
    wait "$rec_pid" || true
    rec_pid=""
    grep -q "^orvane: settings show SyncStart: \(MASTER\|SLAVE\)" "$work/follower/app.log" ||
        fail "the follower's button never said it was linked"
    grep -q "^orvane: transport playing" "$work/follower/app.log" ||
        fail "the follower did not start with the leader"
    # Cycles the server missed while it recorded move whatever follows them: then one close start is enough.
    lost=()
    if tail -n +"$((mark + 1))" "$work/jackd.log" | grep -q "XRun"; then
        lost=(--lost-cycles)
    fi
    "$python" "$here/sync_starts.py" "$work/played.wav" 0.5 2 "${lost[@]}" ||
        fail "the second host did not start and stop with the first"
}

if [ "${4:-}" = "--own-network" ]; then
    inner
elif [ "${4:-}" = "--inside" ]; then
    # Link finds its peers by multicast: only over loopback, in a network of this test's own.
    if ! unshare -rn sh -c "ip link set lo up && ip route add 224.0.0.0/4 dev lo" 2> /dev/null; then
        echo "cannot make a network namespace with only loopback up (unshare -rn and ip): not run" >&2
        exit 77
    fi
    exec unshare -rn sh -c 'ip link set lo up && ip route add 224.0.0.0/4 dev lo && exec "$0" "$@"' \
        "$0" "$app" "$close_tool" "$work" --own-network
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" --inside
fi
