#!/bin/sh
# Reports that prove their origin, with the real binary and no display: the recording comes back
# out of the PDF byte for byte, the report ID follows from the inputs, the PDF has the structure
# of PDF/A-3b, and --verify passes an untouched PDF and names what was changed in a PDF whose
# attachment or printed text was edited.
BIN=$1
SRC=$2
set -eu
unset DISPLAY WAYLAND_DISPLAY
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

fail() { echo "FAIL: $*"; [ -f out ] && cat out; [ -f err ] && cat err; exit 1; }
for tool in qpdf fix-qdf pdfdetach pdfinfo pdffonts pdftotext python3; do
  command -v $tool >/dev/null || fail "$tool is missing; tools/install-deps.sh installs it"
done

{
  printf 'Start time,1747132800\nRecorder,1111\nTrigger,0\nThreshold,0\nEdge,0\n'
  printf 'Duration,2\nTime base,1\n'
  printf 'Full scale P1,10\nFull scale P2,200\nFull scale P3,20\nFull scale P4,10\n'
  printf 'Unit P1,bar\nUnit P2,degC\nUnit P3,mA\nUnit P4,V\n'
  awk 'BEGIN { for (i = 0; i < 2000; i++) printf "%d,%.3f,%.1f,%.2f,%.1f\n", i, i / 250.0, 20 + (i % 7), 12, 4.8 }'
} > run1.csv
mkdir tpl
cat > tpl/report.html <<'HTML'
<html><head><title>Pressure test</title></head><body><h1>Report {{recording}}</h1>
<p>Report ID {{report_id}}</p>
<p>Recording SHA-256 {{recording_sha256}}</p>
<p>P1 from {{min1}} to {{max1}}, mean {{mean1}}.</p></body></html>
HTML

"$BIN" --template tpl/report.html --output r.pdf run1.csv 2> err || fail "report: exit $?"
sha=$(sha256sum run1.csv | cut -d' ' -f1)
pdftotext r.pdf r.txt
# A SHA-256 may break over two lines of the page.
tr -d ' \n' < r.txt | grep -qF "RecordingSHA-256$sha" || fail "the printed SHA-256 is not the recording's: $(cat r.txt)"
id=$(sed -n 's/^Report ID \([0-9a-f]*\)$/\1/p' r.txt)
[ ${#id} -eq 12 ] || fail "no 12-digit report ID: $(cat r.txt)"

# The same inputs give the same ID; another recording or template another.
"$BIN" --template tpl/report.html --output again.pdf run1.csv 2> err || fail "again: exit $?"
pdftotext again.pdf - | grep -qF "Report ID $id" || fail "the same inputs gave another ID"
sed 's/1,0.004,/1,0.005,/' run1.csv > run2.csv
"$BIN" --template tpl/report.html --output r2.pdf run2.csv 2> err || fail "run2: exit $?"
pdftotext r2.pdf - | grep -q "Report ID $id" && fail "another recording gave the same ID"
cp -r tpl tpl2 && printf '<!-- changed -->\n' >> tpl2/report.html
"$BIN" --template tpl2/report.html --output t2.pdf run1.csv 2> err || fail "tpl2: exit $?"
pdftotext t2.pdf - | grep -q "Report ID $id" && fail "another template gave the same ID"

# The attachments: the recording as it was, and the record.
pdfdetach -list r.pdf > list || fail "pdfdetach -list"
grep -q '^1: run1.csv$' list || fail "the recording is not attached: $(cat list)"
grep -q 'tracebook-record.json' list || fail "no record attached: $(cat list)"
mkdir saved && pdfdetach -saveall -o saved r.pdf
cmp -s saved/run1.csv run1.csv || fail "the attached recording differs from run1.csv"
grep -q "\"reportId\": \"$id\"" saved/tracebook-record.json || fail "the record lacks the ID"

# A template with a procedure carries it along.
"$BIN" --template "$SRC/data/example-checks.html" --output checks.pdf run1.csv 2> err || true
pdfdetach -list checks.pdf | grep -q 'tracebook-procedure.json' || fail "no procedure attached"

# PDF/A-3b, as far as Debian's tools can tell.
qpdf --check r.pdf > out 2>&1 || fail "qpdf --check"
pdfinfo -meta r.pdf > out || fail "pdfinfo -meta"
grep -q '<pdfaid:part>3</pdfaid:part>' out || fail "no PDF/A part in the XMP"
grep -q '<pdfaid:conformance>B</pdfaid:conformance>' out || fail "no PDF/A level in the XMP"
grep -q 'Pressure test' out || fail "the XMP lacks the title"
pdffonts r.pdf | awk 'NR > 2 && $(NF-4) != "yes" { bad = 1 } END { exit bad }' ||
  fail "a font is not embedded: $(pdffonts r.pdf)"
qpdf --qdf --object-streams=disable r.pdf r.qdf
grep -aq '/AFRelationship /Source' r.qdf || fail "the recording is not marked as the source"
grep -aq '/OutputIntents' r.qdf || fail "no output intent"
grep -aq '/S /GTS_PDFA1' r.qdf || fail "the output intent is not PDF/A's"

# An untouched PDF verifies.
"$BIN" --verify r.pdf > out 2> err || fail "untouched PDF: exit $?"
grep -q '^Verified: nothing differs.$' out || fail "untouched PDF not verified"
grep -q 'made again with' out || fail "the report was not made again"

# Made in one zone, verified in another: made again in the report's own zone.
printf '<html><body><p>Start {{start}} in {{timezone}}</p></body></html>' > tpl/zone.html
TZ=Europe/Berlin "$BIN" --template tpl/zone.html --output zone.pdf run1.csv 2> err || fail "zone: exit $?"
pdftotext zone.pdf - | grep -q 'Start 2025-05-13 12:40:00' || fail "not made in Berlin time"
TZ=UTC "$BIN" --verify zone.pdf > out 2> err || fail "verified in another zone: exit $?"
grep -q 'made again with' out || fail "not made again in the report's zone"

# One byte of the embedded recording changed.
cp r.qdf a.qdf
python3 "$SRC/tests/pdf_edit.py" bytes a.qdf '
1,0.004,' '
1,0.005,'
fix-qdf a.qdf > a.pdf
status=0
"$BIN" --verify a.pdf > out 2> err || status=$?
[ $status -eq 1 ] || fail "changed attachment: exit $status"
grep -q 'DIFFERS: the embedded recording run1.csv was changed' out || fail "changed attachment not named"

# One printed number changed (P1's maximum, drawn glyph by glyph).
max1=$(sed -n 's/.* to \([0-9.]*\) bar, mean.*/\1/p' r.txt)
[ -n "$max1" ] || fail "no maximum in $(cat r.txt)"
forged=$(echo "$max1" | tr 0123456789 1234567890)
cp r.qdf b.qdf
python3 "$SRC/tests/pdf_edit.py" text b.qdf "$max1" "$forged" || fail "cannot forge the text"
fix-qdf b.qdf > b.pdf
pdftotext b.pdf - | grep -qF "to $forged bar" || fail "the forgery did not take"
status=0
"$BIN" --verify b.pdf > out 2> err || status=$?
[ $status -eq 1 ] || fail "changed text: exit $status"
grep -qF "DIFFERS: {{max1}} is \"$max1 bar\", which the page text no longer shows" out ||
  fail "changed field not named"
grep -qF "made again \"P1 from 0.0 bar to $max1 bar" out || fail "changed line not shown"

# Without the template the changed text is still caught, and what was not checked is said.
mv tpl tpl-away
status=0
"$BIN" --verify b.pdf > out 2> err || status=$?
[ $status -eq 1 ] || fail "changed text without template: exit $status"
grep -q 'not checked: the report was not made again: the template .* is not at hand' out ||
  fail "no note that the template was missing"
"$BIN" --verify r.pdf --template tpl-away/report.html > out 2> err || fail "--template: exit $?"
grep -q 'made again with' out || fail "--template was not used"
# A template that is not the one the report was made with is not used.
"$BIN" --verify r.pdf --template tpl2/report.html > out 2> err || fail "other template: exit $?"
grep -q 'not the one it was made with' out || fail "another template was used"

# PDFs that are no reports: a clear line, exit 1, never a crash.
head -c 3000 r.pdf > cut.pdf
printf 'not a pdf\n' > text.pdf
qpdf --empty plain.pdf
for bad in cut.pdf text.pdf plain.pdf missing.pdf; do
  status=0
  "$BIN" --verify $bad > out 2> err || status=$?
  [ $status -eq 1 ] || fail "$bad: exit $status"
  grep -q "^tracebook: $bad: " err || fail "$bad: no message naming it"
done
status=0
"$BIN" --verify r.pdf run1.csv > out 2> err || status=$?
[ $status -eq 2 ] || fail "--verify with a recording: exit $status"
echo "e2e_verify: all passed"
