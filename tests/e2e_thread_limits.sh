#!/bin/sh
# Reports under a limit on processes and threads, as a cluster's job or a container may set one
# (Slurm, Kubernetes pids limits): the real binary, from far too few threads up to enough. Each
# run either writes its report or ends with exit status 1 and a message naming the recording
# and the reason; none may die of a signal or of an exception nobody caught. As root the limit
# is put on the unprivileged user nobody (root's own limit is not enforced); otherwise on this
# user, beyond the threads it already runs. A process of the same user that has nothing to do
# with the run must outlive every run.
BIN=$1
SRC=$2
set -eu
unset DISPLAY WAYLAND_DISPLAY
WORK=$(mktemp -d)
bystander=
trap '[ -z "$bystander" ] || kill "$bystander" 2>/dev/null; rm -rf "$WORK"' EXIT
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

# limited N CMD...: CMD with at most N processes and threads of its user, beside the bystander
if [ "$(id -u)" -eq 0 ]; then
  as_user() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
  setpriv --reuid=65534 --regid=65534 --clear-groups sleep 3600 &
  bystander=$!
  base=2 # the bystander and timeout
  alone=1 # nothing else of nobody's comes and goes
else
  as_user() { "$@"; }
  alone=0
  sleep 3600 &
  bystander=$!
  # The threads this user runs already count against the limit.
  base=$(for s in /proc/[0-9]*/status; do
           awk -v u="$(id -u)" '/^Uid:/ { mine = $2 == u } /^Threads:/ { if (mine) print $2 }' \
             "$s" 2>/dev/null
         done | awk '{ t += $1 } END { print t + 1 }') # and timeout
fi
limited() { n=$1; shift; as_user timeout 300 prlimit --nproc="$((base + n)):$((base + n))" -- \
  env HOME="$WORK" XDG_RUNTIME_DIR="$WORK/out" "$@"; }

# ended RC N JOBS: neither a hang, nor a signal, nor an exception nobody caught, and no process
# of the user was taken along
ended() {
  [ "$1" -ne 124 ] || fail "limit $2, --jobs $3: the run hangs"
  grep -q 'terminate called' err && fail "limit $2, --jobs $3: an exception ended the program"
  [ "$1" -lt 128 ] || fail "limit $2, --jobs $3: ended by signal $(($1 - 128))"
  kill -0 "$bystander" 2>/dev/null || fail "limit $2, --jobs $3: another process of the user died"
}

# A run that stops at its template ends the workers it started while it read it.
for n in 1 2 3; do
  set +e
  limited "$n" "$BIN" --quiet --jobs 2 --template "$WORK/missing.html" --output-dir out \
    run.csv second.csv >stdout 2>err
  rc=$?
  set -e
  ended "$rc" "$n" 2
  [ "$rc" -eq 1 ] && grep -q 'missing.html' err || fail "limit $n: a missing template not told"
done
written=0
for n in 1 2 3 4 5 6 8 12 64; do
  for jobs in 1 2; do
    rm -f out/*.pdf
    set +e
    limited "$n" "$BIN" --quiet --jobs "$jobs" --template "$SRC/data/example-template.html" \
      --output-dir out run.csv second.csv >stdout 2>err
    rc=$?
    set -e
    ended "$rc" "$n" "$jobs"
    # A run that gets fewer workers than --jobs says so.
    if [ "$alone" -eq 1 ] && [ "$jobs" -eq 2 ] && [ "$n" -le 2 ]; then
      [ "$n" -eq 1 ] && made='here, one at a time' || made='in one process'
      grep -q "warning: cannot start a report process (.*); making the reports $made" err ||
        fail "limit $n, --jobs 2: fewer report processes not told"
    fi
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
# Checking a report starts poppler's pdftotext: without a process for it, it says so.
for n in 1 2 3 64; do
  set +e
  limited "$n" "$BIN" --verify out/run.pdf >stdout 2>err
  rc=$?
  set -e
  ended "$rc" "$n" 1
  case $rc in
    0) grep -q '^Verified' stdout || fail "limit $n: --verify passes without saying so" ;;
    1) grep -q '^Not verified' stdout || fail "limit $n: --verify fails without saying why" ;;
    *) fail "limit $n, --verify: exit status $rc" ;;
  esac
done
echo "thread limits e2e passed"
