#!/bin/sh
# Reports under a limit on processes and threads, as a cluster's job or a container may set one
# (Slurm, Kubernetes pids limits): the real binary, from far too few threads up to enough. Each
# run either writes its report or ends with exit status 1 and a message naming the recording
# and the reason; none may die of a signal or of an exception nobody caught. As root the limit
# is put on the unprivileged user nobody (root's own limit is not enforced); otherwise on this
# user, beyond the threads it already runs.
BIN=$1
SRC=$2
set -eu
unset DISPLAY WAYLAND_DISPLAY
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
chmod 755 "$WORK"
cd "$WORK"

fail() { echo "FAIL: $*"; [ -f err ] && cat err; exit 1; }

awk 'BEGIN {
  printf "Start time,1747132800\nRecording,Limits\nTrigger channel,0\nTrigger threshold,50\n"
  printf "Trigger edge,1\nDuration (thousand samples),200\nTime base (ms),1\n"
  printf "Full scale 1,250\nFull scale 2,150\nFull scale 3,20\nFull scale 4,10\n"
  printf "Unit 1,bar\nUnit 2,C\nUnit 3,mA\nUnit 4,V\n"
  for (i = 0; i < 200000; i++) printf "%d,%.2f,%.2f,%.3f,%.3f\n", i, i % 250, 60, 12, 7.2
}' > run.csv
# Large enough to be compressed in several pieces, and read on several threads.
cp run.csv second.csv
mkdir out
chmod 777 out

# limited N CMD...: CMD with at most N processes and threads of its user
if [ "$(id -u)" -eq 0 ]; then
  limited() { n=$1; shift; setpriv --reuid=65534 --regid=65534 --clear-groups \
    prlimit --nproc="$n:$n" -- "$@"; }
else
  # The threads this user runs already count against the limit.
  base=$(for s in /proc/[0-9]*/status; do
           awk -v u="$(id -u)" '/^Uid:/ { mine = $2 == u } /^Threads:/ { if (mine) print $2 }' \
             "$s" 2>/dev/null
         done | awk '{ t += $1 } END { print t + 0 }')
  limited() { n=$1; shift; prlimit --nproc="$((base + n)):$((base + n))" -- "$@"; }
fi

written=0
for n in 2 3 4 5 6 8 12 64; do
  for jobs in 1 2; do
    # With room for one process beside the run, Qt loses the worker it starts and the run waits
    # for it (Qt's process handling, not the reports'); from three on the run goes on.
    [ "$n" -gt 2 ] || [ "$jobs" -eq 1 ] || continue
    rm -f out/*.pdf
    set +e
    limited "$n" env HOME="$WORK" XDG_RUNTIME_DIR="$WORK/out" "$BIN" --quiet --jobs "$jobs" \
      --template "$SRC/data/example-template.html" --output-dir out run.csv second.csv \
      >stdout 2>err
    rc=$?
    set -e
    grep -q 'terminate called' err && fail "limit $n, --jobs $jobs: an exception ended the program"
    [ "$rc" -lt 128 ] || fail "limit $n, --jobs $jobs: ended by signal $((rc - 128))"
    case $rc in
      0) [ -s out/run.pdf ] && [ -s out/second.pdf ] || fail "limit $n: exit 0 without reports"
         written=$((written + 1)) ;;
      1) grep -q 'tracebook: .*run.csv: \|tracebook: .*second.csv: ' err ||
           fail "limit $n, --jobs $jobs: exit 1 without naming a recording" ;;
      *) fail "limit $n, --jobs $jobs: exit status $rc" ;;
    esac
  done
done
# With threads enough, the reports are written.
[ "$written" -ge 2 ] || fail "no run was given threads enough to write its reports"
echo "thread limits e2e passed"
