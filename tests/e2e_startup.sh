#!/bin/sh
# The real program in a real X window: title, size, a screenshot, then Quit.
BIN=$1
SRC=$2
. "$SRC/tests/xvfb_lib.sh"
WORK=$(mktemp -d)
trap 'stop_display; rm -rf "$WORK"' EXIT
start_display
start_app "$BIN" "$WORK"
geometry=$(xdotool getwindowgeometry "$WIN" | sed -n 's/.*Geometry: //p')
# 1341 x 862 asked by the form, widened to the layout minimum of 1345.
[ "$geometry" = "1345x862" ] || { echo "window is $geometry, expected 1345x862"; exit 1; }
screenshot "$WIN" "$WORK/startup.png"
[ -s "$WORK/startup.png" ] || { echo "no screenshot"; exit 1; }
[ -n "${TRACEBOOK_DOCS:-}" ] && cp "$WORK/startup.png" "$TRACEBOOK_DOCS/startup.png"
# Quit sits at the right end of the button row under the view frame.
click_in "$WIN" 1284 828
set +e
wait_exit "$APP_PID"
rc=$?
set -e
APP_PID=
[ "$rc" -eq 0 ] || { echo "exit code $rc"; cat "$WORK/stderr"; exit 1; }

# Timing the start with a file the window refuses gives no figure: the diagram paints behind
# the message box, and that paint must not count as the first paint of a recording.
printf 'not a recording\n' > "$WORK/bad.csv"
set +e
(cd "$WORK" && XDG_CONFIG_HOME="$WORK/.config" timeout 60 "$BIN" --exit-after-first-paint=1 \
  "$WORK/bad.csv" >"$WORK/probe.out" 2>"$WORK/probe.err")
rc=$?
set -e
[ "$rc" -eq 1 ] || { echo "refused recording timed: exit $rc"; cat "$WORK/probe.out"; exit 1; }
[ ! -s "$WORK/probe.out" ] || { echo "a figure for a refused recording: $(cat "$WORK/probe.out")"; exit 1; }
echo "startup e2e passed"
