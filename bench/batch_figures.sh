#!/bin/bash
# Throughput of a batch on the command line: COUNT recordings of 120 000 samples made into PDFs
# with the example template in one `--output-dir` call, fresh processes, the wall time of the whole
# call. One report at a time on one core (--jobs 1 under `taskset -c 0`, so that no thread of a
# report runs on another core) against one per core (--jobs N, default nproc), in alternating
# rounds so both see the same load; with a second binary (an older build), its default run
# beside them. Median of RUNS rounds; the ratio is taken per round.
#
#   bench/batch_figures.sh [path/to/tracebook [path/to/older/tracebook]]
#
# The recordings are written once into $TRACEBOOK_BENCH_CACHE (default ~/.cache/tracebook-bench).
# RUNS (default 3), COUNT (default 100) and JOBS (default nproc) may be set.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-}
if [ -z "$bin" ]; then
  for b in "$here/../build/tracebook" "$here/../build/src/app/tracebook"; do
    [ -x "$b" ] && bin=$b && break
  done
fi
[ -x "$bin" ] || { echo "no tracebook binary (give its path)" >&2; exit 1; }
older=${2:-}
cache=${TRACEBOOK_BENCH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tracebook-bench}
runs=${RUNS:-3}
count=${COUNT:-100}
jobs=${JOBS:-$(nproc)}
templ="$here/../data/example-template.html"
mkdir -p "$cache/batch"

# The device's format, noisy values on the four channels; one file, copied COUNT times.
n=120000
f="$cache/recording-$n.csv"
if [ ! -s "$f" ]; then
  awk -v n="$n" 'BEGIN {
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
fi
files=()
for i in $(seq 1 "$count"); do
  files+=("$cache/batch/run$i.csv")
  [ -s "$cache/batch/run$i.csv" ] || cp "$f" "$cache/batch/run$i.csv"
done
cat "${files[@]}" >/dev/null # every run reads from the page cache

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# batch [taskset ARGS] BINARY ARGS... -> "wall-ms cpu-ms" of one whole call, the CPU time of every
# process in it
batch() {
  local pin=() b t0 t1 cpu
  [ "$1" != taskset ] || { pin=("$1" "$2" "$3"); shift 3; }
  b=$1
  shift
  rm -rf "$work/out"
  t0=$(date +%s%N)
  cpu=$(/usr/bin/time -f '%U %S' "${pin[@]}" "$b" --quiet --template "$templ" --output-dir "$work/out" "$@" \
          "${files[@]}" 2>&1 | awk '{ printf "%d", ($1 + $2) * 1000 }')
  t1=$(date +%s%N)
  [ "$(ls "$work/out" | grep -c '\.pdf$')" -eq "$count" ] || { echo "reports missing" >&2; exit 1; }
  echo "$(( (t1 - t0) / 1000000 )) $cpu"
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores, $count recordings of $n samples"
for name in one all older; do : >"$work/$name"; : >"$work/$name.cpu"; done
: >"$work/ratio"
for _ in $(seq "$runs"); do
  read -r one onecpu <<<"$(batch taskset -c 0 "$bin" --jobs 1)"
  read -r all allcpu <<<"$(batch "$bin" --jobs "$jobs")"
  echo "$one" >>"$work/one"; echo "$onecpu" >>"$work/one.cpu"
  echo "$all" >>"$work/all"; echo "$allcpu" >>"$work/all.cpu"
  echo "$one $all" | awk '{ printf "%.3f\n", $1 / $2 }' >>"$work/ratio"
  if [ -n "$older" ]; then
    read -r o ocpu <<<"$(batch "$older")"
    echo "$o" >>"$work/older"; echo "$ocpu" >>"$work/older.cpu"
  fi
done
# line LABEL NAME: the median wall time, reports per second, and the CPU time beside it
line() {
  local wall cpu
  wall=$(median <"$work/$2"); cpu=$(median <"$work/$2.cpu")
  awk -v l="$1" -v c="$count" -v w="$wall" -v u="$cpu" 'BEGIN {
    printf "%-22s %8d ms wall %6.1f reports/s %8d ms CPU (%.1f ms a report)\n", l, w, c / (w / 1000), u, u / c }'
}
line "--jobs 1, one core" one
line "--jobs $jobs" all
[ -z "$older" ] || line "older binary" older
echo "speed-up of --jobs $jobs over --jobs 1, median of rounds: $(median <"$work/ratio")x (rounds: $(tr '\n' ' ' <"$work/ratio"))"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
