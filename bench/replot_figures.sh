#!/bin/sh
# Replot figures of the 677 x 400 diagram, each size and graph type in a fresh process:
# CompactGraph and, for comparison, the plain QCPGraph.
#
#   bench/replot_figures.sh [path/to/bench_replot]   (default: build/bench/bench_replot)
set -e
bench=${1:-"$(dirname "$0")/../build/bench/bench_replot"}
for n in 120000 1000000 10000000 20000000; do
  "$bench" "$n"
  "$bench" --plain "$n"
done
