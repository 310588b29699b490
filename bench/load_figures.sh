#!/bin/bash
# What a user waits for when opening a recording: the real binary in a fresh process under Xvfb,
# from process start to the first paint of the diagram with the recording loaded, and the
# process's peak memory (VmHWM), each beside `wc -l` of the same file timed in the same run.
# Median of RUNS runs per size. Then the peak memory of loading the 10 M file twice in one
# window (the second load while the first is shown).
#
#   bench/load_figures.sh [path/to/tracebook]   (default: build/src/app/tracebook or build/tracebook)
#
# The recordings are written once into $TRACEBOOK_BENCH_CACHE (default ~/.cache/tracebook-bench).
# RUNS (default 5) and SIZES (default "120000 1000000 10000000 20000000") may be set.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-}
if [ -z "$bin" ]; then
  for b in "$here/../build/tracebook" "$here/../build/src/app/tracebook"; do
    [ -x "$b" ] && bin=$b && break
  done
fi
[ -x "$bin" ] || { echo "no tracebook binary (give its path)" >&2; exit 1; }
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
cache=${TRACEBOOK_BENCH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tracebook-bench}
runs=${RUNS:-5}
sizes=${SIZES:-"120000 1000000 10000000 20000000"}
mkdir -p "$cache"

# make_recording N: the device's format, noisy values on the four channels
make_recording() {
  f="$cache/recording-$1.csv"
  [ -s "$f" ] && return 0
  awk -v n="$1" 'BEGIN {
    srand(7)
    printf "Start time,1747132800\nRecording,Bench %d\nTrigger channel,0\nTrigger threshold,50\n", n
    printf "Trigger edge,1\nDuration (thousand samples),%d\nTime base (ms),1\n", n / 1000
    printf "Full scale 1,250\nFull scale 2,150\nFull scale 3,20\nFull scale 4,10\n"
    printf "Unit 1,bar\nUnit 2,C\nUnit 3,mA\nUnit 4,V\n"
    for (i = 0; i < n; i++)
      printf "%d,%.2f,%.2f,%.3f,%.3f\n", i, 120 + 60 * sin(i / 800) + 5 * rand(),
             60 + 0.000002 * i + rand(), 12 + 4 * sin(i / 150) + 0.1 * rand(), 7.2 + 0.1 * rand()
  }' >"$f.part"
  mv "$f.part" "$f"
}

source "$here/../tests/xvfb_lib.sh"
work=$(mktemp -d)
trap 'stop_display; rm -rf "$work"' EXIT
start_display 1600x1000
mkdir -p "$work/.config"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
now_ms() { date +%s%N | awk '{ printf "%.1f", $1 / 1e6 }'; }

# probe FILE REPEATS -> "first-paint-ms wall-ms peak-kB" of one fresh process
probe() {
  local t0 t1 out
  t0=$(date +%s%N)
  out=$(cd "$work" && XDG_CONFIG_HOME="$work/.config" timeout 600 /usr/bin/time -f 'peak %M' \
          "$bin" --exit-after-first-paint="$2" "$1" 2>&1 >"$work/probe.out" | grep '^peak' || true)
  t1=$(date +%s%N)
  echo "$(tail -n1 "$work/probe.out") $(( (t1 - t0) / 1000000 )) ${out#peak }"
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-10s %12s %12s %8s %12s %10s\n' samples first-paint wc-l ratio wall peak-MB
for n in $sizes; do
  make_recording "$n"
  f="$cache/recording-$n.csv"
  cat "$f" >/dev/null # warm page cache: both sides read the same cached file
  : >"$work/paint"; : >"$work/wc"; : >"$work/wall"; : >"$work/peak"
  for _ in $(seq "$runs"); do
    t0=$(date +%s%N); wc -l "$f" >/dev/null; t1=$(date +%s%N)
    echo $(( (t1 - t0) / 1000 )) >>"$work/wc"
    read -r paint wall peak <<<"$(probe "$f" 1)"
    echo "$paint" >>"$work/paint"; echo "$wall" >>"$work/wall"; echo "$peak" >>"$work/peak"
  done
  paint=$(median <"$work/paint"); wc=$(median <"$work/wc"); wall=$(median <"$work/wall")
  peak=$(median <"$work/peak")
  printf '%-10s %10s ms %9.1f ms %7.1fx %9s ms %10d\n' "$n" "$paint" "$(echo "$wc / 1000" | bc -l)" \
    "$(echo "$paint / ($wc / 1000)" | bc -l)" "$wall" $(( peak / 1024 ))
done
if [ -z "${SIZES:-}" ] || [[ " $sizes " == *" 10000000 "* ]]; then
  f="$cache/recording-10000000.csv"
  : >"$work/peak"
  for _ in $(seq "$runs"); do
    read -r paint wall peak <<<"$(probe "$f" 2)"
    echo "$peak" >>"$work/peak"
  done
  echo "10000000 loaded twice: peak $(( $(median <"$work/peak") / 1024 )) MB"
fi
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
