#!/bin/sh
# Replot figures of the 677 x 400 diagram, each size and graph type in a fresh process:
# CompactGraph and, for comparison, the plain QCPGraph. Then the shapes that put the drawing to
# the test (saw tooth, noise, steps, a constant, NaN gaps on P1) at 2 000 and 2 000 000 samples,
# with the ratio of the two full-view replots.
#
#   bench/replot_figures.sh [path/to/bench_replot]   (default: build/bench/bench_replot)
#   SHAPES_ONLY=1 bench/replot_figures.sh            (only the shapes)
set -e
bench=${1:-"$(dirname "$0")/../build/bench/bench_replot"}
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ -z "${SHAPES_ONLY:-}" ]; then
  for n in 120000 1000000 10000000 20000000; do
    "$bench" "$n"
    "$bench" --plain "$n"
  done
fi
for shape in saw noise steps constant gaps; do
  small=$("$bench" --shape "$shape" 2000)
  large=$("$bench" --shape "$shape" 2000000)
  echo "$small"
  echo "$large"
  s=$(echo "$small" | sed 's/.*full view *\([0-9.]*\) ms.*/\1/')
  l=$(echo "$large" | sed 's/.*full view *\([0-9.]*\) ms.*/\1/')
  echo "$shape: full view at 2 000 000 samples is $(echo "scale=2; $l / $s" | bc)x the one at 2 000"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
