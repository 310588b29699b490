#!/bin/sh
# The report editor in the real window shows the printed pages: a three-page report shows its
# break lines, the PDF export (now Ctrl+Alt+E) writes three pages, and Ctrl+Alt+P opens the
# print preview. Screenshots stay in the scratch folder for a look (KEEP_SHOTS=dir keeps them).
BIN=$1
SRC=$2
. "$SRC/tests/xvfb_lib.sh"
WORK=$(mktemp -d)
trap 'stop_display; rm -rf "$WORK"' EXIT
start_display

fail() { echo "FAIL: $*"; cat "$WORK/stdout" "$WORK/stderr"; exit 1; }

{
  printf '<html><body><h1>Pressure test report</h1>\n'
  for i in $(seq 1 50); do
    [ $((i % 20)) = 0 ] && printf '<h2>Section %s</h2>\n' $((i / 20))
    printf '<p>Para%s tells what was measured, in a sentence long enough to wrap once or twice at the right edge of the printed page.</p>\n' "$i"
  done
  printf '</body></html>\n'
} > "$WORK/three.html"

cd "$WORK"
XDG_CONFIG_HOME="$WORK/.config" "$BIN" --template "$WORK/three.html" >"$WORK/stdout" 2>"$WORK/stderr" &
APP_PID=$!
WIN=$(wait_window "three\.html .*") || fail "no window with the template"
sleep 1

# The PDF, by its new key.
click_in "$WIN" 330 345
xdotool key ctrl+alt+e
answer_dialog "Save document" "three"
wait_file "$WORK/pdf/three.pdf" || fail "Ctrl+Alt+E wrote no PDF"
sleep 0.5
pages=$(pdfinfo "$WORK/pdf/three.pdf" | sed -n 's/^Pages: *//p')
[ "$pages" = 3 ] || fail "the PDF has $pages pages, not 3"
pdftoppm -r 50 -png "$WORK/pdf/three.pdf" "$WORK/pdf-page"

# Down to the first break: a dashed line across the page's width.
click_in "$WIN" 330 345
xdotool key ctrl+Home Page_Down
sleep 0.8
screenshot "$WIN" "$WORK/page-view.png"
[ -n "${KEEP_SHOTS:-}" ] && cp "$WORK"/page-view.png "$WORK"/pdf-page-*.png "$KEEP_SHOTS"/
convert "$WORK/page-view.png" -depth 8 "$WORK/page-view.ppm"
rows=$(python3 - "$WORK/page-view.ppm" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
parts = data.split(maxsplit=4)
w, h = int(parts[1]), int(parts[2])
pixels = parts[4]
count = 0
for y in range(h):
    row = pixels[y * w * 3:(y + 1) * w * 3]
    grey = sum(1 for x in range(0, min(w, 820) * 3, 3) if row[x:x + 3] == b'\x70\x70\x70')
    if grey >= 150:
        count += 1
print(count)
PY
)
[ "$rows" -ge 1 ] || fail "no page break line in the editor (see $WORK/page-view.png)"

# The print preview opens on the same pages and closes with Escape.
xdotool key ctrl+alt+p
dlg=$(wait_window "Print Preview") || fail "Ctrl+Alt+P opened no preview"
sleep 1
screenshot "$dlg" "$WORK/preview.png"
xdotool windowfocus --sync "$dlg" 2>/dev/null || true
xdotool key Escape
wait_gone "$dlg" || fail "the preview stayed open"

[ -n "${KEEP_SHOTS:-}" ] && cp "$WORK"/preview.png "$KEEP_SHOTS"/
kill "$APP_PID" 2>/dev/null || true
APP_PID=
echo "e2e_page_view: OK"
