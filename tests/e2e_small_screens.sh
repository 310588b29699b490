#!/bin/sh
# The real window on ordinary screens under Xvfb: on a 1366 x 768 laptop and on 1920 x 1080 at
# 150 % it opens within the screen (its content scrolls); on a screen large enough for its form
# it opens at the form's size, as always. Screenshots of the two small screens go to docs/ when
# TRACEBOOK_DOCS is set.
BIN=$1
SRC=$2
. "$SRC/tests/xvfb_lib.sh"
WORK=$(mktemp -d)
trap 'stop_display; rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; cat "$WORK/stdout" "$WORK/stderr" 2>/dev/null; exit 1; }

# window_size: "WIDTH HEIGHT" of the main window's client area, in screen pixels
window_size() {
  xdotool getwindowgeometry --shell "$WIN" | awk -F= '/^WIDTH/ {w=$2} /^HEIGHT/ {h=$2} END {print w, h}'
}

# run_on SCREEN SCALE NAME: the window on a display of that size, at that scale; sets W and H
run_on() {
  shot="$WORK/$3.png"
  start_display "$1"
  QT_SCALE_FACTOR=$2 start_app "$BIN" "$WORK"
  sleep 1
  set -- $(window_size)
  W=$1
  H=$2
  screenshot "$WIN" "$shot"
  kill "$APP_PID"
  wait "$APP_PID" 2>/dev/null || true
  APP_PID=
  kill "$XVFB_PID"
  XVFB_PID=
  sleep 0.5
}

run_on 1366x768 1 laptop
[ "$W" -le 1366 ] && [ "$H" -le 768 ] || fail "1366x768: the window is ${W}x$H"

run_on 1920x1080 1.5 scaled
[ "$W" -le 1920 ] && [ "$H" -le 1080 ] || fail "1920x1080 at 150 %: the window is ${W}x$H"

run_on 1600x1000 1 large
[ "$H" -eq 862 ] || fail "1600x1000: the window should keep its height of 862, is $H"
[ "$W" -ge 1341 ] && [ "$W" -le 1360 ] || fail "1600x1000: the window should keep its width, is $W"

if [ -n "${TRACEBOOK_DOCS:-}" ]; then
  cp "$WORK/laptop.png" "$TRACEBOOK_DOCS/screen-1366x768.png"
  cp "$WORK/scaled.png" "$TRACEBOOK_DOCS/screen-1920x1080-150.png"
fi
echo "small screens e2e passed"
