#!/bin/sh
# The whole typical use in the real program: load the example recording,
# place two cursors and drag one, write and format a heading, insert the
# diagram and the measurement table, import a picture, save a template, export
# the PDF and read the PDF back.
BIN=$1
SRC=$2
. "$SRC/tests/xvfb_lib.sh"
WORK=$(mktemp -d)
trap 'stop_display; rm -rf "$WORK"' EXIT
start_display
mkdir -p "$WORK/data" "$WORK/photos"
cp "$SRC/data/example.csv" "$WORK/data/"
convert -size 160x100 gradient:orange-navy "$WORK/photos/bench.png"
start_app "$BIN" "$WORK"

fail() { echo "FAIL: $*"; cat "$WORK/stdout" "$WORK/stderr"; exit 1; }

# Load the example recording.
click_in "$WIN" 1200 815
answer_dialog "Open File" "$WORK/data/example.csv"
sleep 1.5
# Two cursors; drag the second one by its line to the left, then a screenshot
# of the loaded recording with the measurement between them.
click_in "$WIN" 850 420 3
click_in "$WIN" 1160 420 3
xdotool mousemove --window "$WIN" 1161 300 sleep 0.3 mousedown 1 sleep 0.2 \
  mousemove --window "$WIN" 1100 300 sleep 0.2 mousemove --window "$WIN" 1040 300 sleep 0.3 \
  mouseup 1
sleep 0.5
screenshot "$WIN" "$WORK/recording.png"

# A heading: type it, select it, make it bold and 16 pt.
click_in "$WIN" 330 345
xdotool type --delay 20 "Pump test run 12"
xdotool key shift+Home
click_in "$WIN" 63 18
click_in "$WIN" 290 18
xdotool key ctrl+a
xdotool type --delay 20 "16"
xdotool key Return
sleep 0.3
click_in "$WIN" 500 345
xdotool key ctrl+End Return
# Body text, then select it: bold off, 10 pt.
xdotool type --delay 10 "Pressure and temperature during the run."
xdotool key shift+Home
click_in "$WIN" 63 18
click_in "$WIN" 290 18
xdotool key ctrl+a
xdotool type --delay 20 "10"
xdotool key Return
sleep 0.3
click_in "$WIN" 500 345
xdotool key ctrl+End Return
# The diagram as it shows now, cursors included, and the measurement table.
click_in "$WIN" 700 815
xdotool key Return
click_in "$WIN" 790 815
# A picture from outside the templates folder.
click_in "$WIN" 29 18
answer_dialog "Open File" "$WORK/photos/bench.png"
screenshot "$WIN" "$WORK/report-window.png"

# Save the template.
click_in "$WIN" 970 815
answer_dialog "Save document" "report"
wait_file "$WORK/templates/report.html" || fail "template not written"
[ -s "$WORK/templates/bench.png" ] || fail "picture not copied"
ls "$WORK"/templates/report-diagram-*.svg >/dev/null 2>&1 || fail "diagram not stored"
grep -q "Pump test run 12" "$WORK/templates/report.html" || fail "heading not in template"
grep -q "<table" "$WORK/templates/report.html" || fail "measurement table not in template"

# Export the PDF under the proposed name.
click_in "$WIN" 880 815
answer_dialog "Save document" ""
PDF="$WORK/pdf/example.pdf"
wait_file "$PDF" || fail "no PDF"
sleep 0.5
pdfinfo "$PDF" | grep -Eq "Page size: +595(\.[0-9]+)? x 84[12](\.[0-9]+)? pts \(A4\)" || fail "not A4: $(pdfinfo "$PDF")"
pdftotext "$PDF" - | grep -q "Pump test run 12" || fail "heading missing in PDF"
pdftotext "$PDF" - | grep -q "P1" || fail "diagram legend missing in PDF"
# The measurement table is text: caption, titles, and the dragged cursors' time
# difference with its frequency (the cursors stand some 30 s apart).
pdftotext -layout "$PDF" "$WORK/page.txt"
grep -q "Recording example, started 2025-05-1" "$WORK/page.txt" || fail "table caption missing in PDF"
grep -q "Δ (B − A)" "$WORK/page.txt" || fail "table titles missing in PDF"
grep -Eq "time +[0-9]+ ms +[0-9]+ ms +[0-9]+ ms \(0\.0[0-9]+ Hz\)" "$WORK/page.txt" ||
  fail "time row missing in PDF: $(cat "$WORK/page.txt")"
grep -Eq "P1 +-?[0-9]+\.[0-9]+ bar( +-?[0-9]+\.[0-9]+ bar){5}" "$WORK/page.txt" ||
  fail "P1 row missing in PDF: $(cat "$WORK/page.txt")"
images=$(pdfimages -list "$PDF" | tail -n +3 | wc -l)
[ "$images" -eq 1 ] || fail "expected exactly the imported picture as raster image, found $images"
pdftoppm -png -r 60 -f 1 -l 1 "$PDF" "$WORK/page"

if [ -n "${TRACEBOOK_DOCS:-}" ]; then
  cp "$WORK/recording.png" "$TRACEBOOK_DOCS/recording.png"
  cp "$WORK/report-window.png" "$TRACEBOOK_DOCS/report-window.png"
  cp "$WORK"/page-1.png "$TRACEBOOK_DOCS/report-page1.png"
fi

# Everything was saved: Quit asks nothing and ends with 0.
quit_app
echo "workflow e2e passed"
