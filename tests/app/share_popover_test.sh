#!/usr/bin/env bash
# The session popover's Share is an upload to the cloud: on a virtual display with a private JACK server
# (dummy driver), the host opens "Take" and taps Share in the session popover. Without cloud settings the
# export screen says at once what is missing (the settings file it looked for) and renders nothing. Then, with
# the player's cloud settings pointing at an object store of the test's own on loopback (s3rver behind the
# signature-checking proxy, over HTTPS with a certificate made here), the same Share renders, packs and
# uploads the song: the store holds "Take.ov" and the done screen says the song was shared and the name to
# download it by. Screenshots of both screens are left as refused.png and shared.png.
# Usage: share_popover_test.sh APP CLOSE_TOOL WORK_DIR S3RVER_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3 s3rver_dir=$4
here=$(cd "$(dirname "$0")" && pwd)
cloud_servers="$here/../sessions/cloud_servers.py"

app_command=orvane
app_name=Orvane
# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xdotool jackd jack_wait jack_lsp node openssl xwd
# shellcheck source=recorded_loop.sh
. "$here/recorded_loop.sh"
s3rver="$s3rver_dir/node_modules/s3rver/bin/s3rver.js"
[ -f "$s3rver" ] || { echo "s3rver missing: run scripts/setup (tools/s3rver/install.sh)" >&2; exit 1; }
extra_logs=("$work/cloud.err" "$work/first.log" "$work/first.err")

# start_store: the object store on free loopback ports, ended with this shell; sets cloud_pid and port (the
# signature-checking proxy's).
start_store() {
    openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
        -keyout "$work/key.pem" -out "$work/cert.pem" 2> /dev/null || fail "openssl cannot make a certificate"
    mkdir -p "$work/store"
    "$python" "$cloud_servers" "$s3rver" "$work/store" "$work/cert.pem" "$work/key.pem" ivs-sessions S3RVER S3RVER \
        us-east-1 > "$work/cloud.out" 2> "$work/cloud.err" 9>&- &
    cloud_pid=$!
    for _ in $(seq 1 300); do
        grep -q '^READY ' "$work/cloud.out" && break
        grep -q '^FAILED' "$work/cloud.out" && fail "the object store did not start: $(cat "$work/cloud.out")"
        kill -0 "$cloud_pid" 2> /dev/null || fail "the object store ended: $(cat "$work/cloud.out")"
        sleep 0.1
    done
    port=$(awk '/^READY / {print $2}' "$work/cloud.out")
    [ -n "$port" ] || fail "the object store did not start within 30 s"
}

# The archives in the store, by name.
stored() { find "$work/store" -type f -name '*.ov._S3rver_object' -printf '%f\n' | sed 's/\._S3rver_object$//' | sort; }

# share_touches WAIT: the song opened, the session popover's Share, WAIT seconds, then the screen's button
# (the failure's OK, or the done screen's OK).
share_touches() {
    printf '%s\ntap @@bar-sessions\nwait 2\ntap @@bar-sessions\nwait 1.5\ntap @@save-share\nwait %s\n' \
        "$open_song" "$1"
}

inner() {
    set -euo pipefail
    start_jack_session ivs-share-popover-test 512
    app_pid=""
    cloud_pid=""
    trap 'end_session "$cloud_pid"' EXIT
    wait_for_jack
    seed_song
    settings="$work/config/iVorthelVS/cloud.plist"

    # No settings: the Share says what is missing before anything is rendered.
    { share_touches 3; printf 'tap @@export-cancel\nwait 1.5\n'; } > "$work/refused.txt"
    start_host "$work/refused.txt"
    wait_for_line '^orvane: "Take" on screen$' "the song"
    wait_for_line '^orvane: export failed: ' "the refused share"
    sleep 0.6
    window_shot refused || true
    said=$(grep '^orvane: export failed: ' "$work/app.log" | tail -1)
    echo "$said"
    case "$said" in
        *"The cloud exchange is not set up: there is no $settings"*) ;;
        *) fail "the refused share does not say which settings are missing: $said" ;;
    esac
    grep -q '^orvane: export done: ' "$work/app.log" && fail "the refused share went on to a done screen"
    [ -z "$(find "$work/documents" -name '*.wav')" ] || fail "the refused share rendered: $(ls -A "$work/documents")"
    wait_for_touch_script_end
    close_app

    # The cloud set up: the same Share uploads.
    start_store
    mkdir -p "$(dirname "$settings")"
    cat > "$settings" << PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>endpoint</key><string>https://127.0.0.1:$port</string>
<key>bucket</key><string>ivs-sessions</string>
<key>region</key><string>us-east-1</string>
<key>accessKey</key><string>S3RVER</string>
<key>secretKey</key><string>S3RVER</string>
<key>caFile</key><string>$work/cert.pem</string>
</dict></plist>
PLIST
    { share_touches 40; printf 'tap @@export-ok\nwait 1.5\n'; } > "$work/shared.txt"
    start_host "$work/shared.txt"
    wait_for_line '^orvane: "Take" on screen$' "the song"
    wait_for_line '^orvane: export \(done\|failed\): ' "the end of the share" 60
    sleep 0.6
    window_shot shared || true
    said=$(grep '^orvane: export \(done\|failed\): ' "$work/app.log" | tail -1)
    echo "$said"
    [ "$said" = 'orvane: export done: Take.wav / "Take" was shared: download it by the name "Take"' ] ||
        fail "the done screen does not say the song was shared and its name: $said"
    [ "$(stored)" = "Take.ov" ] || fail "the store holds \"$(stored)\", not \"Take.ov\""
    wait_for_touch_script_end 90
    close_app
}
# The part inside the virtual display runs as this script again.
if [ "${5:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" "$s3rver_dir" --inside
fi
