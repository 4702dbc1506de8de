#!/usr/bin/env bash
# A song goes to the cloud and comes back: on a virtual display with a private JACK server (dummy driver) and
# an object store of the test's own on loopback (s3rver behind the signature-checking proxy, over HTTPS with a
# certificate made here), the player's cloud settings point at that store. The host opens "Take", records A3
# (note 57) from the synthesizer's keyboard, and the share reminder that follows the recording is answered
# with Share: the song is rendered, packed and uploaded. The host starts again, the song browser's "Download a
# Shared Song" asks the name (typed on the X keyboard), the song comes down into a new song that opens, and
# playing it sounds A3 at the output.
# Usage: song_share_test.sh APP CLOSE_TOOL WORK_DIR S3RVER_DIR
set -euo pipefail
app=$1 close_tool=$2 work=$3 s3rver_dir=$4
here=$(cd "$(dirname "$0")" && pwd)
cloud_servers="$here/../sessions/cloud_servers.py"

app_command=orvane
app_name=Orvane
# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xdotool jackd jack_wait jack_rec jack_lsp node openssl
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

# write_settings: the player's cloud settings, pointing at the store; and a record count that brings the
# share reminder at the end of the next recording.
write_settings() {
    mkdir -p "$work/config/iVorthelVS"
    cat > "$work/config/iVorthelVS/cloud.plist" << PLIST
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
    cat > "$work/config/iVorthelVS/UserDefaults.plist" << PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>shareReminder_recCount</key><integer>5</integer>
</dict></plist>
PLIST
}

# How many songs the user has (folders in the sessions folder).
song_count() { find "$sessions" -mindepth 1 -maxdepth 1 -type d | wc -l; }

# The archives in the store, by name.
stored() { find "$work/store" -type f -name '*.ov._S3rver_object' -printf '%f\n' | sed 's/\._S3rver_object$//' | sort; }

# Where the question's name field lands in the window (its frame and title bar included).
name_field=(516 428)

# type_song_name NAME: clicks the question's name field and types the name and Return on the X keyboard,
# again until the program checks that name (a busy machine may drop keys before the window has the focus),
# for up to 30 s. Each try waits 15 s for the check: a click after the question was answered would land on
# the browser under the fading-in popover and open another song.
type_song_name() {
    local attempt window checking="^orvane: checking \"$1.ov\" in the cloud\$"
    window=$(xdotool search --onlyvisible --name "^$app_name\$" 2> /dev/null | head -1 || true)
    [ -n "$window" ] || fail "no window named $app_name"
    for attempt in 1 2; do
        grep -q "$checking" "$work/app.log" && return 0
        xdotool windowfocus --sync "$window" 2> /dev/null || true
        xdotool mousemove --window "$window" "${name_field[@]}" click 1
        xdotool key --clearmodifiers ctrl+a
        xdotool type --delay 30 "$1"
        xdotool key Return
        for _ in $(seq 1 150); do
            grep -q "$checking" "$work/app.log" && return 0
            grep -q '^orvane: ".*" cannot be the name of a shared song$' "$work/app.log" &&
                fail "the name did not arrive whole: $(grep 'cannot be the name' "$work/app.log")"
            sleep 0.1
        done
        echo "the typed name did not arrive (attempt $attempt)" >&2
    done
    fail "the typed name did not arrive"
}

inner() {
    set -euo pipefail
    start_jack_session ivs-song-share-test 512
    rec_pid=""
    app_pid=""
    cloud_pid=""
    trap 'end_session "$rec_pid" "$cloud_pid"' EXIT
    wait_for_jack
    start_store
    write_settings
    seed_song

    # Sharing: the reminder hangs from the sessions button once the recording ends; its Share renders, packs
    # and uploads, which takes a while on a loaded machine, so the export's OK comes well after.
    {
        echo "$open_song"
        record_touches 1.5 57
        printf 'tap @@reminder-share\nwait 40\ntap @@export-ok\nwait 2\n'
    } > "$work/touches.txt"
    start_host "$work/touches.txt"
    wait_for_line '^orvane: "Take" on screen$' "the song"
    wait_for_auto_save
    "$python" "$here/record_loop_notes.py" "$saved" 57 || fail "the recorded loop does not hold A3"
    # The script's wait for the upload alone is 40 s: the auto-save can come well before its end.
    wait_for_touch_script_end 90
    close_app
    shared=$(stored)
    [ "$(echo "$shared" | grep -c .)" -eq 1 ] || fail "the store holds \"$shared\", not one song"
    name=${shared%.ov}
    echo "shared as \"$shared\""

    # Fetching it back: the browser's button, the name typed, the download under its popover, the new song
    # opened and played.
    before=$(song_count)
    cat > "$work/fetch.txt" << SCRIPT
wait 3
tap @@download-shared
wait 30
tap @@bar-play
wait 12
tap @@bar-play
wait 1
SCRIPT
    start_host "$work/fetch.txt"
    wait_for_line '^orvane: asking the name of a shared song$' "the question of the song's name"
    type_song_name "$name"
    wait_for_line "^orvane: downloading \"$shared\"\$" "the download"
    wait_for_line '^orvane: Downloaded "' "the end of the download"
    fetched=$(grep '^orvane: Downloaded "' "$work/app.log" | tail -1 | sed 's/^[^"]*"\(.*\)".*$/\1/')
    wait_for_line "^orvane: \"$fetched\" on screen\$" "the downloaded song on screen"
    [ -d "$sessions/$fetched" ] || fail "the downloaded song \"$fetched\" is not on disk"
    [ "$(grep -c '^orvane: opening "' "$work/app.log")" -eq 1 ] ||
        fail "songs besides the downloaded one were opened: $(grep '^orvane: opening "' "$work/app.log" | tr '\n' ' ')"
    after=$(song_count)
    [ "$after" -eq $((before + 1)) ] || fail "$after songs after the download, not $((before + 1))"
    "$python" "$here/record_loop_notes.py" "$sessions/$fetched" 57 || fail "the downloaded loop does not hold A3"

    # Played from the play button's tap on: 12 s hold several passes of the loop.
    wait_for_touch 2
    sleep 8
    record_outputs 9
    wait "$rec_pid" || true
    rec_pid=""
    measured=$("$python" "$measure" "$work/played.wav" 0.05:0.5) || fail "the downloaded song is silent"
    echo "$measured"
    level=$(echo "$measured" | awk '/^window 0.05/ {print $4}')
    awk -v l="$level" 'BEGIN { exit !(l > -45) }' || fail "the downloaded song is too quiet ($level dBFS)"
    "$python" "$pitch" "$work/played.wav" 0.05 0.5 220 > "$work/pitch" || fail "cannot measure the pitch"
    played=$(awk '{print $2}' "$work/pitch")
    echo "the downloaded song sounds at $played Hz"
    awk -v f="$played" 'BEGIN { c = 1200 * log(f / 220) / log(2); exit !(c < 50 && c > -50) }' ||
        fail "the downloaded song sounds at $played Hz, not A3 near 220 Hz"
    if command -v sox > /dev/null; then
        sox "$work/played.wav" -n stat 2>&1 | grep -E '^(RMS|Maximum) +amplitude' || true
    fi
    wait_for_touch_script_end
    close_app
}
# The part inside the virtual display runs as this script again.
if [ "${5:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" "$s3rver_dir" --inside
fi
