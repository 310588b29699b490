#!/bin/sh
# The example's test procedure (data/example-checks.html: "hold: from P1 first above 150 bar
# + 2 s, for 60 s; P1 drop ≤ 2 %, P2 max ≤ 80 °C") with the real binary: on the command line its
# exit status and results line, then a stricter copy that fails; in the real window under Xvfb
# the verdict mark and the hold's shading on screen.
BIN=$1
SRC=$2
. "$SRC/tests/xvfb_lib.sh"
WORK=$(mktemp -d)
trap 'stop_display; rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; cat "$WORK/stdout" "$WORK/stderr" "$WORK/err" 2>/dev/null; exit 1; }
mkdir -p "$WORK/data"
cp "$SRC/data/example.csv" "$SRC/data/example-checks.html" \
  "$SRC/data/example-template-diagram-cc7870a8bf562605.svg" "$WORK/data/"
cd "$WORK"

# Passing: status 0, one results line that says so.
set +e
env -u DISPLAY "$BIN" --template data/example-checks.html --output pass.pdf \
  --results results.jsonl data/example.csv 2>err
rc=$?
set -e
[ "$rc" -eq 0 ] || fail "the example should pass, exit $rc"
grep -q '"verdict":"PASS"' results.jsonl || fail "no PASS in $(cat results.jsonl)"
pdftotext -layout pass.pdf pass.txt
grep -q 'Pressure hold example: PASS' pass.txt || fail "verdict field: $(cat pass.txt)"
grep -Eq 'Verdict +PASS' pass.txt || fail "checks table: $(cat pass.txt)"

# P2 at most 60 °C (it reaches 62.87 °C in the hold): every report written, the verdict FAIL,
# status 3.
sed 's/"upper": 80,/"upper": 60,/' data/example-checks.html > data/strict.html
set +e
env -u DISPLAY "$BIN" --template data/strict.html --output strict.pdf data/example.csv 2>err
rc=$?
set -e
[ "$rc" -eq 3 ] || fail "a failed verdict should exit 3, got $rc"
grep -q 'FAIL: 1 of 2 checks failed' err || fail "no verdict on the error stream"
pdftotext -layout strict.pdf strict.txt
grep -Eq 'P2 max +hold +P2 +max .*FAIL' strict.txt || fail "failed check: $(cat strict.txt)"

# The window: the strict procedure's FAIL mark (red) and the hold's shading (orange on white).
start_display
cd "$WORK"
XDG_CONFIG_HOME="$WORK/.config" "$BIN" --template data/strict.html data/example.csv \
  >"$WORK/stdout" 2>"$WORK/stderr" &
APP_PID=$!
WIN=$(wait_window ".*Tracebook.*")
sleep 2.5
screenshot "$WIN" "$WORK/checks.png"
red=$(convert "$WORK/checks.png" -fill black +opaque '#b01c1c' -fill white -opaque '#b01c1c' \
  -format '%[fx:mean*w*h]' info:)
shaded=$(convert "$WORK/checks.png" -fuzz 3% -fill black +opaque '#fff2d7' -fill white \
  -opaque '#fff2d7' -format '%[fx:mean*w*h]' info:)
[ "${red%.*}" -gt 300 ] || fail "no red verdict mark on screen ($red pixels)"
[ "${shaded%.*}" -gt 3000 ] || fail "no shaded hold on screen ($shaded pixels)"
if [ -n "${TRACEBOOK_DOCS:-}" ]; then
  cp "$WORK/checks.png" "$TRACEBOOK_DOCS/checks-window.png"
fi
kill "$APP_PID"
APP_PID=
echo "procedure e2e passed"
