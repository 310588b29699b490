#!/bin/sh
# Reports as records, from the real binary with no display: every page names the report's zone
# and its page of how many, the last ends with the end mark; the report's own fields come from
# the template, --fields and --set, as text; the zone follows TZ unless --timezone says; the
# PDF's Author and Subject come from the fields. Read back with poppler.
BIN=$1
set -eu
unset DISPLAY WAYLAND_DISPLAY
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

fail() { echo "FAIL: $*"; [ -f err ] && cat err; exit 1; }

{
  # 2025-05-13 10:40:00 UTC
  printf 'Start time,1747132800\nRecorder,1111\nTrigger,0\nThreshold,0\nEdge,0\n'
  printf 'Duration,2\nTime base,1\n'
  printf 'Full scale P1,10\nFull scale P2,200\nFull scale P3,20\nFull scale P4,10\n'
  printf 'Unit P1,bar\nUnit P2,degC\nUnit P3,mA\nUnit P4,V\n'
  awk 'BEGIN { for (i = 0; i < 2000; i++) printf "%d,%.3f,20,12,4.8\n", i, i / 250.0 }'
} > run.csv
# Three pages; the customer's default and a header line stored with the template.
{
  printf '<html><head><title>Leak test</title>\n'
  printf '<script type="application/json" id="tracebook-report">\n'
  printf '{"pageFurniture": true, "header": "Customer {{customer}}", "fields": [{"name": "customer", "value": "Default Ltd"}, {"name": "operator", "value": "nobody"}]}</script>\n'
  printf '</head><body><h1>Report {{recording}}</h1>\n'
  printf '<p>Customer: {{customer}}. Operator: {{operator}}. Serial: {{serial}}.</p>\n'
  printf '<p>Started {{start}}.</p><p>Local {{start_offset}}.</p><p>UTC {{start_utc}}.</p>\n'
  for i in $(seq 1 75); do printf '<p>Line %s of the findings.</p>\n' "$i"; done
  printf '</body></html>\n'
} > report.html
printf '# the order\r\ncustomer=ACME <b>Tools</b> & Co\r\nserial=SN-42\r\nauthor=J. Doe\r\n' > fields.txt

"$BIN" --template report.html --fields fields.txt --set operator=Max --set "subject=Leak test SN-42" \
  --output r.pdf run.csv 2> err || fail "report: exit $?"
pages=$(pdfinfo r.pdf | sed -n 's/^Pages: *//p')
[ "$pages" = 3 ] || fail "expected 3 pages, got $pages"
pdftotext -f 1 -l 1 r.pdf p1.txt
for text in "Customer: ACME <b>Tools</b> & Co." "Operator: Max." "Serial: SN-42." \
  "Customer ACME <b>Tools</b> & Co"; do
  grep -qF "$text" p1.txt || fail "page 1 lacks '$text': $(cat p1.txt)"
done
for p in 1 2 3; do
  pdftotext -f $p -l $p r.pdf p.txt
  grep -qF "Page $p of 3" p.txt || fail "page $p lacks its number: $(cat p.txt)"
  grep -q "Times in " p.txt || fail "page $p lacks its zone line"
  grep -qF "Customer ACME" p.txt || fail "page $p lacks the header line"
  if [ $p = 3 ]; then
    grep -qF "End of report" p.txt || fail "the last page has no end mark"
  else
    ! grep -qF "End of report" p.txt || fail "page $p has the end mark"
  fi
done
pdfinfo r.pdf > info
grep -q '^Title: *Leak test$' info || fail "title: $(cat info)"
grep -q '^Author: *J. Doe$' info || fail "author: $(cat info)"
grep -q '^Subject: *Leak test SN-42$' info || fail "subject: $(cat info)"
grep -q '^Creator: *Tracebook' info || fail "creator: $(cat info)"

# The zone: the machine's (TZ), unless --timezone names another.
zone() { # TZ, extra arguments...
  tz=$1; shift
  TZ=$tz "$BIN" --template report.html "$@" --output z.pdf run.csv 2> err || fail "TZ=$tz: exit $?"
  pdftotext z.pdf z.txt
}
zone UTC
for text in "Started 2025-05-13 10:40:00." "Local 2025-05-13 10:40:00 +00:00." \
  "UTC 2025-05-13 10:40:00 UTC."; do
  grep -qF "$text" z.txt || fail "TZ=UTC: no '$text' in $(cat z.txt)"
done
grep -qF "Times in UTC, UTC+00:00" z.txt || fail "TZ=UTC: no zone line"
zone Europe/Berlin
for text in "Started 2025-05-13 12:40:00." "Local 2025-05-13 12:40:00 +02:00." \
  "UTC 2025-05-13 10:40:00 UTC."; do
  grep -qF "$text" z.txt || fail "TZ=Europe/Berlin: no '$text' in $(cat z.txt)"
done
grep -qF "Times in Europe/Berlin, UTC+02:00" z.txt || fail "TZ=Europe/Berlin: no zone line"
zone UTC --timezone America/New_York
grep -qF "Local 2025-05-13 06:40:00 -04:00." z.txt || fail "--timezone: $(grep Local z.txt)"
grep -qF "Times in America/New_York, UTC-04:00" z.txt || fail "--timezone: no zone line"
pdfinfo -rawdates z.pdf | grep -q "CreationDate: *D:[0-9]\{14\}-0[45]'00'" ||
  fail "creation date not in New York's zone: $(pdfinfo -rawdates z.pdf)"

# Errors: each names what is wrong, writes nothing and ends with 2.
refused() { # expected message, arguments...
  expected=$1; shift
  rm -f bad.pdf
  status=0
  "$BIN" --template report.html "$@" --output bad.pdf run.csv 2> err || status=$?
  [ $status = 2 ] || fail "$*: exit $status, not 2"
  grep -qF -- "$expected" err || fail "$*: '$expected' not in: $(cat err)"
  [ ! -e bad.pdf ] || fail "$*: a PDF was written"
}
refused 'unknown time zone "Mars/Olympus"' --timezone Mars/Olympus
refused '{{start}} cannot be set' --set start=yesterday
refused '{{samples}}, {{start}} cannot be set' --set start=x --set samples=2
refused '"customer" is no NAME=VALUE' --set customer
printf 'customer=ACME\nno equals sign here\n' > bad.txt
refused 'bad.txt: line 2: "no equals sign here" is no NAME=VALUE' --fields bad.txt
printf 'operator=J\374rgen\n' > latin1.txt
refused 'latin1.txt: not UTF-8 text' --fields latin1.txt
refused 'missing.txt: ' --fields missing.txt
head -c 300000 /dev/zero | tr '\0' 'a' > huge.txt
refused 'huge.txt: larger than 256 KiB' --fields huge.txt
echo "e2e_report_records: OK"
