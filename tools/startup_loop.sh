#!/bin/bash
# Starts the real program again and again under a private Xvfb to catch what goes wrong only now
# and then at start-up or exit (races with the reading threads, order of destruction). Each run
# gets a fresh settings folder; every run that ends other than with 0, by a signal, or with a
# sanitizer report or a Qt warning about threads or the display on stderr is kept under OUT.
#
#   tools/startup_loop.sh RUNS COMMAND [ARG...]
#   e.g. tools/startup_loop.sh 300 build-asan/tracebook --exit-after-first-paint=1 rec.csv
#        tools/startup_loop.sh 100 taskset -c 0 build/tracebook --exit-after-first-paint=3 rec.csv
#
# Environment: OUT (default a new temporary folder), TIMEOUT per run in seconds (default 120),
# LOAD=1 keeps one busy loop running beside the runs. Prints a tally of exit statuses and
# findings; exits 1 if any run was kept.
#
# A sanitizer build of the program alone (leaks off: the icon tool runs during the build):
#   cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRACEBOOK_BENCH=OFF \
#     -DCMAKE_CXX_FLAGS='-fsanitize=address,undefined -fno-omit-frame-pointer' \
#     -DCMAKE_EXE_LINKER_FLAGS='-fsanitize=address,undefined'
#   ASAN_OPTIONS=detect_leaks=0 cmake --build build-asan --target tracebook
# and run the loop with ASAN_OPTIONS=detect_leaks=0 too. With -fsanitize=thread (and
# TSAN_OPTIONS=report_bugs=0 for the build, exitcode=0 for the loop) expect reports from Qt's
# own thread pool, which TSan cannot see into; only those with the program's frames count.
set -eu
[ $# -ge 2 ] || { sed -n 2,13p "$0" >&2; exit 2; }
runs=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
out=${OUT:-$(mktemp -d /tmp/startup-loop-XXXXXX)}
mkdir -p "$out"
. "$here/../tests/xvfb_lib.sh"
set +e
busy=
cleanup() {
  [ -n "$busy" ] && kill "$busy" 2>/dev/null
  stop_display
}
trap cleanup EXIT
start_display 1600x1000 || exit 2
if [ "${LOAD:-0}" = 1 ]; then
  (while :; do :; done) &
  busy=$!
fi

declare -A tally
kept=0
for i in $(seq "$runs"); do
  run=$out/run-$i
  mkdir -p "$run/.config"
  (cd "$run" && XDG_CONFIG_HOME="$run/.config" timeout "${TIMEOUT:-120}" "$@" >"$run/stdout" \
    2>"$run/stderr")
  rc=$?
  [ $rc -gt 128 ] && [ $rc -ne 255 ] && status="signal $(kill -l $((rc - 128)))" || status="exit $rc"
  [ $rc -eq 124 ] && status="timeout"
  tally[$status]=$((${tally[$status]:-0} + 1))
  finding=$(grep -m1 -E 'ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|WARNING: ThreadSanitizer|not created in the main|could not connect to display|QThread|terminate called' "$run/stderr")
  if [ $rc -ne 0 ] || [ -n "$finding" ]; then
    kept=$((kept + 1))
    echo "run $i: $status ${finding:+- $finding}"
  else
    rm -rf "$run"
  fi
done
for status in "${!tally[@]}"; do echo "$status: ${tally[$status]} of $runs"; done
echo "kept $kept runs in $out"
[ $kept -eq 0 ]
