#!/usr/bin/env bash
# A program (the modular host or the instrument) whose settings file is no file (a pipe, or a link to a
# device): on a virtual display with a private JACK server (dummy driver) it starts without reading it, tells
# the player in its window that settings will not be remembered, and at the close leaves the thing where it
# was, as it was, saying that the settings were not written.
# Usage: settings_not_a_file_test.sh APP CLOSE_TOOL WORK_DIR pipe|device-link
set -euo pipefail
app=$1 close_tool=$2 work=$3 kind=$4
here=$(cd "$(dirname "$0")" && pwd)

app_command=$(basename "$app")
app_name=iVorthelVS
[ "$app_command" = orvane ] && app_name=Orvane
# shellcheck source=app_session.sh
. "$here/app_session.sh"
require_tools flock Xvfb xdotool xwd jackd jack_wait

# Whether the settings file is still what the test made.
still_as_made() {
    case $kind in
        pipe) [ -p "$settings" ] && [ ! -L "$settings" ] ;;
        device-link) [ -L "$settings" ] && [ "$(readlink "$settings")" = /dev/zero ] ;;
    esac
}

inner() {
    set -euo pipefail
    start_jack_session ivs-settings-not-a-file-test 1024
    app_pid=""
    trap 'end_session' EXIT
    wait_for_jack

    settings="$XDG_CONFIG_HOME/iVorthelVS/UserDefaults.plist"
    mkdir -p "$(dirname "$settings")"
    rm -f "$settings"
    case $kind in
        pipe) mkfifo "$settings" && told="a pipe" ;;
        device-link) ln -s /dev/zero "$settings" && told="a link to a device" ;;
        *) fail "unknown kind $kind" ;;
    esac
    "$app" --status > "$work/app.log" 2> "$work/app.err" 9>&- &
    app_pid=$!
    wait_for_first_frame
    wait_for_line "^$app_command: settings not remembered$" "the alert that settings are not remembered"
    grep -q "settings: settings not remembered: the settings file $settings is $told, not a regular file" \
        "$work/app.err" || fail "the reason settings are not remembered was not given"
    sleep 1
    window_shot settings-not-a-file
    "$python" "$here/../tools/window/check_image.py" "$work/settings-not-a-file.xwd" 800 600
    close_app
    grep -q "^$app_command: closed" "$work/app.log" || fail "the program did not shut down"
    grep -q "^$app_command: user defaults not written: the settings file $settings is $told" "$work/app.log" ||
        fail "the close did not say that the settings were not written"
    still_as_made || fail "the settings file was replaced: $(ls -l "$settings")"
    echo "a settings file that is $told is said at the start and left as it is"
}
# The part inside the virtual display runs as this script again.
if [ "${5:-}" = "--inside" ]; then
    inner
else
    "$here/../tools/window/on_virtual_display.sh" "$0" "$app" "$close_tool" "$work" "$kind" --inside
fi
