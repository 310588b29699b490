#!/bin/sh
# The Debian package as a user gets it: unpacked into a temporary root, its
# program started the way its desktop entry starts it, at a scale factor of 2.
# Shortcuts format text (also keys that X11 text fields bind otherwise), open
# a recording and save the template into the documents folder the desktop
# start uses. A second start from a shell, with fonts at 144 DPI and no
# scaling, keeps the shell's folder. Both leave a screenshot to look at.
BIN=$1
SRC=$2
. "$SRC/tests/xvfb_lib.sh"
: "${TRACEBOOK_PACKAGE_DIR:?set by CTest to the folder holding the built package}"
set -- "$TRACEBOOK_PACKAGE_DIR"/tracebook_*.deb
DEB=$1
[ -s "$DEB" ] || { echo "no package in $TRACEBOOK_PACKAGE_DIR"; exit 1; }
WORK=$(mktemp -d)
trap 'stop_display; rm -rf "$WORK"' EXIT
fail() {
  echo "FAIL: $*"
  cat "$WORK"/*.out "$WORK"/*.err 2>/dev/null
  exit 1
}

ROOT=$WORK/root
dpkg-deb -x "$DEB" "$ROOT"
APP=$ROOT/usr/bin/tracebook
ENTRY=$ROOT/usr/share/applications/org.tracebook.Tracebook.desktop
[ -x "$APP" ] || fail "no usr/bin/tracebook in the package"
cp "$SRC/data/example.csv" "$WORK/example.csv"
start_display 2800x1800

# As the desktop entry starts it: its Exec line, with the unpacked binary.
exec_line=$(sed -n 's/^Exec=//p' "$ENTRY")
[ -n "$exec_line" ] || fail "no Exec line"
command=$(echo "$exec_line" | sed "s|tracebook %f\$|$APP|")
HOME1=$WORK/home1
mkdir -p "$HOME1" "$WORK/launcher"
cd "$WORK/launcher"
# shellcheck disable=SC2086 # the Exec line is split into words, as launchers do
HOME=$HOME1 XDG_CONFIG_HOME=$HOME1/.config QT_SCALE_FACTOR=2 $command \
  >"$WORK/desktop.out" 2>"$WORK/desktop.err" &
APP_PID=$!
WIN=$(wait_window "Orvane Tracebook") || fail "no window"
sleep 1.5
DOCS=$HOME1/Documents/Tracebook
[ -d "$DOCS" ] || fail "documents working folder not created"
[ "$(readlink /proc/$APP_PID/cwd)" = "$DOCS" ] || fail "works in $(readlink /proc/$APP_PID/cwd)"
geometry=$(xdotool getwindowgeometry "$WIN" | sed -n 's/.*Geometry: //p')
[ "$geometry" = "2690x1724" ] || fail "window is $geometry at scale 2, expected 2690x1724"
xprop -id "$WIN" WM_CLASS | grep -q '"Tracebook"' || fail "WM_CLASS: $(xprop -id "$WIN" WM_CLASS)"
xprop -id "$WIN" _NET_WM_ICON | grep -aq 'Icon (48 x 48)' || fail "no window icon"

# A heading, selected and made bold with Ctrl+B. Ctrl+U and Ctrl+E are line
# editing keys of X11 text fields; pressed in the picture width box they still
# underline and centre the report's selection.
click_in "$WIN" 660 690
xdotool type --delay 20 "Pump test run 12"
xdotool key ctrl+a ctrl+b
click_in "$WIN" 1490 1520
xdotool key ctrl+u ctrl+e
sleep 0.3
# Back in the report, below its text: the cursor goes to the end.
click_in "$WIN" 660 1300
xdotool key Return
xdotool type --delay 10 "Loaded with Ctrl+O."
# Open the example recording with Ctrl+O and place a cursor in it.
xdotool key ctrl+o
dlg=$(wait_window "Open File") || fail "Ctrl+O opened no dialog"
xdotool windowfocus --sync "$dlg" 2>/dev/null || true
sleep 0.8
xdotool type --delay 20 "$WORK/example.csv"
xdotool key Return
wait_gone "$dlg" || fail "open dialog stayed open"
sleep 1.5
click_in "$WIN" 1900 840 3
# Save the template with Ctrl+S; it lands in the documents folder.
xdotool key ctrl+s
dlg=$(wait_window "Save document") || fail "Ctrl+S opened no dialog"
xdotool windowfocus --sync "$dlg" 2>/dev/null || true
sleep 0.8
xdotool key ctrl+a
xdotool type --delay 20 "keys"
xdotool key Return
wait_gone "$dlg" || fail "save dialog stayed open"
wait_file "$DOCS/templates/keys.html" || fail "template not saved in the documents folder"
html=$DOCS/templates/keys.html
grep -q 'align="center"' "$html" || fail "Ctrl+E did not centre the heading"
grep -q 'font-weight:[67]00' "$html" || fail "Ctrl+B did not make the heading bold"
grep -q 'text-decoration: underline' "$html" || fail "Ctrl+U did not underline the heading"
click_in "$WIN" 1600 160
sleep 0.5
screenshot "$WIN" "$WORK/scale2.png"
xdotool key ctrl+q
set +e
wait_exit "$APP_PID"
rc=$?
set -e
APP_PID=
[ "$rc" -eq 0 ] || fail "exit code $rc after Ctrl+Q"

# From a shell: the shell's folder stays the working folder. Fonts at 144 DPI
# without scaling make the texts half as large again as the form expects.
HOME2=$WORK/home2
mkdir -p "$HOME2" "$WORK/shell"
cd "$WORK/shell"
HOME=$HOME2 XDG_CONFIG_HOME=$HOME2/.config QT_FONT_DPI=144 QT_ENABLE_HIGHDPI_SCALING=0 \
  "$APP" >"$WORK/shell.out" 2>"$WORK/shell.err" &
APP_PID=$!
WIN=$(wait_window "Orvane Tracebook") || fail "no window from the shell"
sleep 1.5
[ "$(readlink /proc/$APP_PID/cwd)" = "$WORK/shell" ] || fail "left the shell's folder"
[ ! -e "$HOME2/Documents" ] || fail "a start from a shell made a documents folder"
width=$(xdotool getwindowgeometry "$WIN" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
# The command buttons grew to their texts, so the window is wider.
[ "$width" -gt 1345 ] || fail "window is $width wide at 144 DPI fonts"
screenshot "$WIN" "$WORK/font144.png"
xdotool key ctrl+q
set +e
wait_exit "$APP_PID"
rc=$?
set -e
APP_PID=
[ "$rc" -eq 0 ] || fail "exit code $rc after Ctrl+Q from the shell"

if [ -n "${TRACEBOOK_DOCS:-}" ]; then
  convert "$WORK/scale2.png" -resize 50% "$TRACEBOOK_DOCS/main-window.png"
  cp "$WORK/font144.png" "$TRACEBOOK_DOCS/font-dpi-144.png"
fi
echo "package e2e passed"
