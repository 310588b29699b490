#!/bin/sh
# Reports from the command line with the real binary and no display at all:
# help and version, one report, one on standard output, several with a refused recording among them,
# outputs that are no files or the run's inputs, a file size limit, and the usage errors. The PDFs are read back with poppler.
BIN=$1
SRC=$2
set -eu
unset DISPLAY WAYLAND_DISPLAY
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

fail() { echo "FAIL: $*"; [ -f err ] && cat err; exit 1; }

# recording NAME TIMEBASE: a short recording of 2000 samples, a ramp on P1
recording() {
  {
    printf 'Start time,1747132800\nRecorder,1111\nTrigger,0\nThreshold,0\nEdge,0\n'
    printf 'Duration,2\nTime base,%s\n' "$2"
    printf 'Full scale P1,10\nFull scale P2,200\nFull scale P3,20\nFull scale P4,10\n'
    printf 'Unit P1,bar\nUnit P2,degC\nUnit P3,mA\nUnit P4,V\n'
    awk 'BEGIN { for (i = 0; i < 2000; i++) printf "%d,%.3f,%.1f,%.2f,%.1f\n", i, i / 250.0, 20 + (i % 7), 12, 4.8 }'
  } > "$1"
}
recording run1.csv 1
recording run2.csv 10
printf 'not a recording\n' > broken.csv
cat > report.html <<'HTML'
<html><body><h1>Report {{recording}}</h1>
<p>Started {{start}}; {{samples}} samples over {{duration}} at {{timebase}}.</p>
<p>P1 from {{min1}} to {{max1}}, mean {{mean1}}; full scale {{fullscale1}} {{unit1}}.</p>
<p>Left alone: {{nosuchname}}</p></body></html>
HTML

# Help and version print and end with 0, with no display.
"$BIN" --help > out 2> err || fail "--help exit $?"
grep -q -- "--output-dir" out || fail "--help does not list --output-dir"
"$BIN" --version > out 2> err || fail "--version exit $?"
grep -q "^Tracebook 1.0" out || fail "--version printed: $(cat out)"

# One report.
"$BIN" --template report.html --output one.pdf run1.csv 2> err || fail "one report: exit $?"
[ -s one.pdf ] || fail "no one.pdf"
grep -q '^\[1/1\] run1.csv -> one.pdf (' err || fail "no progress line"
grep -q 'nosuchname' err || fail "no warning about the unknown field"
pdfinfo one.pdf | grep -q 'Page size: *59[45].* x 84[12].* pts (A4)' || fail "not A4: $(pdfinfo one.pdf)"
pdftotext one.pdf one.txt
for text in "Report run1" "2000 samples over 2000 ms at 1 ms" "P1 from 0.0 bar to 8.0 bar" \
  "mean 4.0 bar" "full scale 10 bar" "Left alone: {{nosuchname}}"; do
  grep -qF "$text" one.txt || fail "one.pdf lacks '$text': $(cat one.txt)"
done

# The report on standard output, the progress on the error stream: the bytes
# are one whole PDF, also through a pipe, and no file named "-" appears.
"$BIN" --help | grep -q "writes it to standard output" || fail "--help does not tell about -"
"$BIN" --template report.html --output - run1.csv > stdout.pdf 2> err || fail "--output -: exit $?"
[ "$(head -c 5 stdout.pdf)" = "%PDF-" ] || fail "standard output does not start with a PDF"
pdfinfo stdout.pdf > info || fail "pdfinfo cannot read standard output's PDF"
grep -q '^Pages: *1$' info || fail "standard output's PDF: $(cat info)"
pdftotext stdout.pdf - | grep -qF "Report run1" || fail "standard output's PDF lacks the report"
grep -q '^\[1/1\] run1.csv -> standard output (' err || fail "no progress line on the error stream"
[ ! -e ./- ] || fail "a file named - was written"
"$BIN" --template report.html --output - run2.csv 2> err | pdftotext - piped.txt ||
  fail "--output - into a pipe"
grep -qF "2000 samples over 20.00 s at 10 ms" piped.txt || fail "piped PDF: $(cat piped.txt)"

# Several reports into a new folder; the refused recording fails alone.
set +e
"$BIN" --template report.html --output-dir reports run1.csv broken.csv run2.csv 2> err
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "batch with a refused recording: exit $rc, expected 1"
[ -s reports/run1.pdf ] && [ -s reports/run2.pdf ] || fail "reports missing: $(ls reports)"
[ ! -e reports/broken.pdf ] || fail "a PDF was written for the refused recording"
grep -q '^tracebook: broken.csv: ' err || fail "no line naming broken.csv"
grep -q '^\[3/3\] run2.csv -> reports/run2.pdf (' err || fail "no progress for run2"
pdftotext reports/run2.pdf - | grep -qF "2000 samples over 20.00 s at 10 ms" || fail "run2 fields"

# An existing PDF is replaced whole or not at all.
cp one.pdf keep.pdf
set +e
"$BIN" --template missing.html --output keep.pdf run1.csv 2> err
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "missing template: exit $rc"
grep -q 'missing.html' err || fail "missing template not named"
cmp -s one.pdf keep.pdf || fail "keep.pdf changed although nothing was written"

# A FIFO as output is refused at once, never opened (the timeout would end a
# program blocked on it with 124), and stays a FIFO.
mkfifo pipe
set +e
timeout 60 "$BIN" --template report.html --output pipe run1.csv 2> err
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "--output FIFO: exit $rc, expected 1"
grep -q '^tracebook: run1.csv: Cannot write pipe: it is a FIFO (named pipe), not a file$' err ||
  fail "no line naming the FIFO"
[ -p pipe ] || fail "the FIFO was replaced"

# A FIFO as recording is refused, never opened, also where --results hashes what was read
# and --skip-up-to-date what was made before.
for extra in "--results fifo.jsonl" "--skip-up-to-date --results fifo.jsonl"; do
  set +e
  # shellcheck disable=SC2086
  timeout 60 "$BIN" --template report.html --output-dir fifo-out $extra pipe 2> err
  rc=$?
  set -e
  [ "$rc" -eq 1 ] || fail "FIFO recording with $extra: exit $rc, expected 1"
  grep -q '^tracebook: pipe: .*pipe' err || fail "no line naming the FIFO recording: $(cat err)"
  grep -q '"recording":"[^"]*pipe","recordingSha256":null' fifo.jsonl ||
    grep -q '"recordingSha256":null' fifo.jsonl || fail "results line: $(cat fifo.jsonl)"
done

# A report that would overwrite one of the run's inputs is refused before
# anything is written, however the output is spelt: the recording, the
# template, a link to the recording, a picture of the template, and with
# --output-dir a recording whose report has its own name.
convert -size 8x6 xc:green logo.png
printf '<html><body><p>Logo</p><img src="logo.png"/></body></html>\n' > logo.html
ln -s run1.csv alias.pdf
cp run1.csv twin.pdf
for case in "report.html run1.csv run1.csv recording" "report.html report.html run1.csv template" \
  "report.html alias.pdf run1.csv recording" "logo.html logo.png run1.csv picture"; do
  # shellcheck disable=SC2086
  set -- $case
  cp "$2" before
  set +e
  "$BIN" --template "$1" --output "$2" "$3" 2> err
  rc=$?
  set -e
  [ "$rc" -eq 1 ] || fail "--output $2 (the $4): exit $rc, expected 1"
  grep -q "^tracebook: $3: its report $2 would overwrite the $4 " err || fail "no refusal for $2"
  cmp -s before "$2" || fail "$2 changed"
done
[ -L alias.pdf ] || fail "the link alias.pdf was replaced"
set +e
"$BIN" --template report.html --output-dir . twin.pdf run2.csv 2> err
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "--output-dir onto a recording: exit $rc, expected 1"
grep -q "^tracebook: twin.pdf: its report ./twin.pdf would overwrite the recording twin.pdf" err ||
  fail "no refusal for twin.pdf"
cmp -s run1.csv twin.pdf || fail "the recording twin.pdf changed"
pdftotext run2.pdf - | grep -qF "Report run2" || fail "run2.pdf beside the refused one missing"

# Under a file size limit (4 KB, far below the report) the write fails with a
# message instead of a signal, and the older PDF stays whole.
[ "$(wc -c < one.pdf)" -gt 8192 ] || fail "one.pdf is too small to meet the limit"
set +e
sh -c 'ulimit -f 8; exec "$@"' sh "$BIN" --template report.html --output keep.pdf run1.csv 2> err
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "under a file size limit: exit $rc, expected 1"
grep -q '^tracebook: run1.csv: .*keep.pdf: File too large' err || fail "no line naming keep.pdf and the limit"
cmp -s one.pdf keep.pdf || fail "keep.pdf changed under a file size limit"
[ -z "$(ls -A | grep '^\.keep\.pdf\.')" ] || fail "partial file left: $(ls -A)"
# Standard output gets nothing rather than the start of a PDF.
set +e
TMPDIR=$WORK sh -c 'ulimit -f 8; exec "$@"' sh "$BIN" --template report.html --output - run1.csv \
  > limited.pdf 2> err
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "--output - under a file size limit: exit $rc, expected 1"
grep -q 'File too large' err || fail "no reason for --output - under a file size limit"
[ ! -s limited.pdf ] || fail "standard output got part of a PDF"

# Usage errors end with 2 and write nothing.
for args in "--bogus run1.csv" "--template report.html --output x.pdf run1.csv run2.csv" \
  "--template report.html --output x.pdf" "--output x.pdf run1.csv"; do
  set +e
  # shellcheck disable=SC2086
  "$BIN" $args > out 2> err
  rc=$?
  set -e
  [ "$rc" -eq 2 ] || fail "'$args': exit $rc, expected 2"
  [ ! -e x.pdf ] || fail "'$args' wrote x.pdf"
done
echo "command-line e2e passed"
