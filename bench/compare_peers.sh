#!/bin/sh
# Tracebook's report from the command line against the same report scripted
# with pandas and matplotlib (bench/peer_report.py), on recordings of 120 000,
# 1 000 000 and 10 000 000 samples. Both run in alternation on the same files;
# printed are the median wall time, the peak memory (maximum resident set size
# from /usr/bin/time -v), the ratios and the PDF sizes.
#
#   bench/compare_peers.sh [BUILD_DIR]          (from the source root; default build)
#
# Environment: RUNS (default 3, runs per tool and size), RUNS_10M (default
# RUNS), SIZES (thousands of samples, default "120 1000 10000"), CACHE (where
# recordings and templates are kept between calls, default BUILD_DIR/compare-peers).
#
# Each size gets its own template, made from that recording through the
# window's view (tools/make_report_template), so that both tools draw the
# whole recording: fields, a diagram and a table of the channels' fields.
set -eu
SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$SRC/build}" && pwd)
RUNS=${RUNS:-3}
RUNS_10M=${RUNS_10M:-$RUNS}
SIZES=${SIZES:-"120 1000 10000"}
CACHE=${CACHE:-$BUILD/compare-peers}
# Debian's interpreter, which has Debian's pandas and matplotlib (a python3
# earlier on PATH, from pyenv or a virtualenv, may lack them).
PYTHON=/usr/bin/python3

# The peer's libraries, from Debian; /usr/bin/time for the peak memory.
missing=""
for p in python3-pandas python3-matplotlib time; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "installing$missing" >&2
  $SUDO apt-get update -qq
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing >&2
fi

cmake --build "$BUILD" --target tracebook make_example_recording make_report_template >/dev/null
mkdir -p "$CACHE"
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
unset DISPLAY WAYLAND_DISPLAY

# run NAME COMMAND...: one run; appends "seconds kilobytes" to $OUT/NAME.
run() {
  name=$1
  shift
  if ! /usr/bin/time -v -o "$OUT/time" "$@" >/dev/null 2>"$OUT/err"; then
    echo "$name failed:" >&2
    cat "$OUT/err" "$OUT/time" >&2
    exit 1
  fi
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0
                                          for (i = 1; i <= n; i++) s = s * 60 + p[i] }
              /Maximum resident set size/ { kb = $2 }
              END { printf "%.3f %d\n", s, kb }' "$OUT/time" >> "$OUT/$name"
}

# quiet COMMAND...: its messages only when it fails.
quiet() {
  "$@" 2>"$OUT/err" || { cat "$OUT/err" >&2; exit 1; }
}

# median FILE COLUMN
median() {
  cut -d' ' -f"$2" "$1" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

printf '%11s %5s | %10s %10s %8s | %10s %10s %8s | %8s %8s\n' samples runs \
  "tracebook" "peak" "PDF" "pandas+mpl" "peak" "PDF" "time" "memory"
printf '%11s %5s | %10s %10s %8s | %10s %10s %8s | %8s %8s\n' "" "" \
  "s" "MB" "KB" "s" "MB" "KB" "ratio" "ratio"
for k in $SIZES; do
  samples=$((k * 1000))
  csv=$CACHE/recording-$samples.csv
  template=$CACHE/template-$samples/report.html
  [ -s "$csv" ] || quiet "$BUILD/tools/make_example_recording" "$csv" "$k"
  if [ ! -s "$template" ]; then
    mkdir -p "$(dirname "$template")"
    # Cursors at a sixth and at half of the recording (1 ms time base).
    quiet "$BUILD/tools/make_report_template" "$csv" "$template" $((samples / 6)) $((samples / 2))
  fi
  n=$RUNS
  [ "$samples" -ge 10000000 ] && n=$RUNS_10M
  rm -f "$OUT/tb" "$OUT/py"
  # Both start from a warm file cache.
  cat "$csv" > /dev/null
  i=0
  while [ "$i" -lt "$n" ]; do
    run tb "$BUILD/tracebook" --template "$template" --output "$OUT/tracebook-$samples.pdf" "$csv"
    run py "$PYTHON" "$SRC/bench/peer_report.py" "$csv" "$OUT/peer-$samples.pdf"
    i=$((i + 1))
  done
  tbs=$(median "$OUT/tb" 1)
  tbm=$(median "$OUT/tb" 2)
  pys=$(median "$OUT/py" 1)
  pym=$(median "$OUT/py" 2)
  tbpdf=$(stat -c %s "$OUT/tracebook-$samples.pdf")
  pypdf=$(stat -c %s "$OUT/peer-$samples.pdf")
  awk -v s="$samples" -v n="$n" -v ts="$tbs" -v tm="$tbm" -v tp="$tbpdf" \
    -v ps="$pys" -v pm="$pym" -v pp="$pypdf" 'BEGIN {
      printf "%11d %5d | %10.2f %10.0f %8.0f | %10.2f %10.0f %8.0f | %7.1f%% %7.1f%%\n",
        s, n, ts, tm / 1024, tp / 1024, ps, pm / 1024, pp / 1024, 100 * ts / ps, 100 * tm / pm }'
  # Kept for a look: the last PDFs of each size.
  cp "$OUT/tracebook-$samples.pdf" "$OUT/peer-$samples.pdf" "$CACHE/"
done
echo "median of the runs; ratio = tracebook / pandas+matplotlib; PDFs of the last run in $CACHE"
