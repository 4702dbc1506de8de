#!/usr/bin/env bash
# Starts the gallery on a virtual display, waits for its window, captures it, asks it to close and checks that
# it ends cleanly and that the capture is not blank; a real click opens the alert.
# Usage: window_test.sh GALLERY CLOSE_TOOL WORK_DIR
set -euo pipefail
gallery=$1 close_tool=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"

if ! command -v Xvfb > /dev/null || ! command -v xwd > /dev/null || ! command -v xdotool > /dev/null; then
    echo "Xvfb, xwd or xdotool missing: run scripts/setup" >&2
    exit 1
fi

inner() {
    set -euo pipefail
    "$gallery" > "$work/gallery.log" 2>&1 &
    pid=$!
    window=""
    for _ in $(seq 1 200); do
        window=$(xdotool search --onlyvisible --name "iVorthelVS Gallery" 2> /dev/null | head -1 || true)
        [ -n "$window" ] && break
        if ! kill -0 "$pid" 2> /dev/null; then
            echo "the gallery ended before showing its window" >&2
            cat "$work/gallery.log" >&2
            exit 1
        fi
        sleep 0.1
    done
    if [ -z "$window" ]; then
        echo "no window after 20 s" >&2
        kill "$pid" || true
        exit 1
    fi
    sleep 1 # let it paint
    xwd -silent -id "$window" -out "$work/window.xwd"

    # A real click on the Alert button (the gallery says where its buttons are) must open the alert.
    position=$(sed -n 's/^gallery: button 1 at //p' "$work/gallery.log" | head -1)
    if [ -z "$position" ]; then
        echo "the gallery did not say where its buttons are" >&2
        cat "$work/gallery.log" >&2
        exit 1
    fi
    xdotool mousemove $position click 1
    for _ in $(seq 1 50); do
        grep -q "^gallery: alert shown" "$work/gallery.log" && break
        sleep 0.1
    done
    if ! grep -q "^gallery: alert shown" "$work/gallery.log"; then
        echo "a click on the Alert button did not open the alert" >&2
        cat "$work/gallery.log" >&2
        exit 1
    fi
    "$close_tool" "$window"
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2> /dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2> /dev/null; then
        echo "still running 10 s after the close request" >&2
        kill -9 "$pid" || true
        exit 1
    fi
    wait "$pid" || { echo "the gallery exited with status $?" >&2; cat "$work/gallery.log" >&2; exit 1; }
    grep -q "^gallery: closed" "$work/gallery.log" || { echo "the gallery did not shut down" >&2; exit 1; }
    python3 "$here/../window/check_image.py" "$work/window.xwd" 800 600
}
# The part inside the virtual display runs as this script again.
if [ "${4:-}" = "--inside" ]; then
    inner
else
    "$here/../window/on_virtual_display.sh" "$0" "$gallery" "$close_tool" "$work" --inside
fi
