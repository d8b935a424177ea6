#!/bin/sh
# The picture tests of the client's windows: runs one picture suite of the test program on a
# virtual X display, with the settings given after it; xdotool plays the keyboard. Skipped (77)
# when Xvfb or xdotool is not installed.
#   picture.sh <test program> <suite> [NAME=value ...]
set -eu
program=$1
suite=$2
shift 2
for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is not installed: picture test skipped"
        exit 77
    fi
done
here=$(cd "$(dirname "$0")" && pwd)
LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/ui_picture.lsan.supp:print_suppressions=0"
export LSAN_OPTIONS
# A display of its own: the server takes a free number and tells it (-displayfd), so picture
# tests started at once never pick the same one (xvfb-run -a looks for a free number before the
# server takes it, and two runs can both find the same).
work=$(mktemp -d)
xvfb=
cleanup() {
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp 3>"$work/display" \
    2>"$work/xvfb.log" &
xvfb=$!
# The number, once the server listens; nothing when it ended first.
display=
read -r display <"$work/display" || true
if [ -z "$display" ]; then
    echo "the virtual X server did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
status=0
env DISPLAY=":$display" QT_QPA_PLATFORM=xcb VQX_PICTURE_TEST=1 QT_SCALE_FACTOR=1 "$@" \
    "$program" --gtest_filter="$suite.*" || status=$?
exit "$status"
