#!/bin/sh
# A template made by pandoc, with its picture beside it, opened from another
# working folder in the real program, exported to PDF and read back.
BIN=$1
SRC=$2
. "$SRC/tests/xvfb_lib.sh"
WORK=$(mktemp -d)
trap 'stop_display; rm -rf "$WORK"' EXIT
start_display
mkdir -p "$WORK/shared/lab" "$WORK/desk"
cp "$SRC/tests/fixtures/pandoc/report.html" "$SRC/tests/fixtures/pandoc/bench.png" \
    "$WORK/shared/lab/"
# A picture of the same name where templates used to be looked up: never shown.
mkdir -p "$WORK/desk/templates"
convert -size 160x100 xc:red "$WORK/desk/bench.png"
cp "$WORK/desk/bench.png" "$WORK/desk/templates/bench.png"
start_app "$BIN" "$WORK/desk"

fail() { echo "FAIL: $*"; cat "$WORK/desk/stdout" "$WORK/desk/stderr"; exit 1; }

# LoadTempl, by full path from the other folder.
click_in "$WIN" 1060 815
answer_dialog "Open File" "$WORK/shared/lab/report.html"
sleep 1
if xdotool search --onlyvisible --name "^error\$" >/dev/null 2>&1; then
  screenshot root "$WORK/error.png" 2>/dev/null || true
  fail "the template was reported with problems"
fi
grep -qx "Open file" "$WORK/desk/stdout" || fail "template not opened"
wait_window "report.html - .*" >/dev/null || fail "window title does not name the template"
screenshot "$WIN" "$WORK/window.png"

# SavePDF under a typed name.
click_in "$WIN" 880 815
answer_dialog "Save document" "lab-report"
PDF="$WORK/desk/pdf/lab-report.pdf"
wait_file "$PDF" || fail "no PDF"
sleep 0.5
[ -n "${TRACEBOOK_KEEP:-}" ] && cp "$PDF" "$WORK/window.png" "$TRACEBOOK_KEEP/"
pdfinfo "$PDF" | grep -Eq "Page size: +595(\.[0-9]+)? x 84[12](\.[0-9]+)? pts \(A4\)" || fail "not A4"
pdfinfo "$PDF" | grep -Eq "Pages: +1$" || fail "not one page: $(pdfinfo "$PDF")"
text=$(pdftotext "$PDF" -)
for words in "Pump test run 12" "Pressure and temperature" "by the lab."; do
  echo "$text" | grep -q "$words" || fail "'$words' missing in the PDF"
done
# Exactly the picture beside the template, at its own pixel size.
images=$(pdfimages -list "$PDF" | tail -n +3)
[ "$(echo "$images" | grep -c .)" -eq 1 ] || fail "expected one picture, found: $images"
echo "$images" | awk '{ if ($4 != 160 || $5 != 100) exit 1 }' || fail "picture not 160x100: $images"
# The rendered page shows the orange-to-navy picture, and no red one.
pdftoppm -png -r 60 -f 1 -l 1 "$PDF" "$WORK/page"
orange=$(convert "$WORK/page-1.png" -fuzz 20% -fill black +opaque "rgb(255,165,0)" \
  -fill white -opaque "rgb(255,165,0)" -format "%[fx:mean*w*h]" info:)
red=$(convert "$WORK/page-1.png" -fuzz 10% -fill black +opaque red -fill white -opaque red \
  -format "%[fx:mean*w*h]" info:)
[ "${orange%.*}" -gt 20 ] || fail "the picture does not show on the page ($orange orange pixels)"
[ "${red%.*}" -eq 0 ] || fail "a picture from the working folder shows ($red red pixels)"

if [ -n "${TRACEBOOK_DOCS:-}" ]; then
  cp "$WORK/page-1.png" "$TRACEBOOK_DOCS/template-elsewhere-page1.png"
fi
[ -n "${TRACEBOOK_KEEP:-}" ] && cp "$WORK/page-1.png" "$TRACEBOOK_KEEP/"

quit_app
echo "template elsewhere e2e passed"
