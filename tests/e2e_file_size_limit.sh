#!/bin/sh
# The window under a file size limit (ulimit -f): saving the template and
# exporting the PDF past it fail with a message instead of ending the program;
# the old files stay whole, no partial file is left, and the report stays in
# the window, so it is saved once the limit is lifted.
BIN=$1
SRC=$2
. "$SRC/tests/xvfb_lib.sh"
WORK=$(mktemp -d)
trap 'stop_display; rm -rf "$WORK"' EXIT
start_display
mkdir -p "$WORK/data" "$WORK/templates" "$WORK/pdf"
cp "$SRC/data/example.csv" "$WORK/data/"
printf '<html><body><p>old template</p></body></html>\n' > "$WORK/templates/report.html"
printf '%%PDF-1.4 old report\n%%%%EOF\n' > "$WORK/pdf/example.pdf"
cp "$WORK/templates/report.html" "$WORK/old.html"
cp "$WORK/pdf/example.pdf" "$WORK/old.pdf"
# 16 KB, below the diagram's SVG and the PDF (some 40 KB and more each).
printf '#!/bin/sh\nulimit -S -f 32\nexec "%s" "$@"\n' "$BIN" > "$WORK/limited"
chmod +x "$WORK/limited"
start_app "$WORK/limited" "$WORK"

fail() { echo "FAIL: $*"; cat "$WORK/stdout" "$WORK/stderr"; exit 1; }

# expect_error WHAT: the program still runs and shows a message box, closed with Enter
expect_error() {
  if ! box=$(wait_window "Tracebook"); then
    kill -0 "$APP_PID" 2>/dev/null || fail "$1: the program ended"
    fail "$1: no message"
  fi
  xdotool windowfocus --sync "$box" 2>/dev/null || true
  xdotool key Return
  wait_gone "$box" || fail "$1: the message stayed open"
}

# entries FOLDER: every name in it, hidden ones too
entries() { ls -A "$1" | tr '\n' ' '; }

# The example recording and its diagram in the report.
click_in "$WIN" 1200 815
answer_dialog "Open File" "$WORK/data/example.csv"
sleep 1.5
click_in "$WIN" 330 345
xdotool type --delay 20 "Report kept through a full disk"
xdotool key Return
click_in "$WIN" 700 815

# Saved over the old template: refused, the old one whole, nothing left over.
click_in "$WIN" 970 815
answer_dialog "Save document" "report"
expect_error "template"
cmp -s "$WORK/old.html" "$WORK/templates/report.html" || fail "the old template changed"
[ "$(entries "$WORK/templates")" = "report.html " ] || fail "left in templates: $(entries "$WORK/templates")"

# The PDF over the old one, under the proposed name: the same.
click_in "$WIN" 880 815
answer_dialog "Save document" ""
expect_error "PDF"
cmp -s "$WORK/old.pdf" "$WORK/pdf/example.pdf" || fail "the old PDF changed"
[ "$(entries "$WORK/pdf")" = "example.pdf " ] || fail "left in pdf: $(entries "$WORK/pdf")"

# With the limit lifted the same report is saved: it stayed in the window.
prlimit --pid "$APP_PID" --fsize=unlimited || fail "cannot lift the limit"
click_in "$WIN" 970 815
answer_dialog "Save document" "report"
sleep 1
grep -q "Report kept through a full disk" "$WORK/templates/report.html" || fail "report not saved"
ls "$WORK"/templates/report-diagram-*.svg >/dev/null 2>&1 || fail "diagram not saved"

quit_app
echo "file size limit e2e passed"
