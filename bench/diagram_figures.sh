#!/bin/bash
# What a user waits for when opening a template full of diagrams: the real binary in a fresh
# process under Xvfb, started as `tracebook --template T.html RECORDING.csv`, from process start
# to the first paint of the window with the recording loaded. Beside it, in alternation within
# the same run, its floor: the same template with the same text and no diagrams. Median of RUNS
# runs (default 9) each, and the ratio of the medians.
#
#   bench/diagram_figures.sh [path/to/tracebook ...]   (default: build/tracebook)
#
# DIAGRAMS (default 50) diagrams, each a different plot of 20 000 samples on four channels, as
# the window records one (about 90 kB of SVG). Several binaries (before and after a change) are
# measured in the same run.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bins=("$@")
[ ${#bins[@]} -gt 0 ] || bins=("$here/../build/tracebook")
for i in "${!bins[@]}"; do bins[$i]=$(realpath "${bins[$i]}"); done
maker=${MAKER:-$here/../build/bench/bench_diagramtemplate}
[ -x "$maker" ] || { echo "no bench_diagramtemplate (build the bench targets)" >&2; exit 1; }
runs=${RUNS:-9}
diagrams=${DIAGRAMS:-50}
work=$(mktemp -d)
source "$here/../tests/xvfb_lib.sh"
trap 'stop_display; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m700 "$work/runtime" "$work/with" "$work/without" "$work/.config"

QT_QPA_PLATFORM=offscreen "$maker" "$work/with/t.html" "$diagrams"
QT_QPA_PLATFORM=offscreen "$maker" "$work/without/t.html" 0
awk 'BEGIN {
  srand(7)
  printf "Start time,1747132800\nRecording,Bench\nTrigger channel,0\nTrigger threshold,50\n"
  printf "Trigger edge,1\nDuration (thousand samples),120\nTime base (ms),1\n"
  printf "Full scale 1,250\nFull scale 2,150\nFull scale 3,20\nFull scale 4,10\n"
  printf "Unit 1,bar\nUnit 2,C\nUnit 3,mA\nUnit 4,V\n"
  for (i = 0; i < 120000; i++)
    printf "%d,%.2f,%.2f,%.3f,%.3f\n", i, 120 + 60 * sin(i / 800) + 5 * rand(),
           60 + 0.000002 * i + rand(), 12 + 4 * sin(i / 150) + 0.1 * rand(), 7.2 + 0.1 * rand()
}' >"$work/recording.csv"
cat "$work"/with/* "$work"/without/* "$work/recording.csv" >/dev/null

start_display 1600x1000
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# first_paint BIN TEMPLATE: milliseconds from start to the first paint, as the binary reports it
first_paint() {
  (cd "$work" && XDG_CONFIG_HOME="$work/.config" timeout 120 "$1" --exit-after-first-paint=1 \
     --template "$2" "$work/recording.csv" 2>/dev/null | tail -n1)
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "$diagrams diagrams of $(du -k "$work/with" | cut -f1) kB; median of $runs runs"
printf '%-44s %14s %14s %8s\n' binary "no diagrams" "$diagrams diagrams" ratio
for bin in "${bins[@]}"; do
  : >"$work/t0"; : >"$work/tn"
  for _ in $(seq "$runs"); do
    first_paint "$bin" "$work/without/t.html" >>"$work/t0"
    first_paint "$bin" "$work/with/t.html" >>"$work/tn"
  done
  t0=$(median <"$work/t0"); tn=$(median <"$work/tn")
  printf '%-44s %11s ms %11s ms %7.2fx\n' "$bin" "$t0" "$tn" "$(echo "$tn / $t0" | bc -l)"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
