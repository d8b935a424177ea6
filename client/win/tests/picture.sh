#!/bin/sh
# The picture tests of the client's windows: runs one picture suite of the test program on a
# virtual X display, with the settings given after it; xdotool plays the keyboard. Skipped (77)
# when xvfb-run or xdotool is not installed.
#   picture.sh <test program> <suite> [NAME=value ...]
set -eu
program=$1
suite=$2
shift 2
for tool in xvfb-run xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is not installed: picture test skipped"
        exit 77
    fi
done
here=$(cd "$(dirname "$0")" && pwd)
LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/ui_picture.lsan.supp:print_suppressions=0"
export LSAN_OPTIONS
exec xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
    env QT_QPA_PLATFORM=xcb VQX_PICTURE_TEST=1 QT_SCALE_FACTOR=1 "$@" \
    "$program" --gtest_filter="$suite.*"
