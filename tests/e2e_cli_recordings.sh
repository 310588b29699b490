#!/bin/sh
# Recordings that are not what they claim, on the command line with the real binary and no
# display: a file that ends early (a warning, the report written with {{samples_missing}}, exit
# status 4, which wins over a FAIL verdict's 3), values beyond full scale, unreadable values, a
# tab-separated and a UTF-16 export, files that are no text, --quiet, and no start-up chatter
# about XDG_RUNTIME_DIR.
BIN=$1
SRC=$2
set -eu
unset DISPLAY WAYLAND_DISPLAY
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

fail() { echo "FAIL: $*"; [ -f err ] && cat err; exit 1; }
# run EXPECTED ARGS...: runs the binary with stderr in err and checks its exit status
run() {
  expected=$1
  shift
  set +e
  "$BIN" "$@" > out 2> err
  rc=$?
  set -e
  [ "$rc" -eq "$expected" ] || fail "$*: exit $rc, expected $expected"
}

# header DU: the device's fifteen header lines declaring DU thousand samples
header() {
  printf 'Start time,1747132800\nRecorder,1111\nTrigger,0\nThreshold,0\nEdge,0\n'
  printf 'Duration,%s\nTime base,1\n' "$1"
  printf 'Full scale P1,10\nFull scale P2,200\nFull scale P3,20\nFull scale P4,10\n'
  printf 'Unit P1,bar\nUnit P2,degC\nUnit P3,mA\nUnit P4,V\n'
}
lines() { awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) printf "%d,%.3f,21.5,12,4.8\n", i, i / 250.0 }'; }
{ header 2; lines 2000; } > whole.csv
# Cut after 1200 whole lines, in the middle of line 1201.
{ header 2; lines 1200; printf '1200,4.8'; } > cut.csv
{ header 2; lines 2000 | sed 's/^1000,4.000,21.5,/1000,4.000,2150,/'; } > scale.csv
{ header 2; lines 2000 | sed 's/^7,0.028,21.5,12,4.8$/7,0.028/'; } > short.csv
tr ',' '\t' < whole.csv > tabs.txt
{ printf '\377\376'; sed 's/$/\r/' tabs.txt | iconv -f UTF-8 -t UTF-16LE; } > unicode.txt
printf 'PK\003\004\024\000\006\000rest of a spreadsheet' > sheet.csv
printf '%%PDF-1.4\n%%\342\343\317\323\n' > document.csv
printf '\211PNG\r\n\032\n\000\000\000\rIHDR' > picture.csv
cat > report.html <<'HTML'
<html><body><h1>Report {{recording}}</h1>
<p>{{samples}} samples, {{samples_missing}} missing; P1 up to {{max1}}.</p></body></html>
HTML

# A complete recording: nothing missing, status 0, no warning.
run 0 --template report.html --output whole.pdf whole.csv
grep -q 'warning' err && fail "a warning for a complete recording"
pdftotext whole.pdf - | grep -qF "2000 samples, 0 missing" || fail "whole.pdf fields"

# Cut short: the report of what is there, a warning naming the file, status 4.
run 4 --template report.html --output cut.pdf cut.csv
[ -s cut.pdf ] || fail "no report for the cut recording"
grep -qx 'tracebook: cut.csv: warning: The file holds 1200 of the 2000 samples its header declares; from 1200 ms on, data is missing.' err ||
  fail "no warning about the missing samples"
grep -q '^\[1/1\] cut.csv -> cut.pdf (' err || fail "no progress line for cut.csv"
pdftotext cut.pdf - | grep -qF "1200 samples, 800 missing; P1 up to 4.8 bar" ||
  fail "cut.pdf fields: $(pdftotext cut.pdf -)"
# 1 wins over 4: a failed report among them.
run 1 --template report.html --output-dir both cut.csv sheet.csv
[ -s both/cut.pdf ] || fail "cut.pdf beside a failed report missing"

# Beyond full scale and unreadable values: warnings, the values kept, status 0.
run 0 --template report.html --output scale.pdf scale.csv
grep -q '^tracebook: scale.csv: warning: P2 reaches 2150 degC, 1075 % of its full scale of 200 degC: a decimal separator read as a thousands separator?$' err ||
  fail "no warning about P2 beyond full scale"
run 0 --template report.html --output short.pdf short.csv
grep -q '^tracebook: short.csv: warning: 3 channel values were missing or could not be read and show as 0, the first on line 23\.$' err ||
  fail "no warning about the short line"

# Tab-separated and UTF-16 exports read as the comma-separated one.
# The footer's report ID stands for the file's bytes, which differ; everything else is the same.
noid() { sed -E 's/^Report [0-9a-f]{12}$/Report ID/'; }
pdftotext whole.pdf - | noid > whole.txt
for file in tabs.txt unicode.txt; do
  run 0 --template report.html --output "$file.pdf" "$file"
  pdftotext "$file.pdf" - | sed "s/Report ${file%.txt}/Report whole/" | noid | cmp -s - whole.txt ||
    fail "$file reads otherwise than whole.csv: $(pdftotext "$file.pdf" -)"
done

# Files that are no text are refused with what they look like, none of their bytes quoted.
run 1 --template report.html --output-dir refused sheet.csv document.csv picture.csv
grep -qx 'tracebook: sheet.csv: This is not a text file: it looks like a spreadsheet or other office file (ZIP).' err ||
  fail "ZIP not named"
grep -qx 'tracebook: document.csv: This is not a text file: it looks like a PDF document.' err ||
  fail "PDF not named"
grep -qx 'tracebook: picture.csv: This is not a text file: it looks like a picture (PNG).' err ||
  fail "PNG not named"
[ -z "$(ls -A refused)" ] || fail "reports written for files that are no text: $(ls refused)"

# --quiet: nothing but errors, the exit statuses as without it.
"$BIN" --help | grep -q -- "--quiet" || fail "--help does not list --quiet"
"$BIN" --help | grep -q "4 every report written but a recording was incomplete" ||
  fail "--help does not explain status 4"
run 4 --quiet --template report.html --output-dir quiet whole.csv cut.csv scale.csv
[ ! -s err ] || fail "--quiet printed: $(cat err)"
[ -s quiet/cut.pdf ] && [ -s quiet/scale.pdf ] || fail "--quiet wrote no reports"
run 1 --quiet --template report.html --output-dir quiet2 cut.csv sheet.csv
[ "$(wc -l < err)" -eq 1 ] && grep -q '^tracebook: sheet.csv: This is not a text file' err ||
  fail "--quiet should print the one error only"

# 4 wins over 3: the example's procedure made to fail, on a copy that declares one thousand
# samples more than it holds.
mkdir -p data
cp "$SRC/data/example-template-diagram-cc7870a8bf562605.svg" data/
sed 's/"upper": 80,/"upper": 60,/' "$SRC/data/example-checks.html" > data/strict.html
run 3 --template data/strict.html --output strict.pdf "$SRC/data/example.csv"
sed '6s/,180$/,181/' "$SRC/data/example.csv" > data/longer.csv
run 4 --template data/strict.html --output longer.pdf data/longer.csv
grep -q 'FAIL' err || fail "the verdict should still be FAIL: $(cat err)"

# No start-up warning about the runtime folder where the session gives none.
env -u XDG_RUNTIME_DIR "$BIN" --template report.html --output env.pdf whole.csv 2> err ||
  fail "without XDG_RUNTIME_DIR: exit $?"
grep -q 'XDG_RUNTIME_DIR' err && fail "start-up warning about XDG_RUNTIME_DIR"
[ -s env.pdf ] || fail "no report without XDG_RUNTIME_DIR"
echo "command-line recordings e2e passed"
