#!/bin/sh
# The site list's picture test: the client program started on a virtual X display with a
# "vqxc.cfg" naming an engine child, grabbed once its site is connected. Skipped (77) when
# xvfb-run is not installed.
#   site_list_picture.sh <test program> <client program>
set -eu
program=$1
client=$2
if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "xvfb-run is not installed: picture test skipped"
    exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/ui_picture.lsan.supp:print_suppressions=0"
export LSAN_OPTIONS
exec xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
    env QT_QPA_PLATFORM=xcb VQX_PICTURE_TEST=1 QT_SCALE_FACTOR=1 VQX_SITELIST_CLIENT="$client" \
    "$program" --gtest_filter='SiteListPicture.*'
