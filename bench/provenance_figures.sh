#!/bin/sh
# The whole CSV -> PDF job of two builds of tracebook (first made for what carrying the
# recording costs: one before, one with the attachments and the archival rewrite), in
# alternation on the same recordings and templates (those of bench/compare_peers.sh, made if
# missing). Printed per size: median wall time (to the millisecond) and peak memory of each, the
# ratio, `wc -l` of the same file as a floor, the PDF sizes, and the recording's size
# compressed by gzip -1 and -6 for comparison with what the PDF grew by.
#
#   bench/provenance_figures.sh BEFORE_BINARY [BUILD_DIR]
#
# Environment: RUNS (default 3), SIZES (thousands of samples, default "120 10000").
set -eu
SRC=$(cd "$(dirname "$0")/.." && pwd)
BEFORE=$1
BUILD=$(cd "${2:-$SRC/build}" && pwd)
RUNS=${RUNS:-3}
SIZES=${SIZES:-"120 10000"}
CACHE=${CACHE:-$BUILD/compare-peers}
cmake --build "$BUILD" --target tracebook make_example_recording make_report_template >/dev/null
mkdir -p "$CACHE"
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
unset DISPLAY WAYLAND_DISPLAY

run() {
  name=$1
  shift
  t0=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$OUT/time" "$@" >/dev/null 2>"$OUT/err" || { cat "$OUT/err" >&2; exit 1; }
  t1=$(date +%s%N)
  echo "$(( (t1 - t0) / 1000 )) $(cat "$OUT/time")" | awk '{ printf "%.6f %d\n", $1 / 1e6, $2 }' >> "$OUT/$name"
}
median() {
  cut -d' ' -f"$2" "$1" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

printf '%9s | %8s %8s | %8s %8s | %6s | %8s | %11s %11s | %11s %11s\n' samples "before" "peak" \
  "after" "peak" "time" "wc -l" "PDF before" "PDF after" "gzip -1" "gzip -6"
for k in $SIZES; do
  samples=$((k * 1000))
  csv=$CACHE/recording-$samples.csv
  template=$CACHE/template-$samples/report.html
  [ -s "$csv" ] || "$BUILD/tools/make_example_recording" "$csv" "$k" 2>/dev/null
  if [ ! -s "$template" ]; then
    mkdir -p "$(dirname "$template")"
    QT_QPA_PLATFORM=offscreen "$BUILD/tools/make_report_template" "$csv" "$template" \
      $((samples / 6)) $((samples / 2)) 2>/dev/null
  fi
  rm -f "$OUT/before" "$OUT/after" "$OUT/wc"
  cat "$csv" > /dev/null
  i=0
  while [ "$i" -lt "$RUNS" ]; do
    run before "$BEFORE" --template "$template" --output "$OUT/before.pdf" "$csv"
    run after "$BUILD/tracebook" --template "$template" --output "$OUT/after.pdf" "$csv"
    run wc wc -l "$csv"
    i=$((i + 1))
  done
  g1=$(gzip -1 -c "$csv" | wc -c)
  g6=$(gzip -6 -c "$csv" | wc -c)
  awk -v s="$samples" -v bt="$(median "$OUT/before" 1)" -v bm="$(median "$OUT/before" 2)" \
    -v at="$(median "$OUT/after" 1)" -v am="$(median "$OUT/after" 2)" \
    -v bp="$(stat -c %s "$OUT/before.pdf")" -v ap="$(stat -c %s "$OUT/after.pdf")" \
    -v wc="$(median "$OUT/wc" 1)" -v g1="$g1" -v g6="$g6" 'BEGIN {
      printf "%9d | %7.3fs %6.0fMB | %7.3fs %6.0fMB | %5.2fx | %7.3fs | %11d %11d | %11d %11d\n",
        s, bt, bm / 1024, at, am / 1024, at / bt, wc, bp, ap, g1, g6 }'
done
echo "median of $RUNS runs each, in alternation; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
