#!/bin/sh
# Batches with the real binary and no display: reports made by several worker processes say the
# same, in the same order, as one at a time; recordings from a list file and its errors; shares
# that together make every report once (run through GNU parallel); reports kept when up to date
# and made again when their recording, template or PDF changed; a kept FAIL verdict still counts.
BIN=$1
SRC=$2
set -eu
unset DISPLAY WAYLAND_DISPLAY
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
fail() { echo "FAIL: $*"; [ -f err ] && cat err; exit 1; }
for tool in pdftotext parallel; do
  command -v "$tool" >/dev/null || fail "$tool is missing; tools/install-deps.sh installs it"
done

recording() { # NAME P1-SCALE
  {
    printf 'Start time,1747132800\nRecorder,1111\nTrigger,0\nThreshold,0\nEdge,0\n'
    printf 'Duration,2\nTime base,1\n'
    printf 'Full scale P1,10\nFull scale P2,200\nFull scale P3,20\nFull scale P4,10\n'
    printf 'Unit P1,bar\nUnit P2,degC\nUnit P3,mA\nUnit P4,V\n'
    awk -v s="$2" 'BEGIN { for (i = 0; i < 2000; i++) printf "%d,%.3f,%.1f,%.2f,%.1f\n", i, s * i / 2000.0, 20 + (i % 7), 12, 4.8 }'
  } >"$1"
}
mkdir in in/other
for i in 01 02 03 04 05 06 07 08 09 10 11 12; do recording "in/run$i.csv" "${i#0}"; done
recording in/other/run05.csv 3 # its report name is taken by in/run05.csv
printf 'not a recording\n' >in/broken.csv
cat >report.html <<'HTML'
<html><body><h1>Report {{recording}}</h1><p>P1 up to {{max1}}, {{samples}} samples.</p></body></html>
HTML
set -- in/run01.csv in/run02.csv in/broken.csv in/run03.csv in/run04.csv in/run05.csv \
  in/other/run05.csv in/run06.csv in/run07.csv in/run08.csv in/run09.csv in/run10.csv \
  in/run11.csv in/run12.csv

# strip: the progress lines without their timings
strip() { sed 's/ ([0-9.]* s)$//' "$1"; }

# One at a time, then four at once: the same lines in the same order, the same results, the
# same reports, the same exit status.
set +e
"$BIN" --template report.html --output-dir out --results one.jsonl --jobs 1 "$@" 2>err
rc1=$?
set -e
strip err >one.err
for f in out/*.pdf; do pdftotext "$f" "$f.one.txt"; done
rm -f out/*.pdf
set +e
"$BIN" --template report.html --output-dir out --results four.jsonl --jobs 4 "$@" 2>err
rc4=$?
set -e
strip err >four.err
[ "$rc1" -eq 1 ] && [ "$rc4" -eq 1 ] || fail "exit $rc1 one at a time, $rc4 four at once; 1 expected"
cmp -s one.err four.err || fail "messages differ: $(diff one.err four.err)"
cmp -s one.jsonl four.jsonl || fail "results differ: $(diff one.jsonl four.jsonl)"
[ "$(grep -c '^\[[0-9]*/14\] ' four.err)" -eq 12 ] || fail "not 12 progress lines: $(cat four.err)"
grep -q '^tracebook: in/broken.csv: ' four.err || fail "no line for broken.csv"
grep -q '^tracebook: in/other/run05.csv: its report out/run05.pdf would replace the one for the earlier recording in/run05.csv' four.err ||
  fail "no refusal of the second run05"
[ "$(sed -n 's/^\[\([0-9]*\)\/14\].*/\1/p' four.err | tr '\n' ' ')" = "1 2 4 5 6 8 9 10 11 12 13 14 " ] ||
  fail "progress out of order: $(cat four.err)"
for f in out/*.pdf; do
  pdftotext "$f" "$f.four.txt"
  cmp -s "$f.one.txt" "$f.four.txt" || fail "$f differs"
done
grep -qF "P1 up to 12.0 bar" out/run12.pdf.four.txt || fail "run12: $(cat out/run12.pdf.four.txt)"
[ "$(ls out/*.pdf | wc -l)" -eq 12 ] || fail "$(ls out)"
[ "$(ls out | grep -c tracebook.json)" -eq 0 ] || fail "records written without --skip-up-to-date"

# A list file: paths against its folder, comments, blank lines, CRLF; a bad line named.
mkdir lists
printf '# today\n../in/run03.csv\r\n\n  ../in/run01.csv\n' >lists/today.txt
"$BIN" --template report.html --output-dir listed --manifest lists/today.txt 2>err ||
  fail "--manifest: exit $?"
grep -q '^\[1/2\] in/run03.csv -> listed/run03.pdf (' err || fail "list order or paths"
grep -q '^\[2/2\] in/run01.csv -> listed/run01.pdf (' err || fail "second of the list"
printf '../in/run03.csv\n../in/run01.csv\n\377\376bad\n' >lists/bad.txt
set +e
"$BIN" --template report.html --output-dir none --manifest lists/bad.txt 2>err
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "a bad list: exit $rc"
grep -qx 'tracebook: lists/bad.txt:3: the line is not UTF-8 text' err || fail "bad line not named"
[ ! -e none ] || fail "reports made from a bad list"
printf 'in/run02.csv\n' | "$BIN" --template report.html --output-dir piped --manifest - 2>err ||
  fail "--manifest -: exit $?"
[ -s piped/run02.pdf ] || fail "no report from a list on standard input"

# Three shares through GNU parallel: every report once, and the results concatenated are one
# line per recording, in sorted order.
# (broken.csv and the second run05 fail in their shares, so parallel counts failed jobs.)
printf '%s\n' "$@" >all.txt
parallel "$BIN" --quiet --template report.html --output-dir shared --manifest all.txt \
  --shard {}/3 --results shared-{}.jsonl ::: 0 1 2 2>err || true
cat shared-0.jsonl shared-1.jsonl shared-2.jsonl >shared.jsonl
[ "$(wc -l <shared.jsonl)" -eq 14 ] || fail "$(wc -l <shared.jsonl) results lines from the shares"
sed 's/.*"recording":"\([^"]*\)".*/\1/' shared.jsonl >shared.order
sort shared.order | cmp -s - shared.order || fail "shares not in sorted order: $(cat shared.order)"
[ "$(sort -u shared.order | wc -l)" -eq 14 ] || fail "a recording twice: $(cat shared.order)"
[ "$(ls shared/*.pdf | wc -l)" -eq 12 ] || fail "shares made $(ls shared)"

# Up to date: the second run keeps every report and gives the same results lines.
"$BIN" --template report.html --output-dir kept --skip-up-to-date --results made.jsonl \
  in/run01.csv in/run02.csv in/run03.csv 2>err || fail "--skip-up-to-date: exit $?"
[ -s kept/run01.pdf.tracebook.json ] || fail "no record beside the report"
cp kept/run01.pdf run01.before.pdf
"$BIN" --template report.html --output-dir kept --skip-up-to-date --results again.jsonl \
  in/run01.csv in/run02.csv in/run03.csv 2>err || fail "kept: exit $?"
[ "$(grep -c ' (up to date)$' err)" -eq 3 ] || fail "not all kept: $(cat err)"
cmp -s kept/run01.pdf run01.before.pdf || fail "a kept report changed"
cmp -s made.jsonl again.jsonl || fail "kept results lines differ: $(diff made.jsonl again.jsonl)"
# A changed recording, a PDF changed since, a missing record: those three are made again.
recording in/run01.csv 9
echo '% changed' >>kept/run02.pdf
rm kept/run03.pdf.tracebook.json
"$BIN" --template report.html --output-dir kept --skip-up-to-date in/run01.csv in/run02.csv \
  in/run03.csv 2>err || fail "remade: exit $?"
[ "$(grep -c ' (up to date)$' err)" -eq 0 ] || fail "kept what changed: $(cat err)"
pdftotext kept/run01.pdf - | grep -qF "P1 up to 9.0 bar" || fail "run01 not made from its new data"
# A changed template: everything made again.
"$BIN" --template report.html --output-dir kept --skip-up-to-date in/run01.csv 2>err
grep -q ' (up to date)$' err || fail "not kept after the remake: $(cat err)"
sed 's/Report/Protocol/' report.html >report2.html && mv report2.html report.html
"$BIN" --template report.html --output-dir kept --skip-up-to-date in/run01.csv 2>err
grep -q ' (up to date)$' err && fail "kept with a changed template"
pdftotext kept/run01.pdf - | grep -qF "Protocol run01" || fail "not made with the new template"

# A kept FAIL verdict keeps its exit status: the example's procedure made stricter.
mkdir proc
cp "$SRC/data/example.csv" "$SRC/data/example-template-diagram-cc7870a8bf562605.svg" proc/
sed 's/"upper": 80,/"upper": 60,/' "$SRC/data/example-checks.html" >proc/strict.html
for round in made kept; do
  set +e
  "$BIN" --template proc/strict.html --output-dir proc/out --skip-up-to-date proc/example.csv 2>err
  rc=$?
  set -e
  [ "$rc" -eq 3 ] || fail "$round FAIL verdict: exit $rc"
done
grep -q ' (up to date)$' err || fail "the failed report was not kept: $(cat err)"
echo "e2e_batch: passed"
