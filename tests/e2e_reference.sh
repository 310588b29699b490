#!/bin/sh
# Judging runs against a reference with the real binary: the example recording is the
# reference, aligned on P1 rising through 150 bar, P1's band ± 3 bar or 2 % of the reference.
# A run 1 bar above it stays inside the band; one whose P1 sinks by a tenth from 50 s on
# leaves it. Verdicts, --results, the batch summary as PDF (read back with pdftotext) and CSV,
# a refused recording listed with its reason, a missing reference named; then the real window
# with the reference and its band on screen.
BIN=$1
SRC=$2
. "$SRC/tests/xvfb_lib.sh"
WORK=$(mktemp -d)
trap 'stop_display; rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; cat "$WORK/stdout" "$WORK/stderr" "$WORK/err" 2>/dev/null; exit 1; }
cd "$WORK"
cp "$SRC/data/example.csv" good.csv
cp "$SRC/data/example-template-diagram-cc7870a8bf562605.svg" .
awk -F, 'BEGIN{OFS=","} NR<=15{print;next} {$2=sprintf("%.2f",$2+1); print}' good.csv > inside.csv
awk -F, 'BEGIN{OFS=","} NR<=15{print;next} {if(NR>50000) $2=sprintf("%.2f",$2*0.9); print}' \
  good.csv > leaves.csv
printf 'not a recording\n' > broken.csv
python3 - "$SRC/data/example-checks.html" band.html <<'PY'
import sys
s = open(sys.argv[1], encoding="utf-8").read()
s = s.replace('    "tracebookProcedure": 1,', '''    "tracebookProcedure": 1,
    "reference": {"file": "good.csv",
                  "alignEvent": {"channel": "P1", "direction": "up", "level": 150},
                  "bands": [{"channel": "P1", "absolute": 3, "percentReference": 2}]},
    "summaryColumns": ["hold.P1.outside", "hold.P1.drop"],''')
s = s.replace('''            "window": "hold"
        }
    ],''', '''            "window": "hold"
        },
        {"channel": "P1", "measurement": "outside", "name": "P1 in band", "upper": 0,
         "window": "hold"}
    ],''', 1)
open(sys.argv[2], "w", encoding="utf-8").write(s)
PY
grep -q '"P1 in band"' band.html || fail "the template was not made"

# One run inside, one leaving the band: both reports written, status 3.
set +e
env -u DISPLAY "$BIN" --template band.html --output-dir out --results results.jsonl \
  --summary summary.pdf inside.csv leaves.csv 2>err
rc=$?
set -e
[ "$rc" -eq 3 ] || fail "one FAIL among written reports should exit 3, got $rc"
[ "$(wc -l < results.jsonl)" -eq 2 ] || fail "two results lines expected"
grep '"recording":"[^"]*inside.csv"' results.jsonl | grep -q '"verdict":"PASS"' ||
  fail "inside run not PASS: $(cat results.jsonl)"
grep '"recording":"[^"]*leaves.csv"' results.jsonl | grep -q '"verdict":"FAIL"' ||
  fail "leaving run not FAIL"
grep '"recording":"[^"]*leaves.csv"' results.jsonl |
  grep -Eq '"measurement":"outside","name":"P1 in band","result":"fail"|"name":"P1 in band"[^}]*"result":"fail"' ||
  fail "band check of the leaving run: $(grep leaves results.jsonl)"
pdftotext -layout out/leaves.pdf leaves.txt
grep -Eq 'P1 in band +hold +P1 +outside +[0-9.]+ % +≤ 0 % +FAIL' leaves.txt ||
  fail "checks table of the leaving run: $(cat leaves.txt)"
grep -q 'P1 reference ± band' leaves.txt || fail "no legend entry for the reference"
pdftotext -layout summary.pdf summary.txt
grep -q 'Batch summary: band' summary.txt || fail "summary title: $(cat summary.txt)"
grep -q '2 recordings: 1 PASS, 1 FAIL, 0 refused' summary.txt || fail "counts: $(cat summary.txt)"
grep -Eq 'inside.csv +2025-05-13 10:40:00 +0 ?% .*PASS +inside.pdf' summary.txt ||
  fail "inside row: $(cat summary.txt)"
grep -Eq 'leaves.csv +2025-05-13 .*FAIL +P1 drop; P1 in band +leaves.pdf' summary.txt ||
  fail "leaving row: $(cat summary.txt)"

# A refused recording is in the CSV summary with its reason; chosen columns from the option.
set +e
env -u DISPLAY "$BIN" --template band.html --output-dir out2 --summary out2.csv \
  --summary-columns hold.P1.devmax,max1 inside.csv broken.csv 2>err
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "a refused recording should exit 1, got $rc"
head -n1 out2.csv | grep -q '^Recording,Start,hold.P1.devmax,max1,Verdict,Failed checks,Report' ||
  fail "CSV header: $(head -n1 out2.csv)"
grep -q '^inside.csv,2025-05-13 10:40:00,,[0-9.]* bar,PASS,,inside.pdf' out2.csv ||
  fail "CSV row: $(cat out2.csv)"
grep -q '^broken.csv,.*"refused: The file contains no recording' out2.csv ||
  fail "refused row: $(cat out2.csv)"
grep -q '^count,refused,1' out2.csv || fail "CSV counts: $(cat out2.csv)"

# The reference is one of the run's inputs: a summary onto it is refused, and it stays whole.
cp good.csv before.csv
set +e
env -u DISPLAY "$BIN" --template band.html --output-dir out4 --summary good.csv inside.csv 2>err
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "a summary onto the reference should exit 1, got $rc"
grep -q 'the summary would overwrite the reference recording .*/good.csv of the template' err ||
  fail "no refusal naming the reference: $(cat err)"
cmp -s before.csv good.csv || fail "the reference changed"

# Without its reference file the template still writes reports; the band check is not
# evaluated and the warning names the file.
mkdir lone && cp band.html example-template-diagram-cc7870a8bf562605.svg lone/
set +e
env -u DISPLAY "$BIN" --template lone/band.html --output-dir out3 --results lone.jsonl \
  inside.csv 2>err
rc=$?
set -e
[ "$rc" -eq 3 ] || fail "a check not evaluated fails the verdict: exit 3, got $rc"
grep -q 'reference recording good.csv was left out: the file does not exist' err ||
  fail "no warning naming the reference: $(cat err)"
grep -q '"name":"P1 in band"[^}]*"result":"not evaluated"' lone.jsonl ||
  grep -q '"result":"not evaluated"' lone.jsonl || fail "band check evaluated: $(cat lone.jsonl)"

# The window: the leaving run over its reference; the band's light red fill on screen.
start_display
cd "$WORK"
XDG_CONFIG_HOME="$WORK/.config" "$BIN" --template band.html leaves.csv \
  >"$WORK/stdout" 2>"$WORK/stderr" &
APP_PID=$!
WIN=$(wait_window ".*Tracebook.*")
sleep 3
# Zoomed in by a drawn rectangle to where the run sinks below its reference (45 s to 60 s).
xdotool mousemove --window "$WIN" 846 150 mousedown 1 sleep 0.2 mousemove --window "$WIN" 880 300 \
  sleep 0.2 mousemove --window "$WIN" 900 398 sleep 0.2 mouseup 1
sleep 1.5
screenshot "$WIN" "$WORK/reference.png"
band=$(convert "$WORK/reference.png" -fuzz 4% -fill black +opaque '#ffd7d7' -fill white \
  -opaque '#ffd7d7' -format '%[fx:mean*w*h]' info:)
[ "${band%.*}" -gt 500 ] || fail "no band on screen ($band pixels)"
if [ -n "${TRACEBOOK_DOCS:-}" ]; then
  cp "$WORK/reference.png" "$TRACEBOOK_DOCS/reference-window.png"
fi
kill "$APP_PID"
APP_PID=
echo "reference e2e passed"
