#!/bin/sh
# Reports shared out over a real scheduler: Slurm as a one-node cluster on this machine (munge,
# slurmctld and slurmd started here with a configuration in a temporary folder, no cgroups),
# the example array script of docs/cluster over 40 recordings in 4 shares. Every report is made
# exactly once; a task killed halfway and run again with --skip-up-to-date makes only what it had
# left; the shares' results files concatenated hold one line per recording. Needs root (the
# daemons run as root) and the packages of tools/install-deps.sh; stops everything it started.
BIN=$1
SRC=$2
set -eu
unset DISPLAY WAYLAND_DISPLAY
fail() { echo "FAIL: $*"; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "the one-node Slurm cluster needs root"
for tool in munged mungekey slurmctld slurmd sbatch squeue scontrol scancel pdfinfo python3; do
  command -v "$tool" >/dev/null || fail "$tool is missing; tools/install-deps.sh installs it"
done

WORK=$(mktemp -d)
chmod 755 "$WORK"
cleanup() {
  set +e
  if [ -f "$WORK/slurmctld.pid" ]; then
    SLURM_CONF=$WORK/slurm.conf scancel --quiet --full --signal=KILL --user=root 2>/dev/null
    SLURM_CONF=$WORK/slurm.conf scontrol shutdown >/dev/null 2>&1
  fi
  # The Slurm daemons end on shutdown, munged when told; any that stays is ended.
  [ -f "$WORK/munge/munged.pid" ] && kill "$(cat "$WORK/munge/munged.pid")" 2>/dev/null
  for pidfile in slurmd.pid slurmctld.pid munge/munged.pid; do
    [ -f "$WORK/$pidfile" ] || continue
    pid=$(cat "$WORK/$pidfile")
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && kill -9 "$pid"
  done
  [ -n "${KEEP:-}" ] && echo "kept $WORK" || rm -rf "$WORK"
}
trap cleanup EXIT
cd "$WORK"

# munge with a key of its own, on a socket of its own.
mkdir -m 700 munge
mungekey --create --keyfile="$WORK/munge/munge.key"
munged --force --key-file="$WORK/munge/munge.key" --socket="$WORK/munge/socket" \
  --pid-file="$WORK/munge/munged.pid" --log-file="$WORK/munge/munged.log" \
  --seed-file="$WORK/munge/munged.seed"

# Two free ports on the loopback for the controller and the node.
ports=$(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')
ctld_port=${ports% *}
node_port=${ports#* }
host=$(hostname -s)
mkdir state spool logs
cat >slurm.conf <<CONF
ClusterName=tracebooktest
SlurmctldHost=$host(127.0.0.1)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$WORK/munge/socket
CredType=cred/munge
SlurmctldPort=$ctld_port
SlurmdPort=$node_port
StateSaveLocation=$WORK/state
SlurmdSpoolDir=$WORK/spool
SlurmctldPidFile=$WORK/slurmctld.pid
SlurmdPidFile=$WORK/slurmd.pid
SlurmctldLogFile=$WORK/logs/slurmctld.log
SlurmdLogFile=$WORK/logs/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SwitchType=switch/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
KillWait=2
NodeName=node0 NodeHostname=$host NodeAddr=127.0.0.1 CPUs=2 State=UNKNOWN
PartitionName=test Nodes=node0 Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$WORK/slurm.conf
slurmctld -f "$SLURM_CONF"
slurmd -f "$SLURM_CONF" -N node0
for _ in $(seq 100); do
  [ "$(sinfo -h -o %t 2>/dev/null)" = idle ] && break
  sleep 0.2
done
[ "$(sinfo -h -o %t)" = idle ] ||
  fail "the node did not come up: $(sinfo 2>&1; tail -n 5 logs/*.log)"

# 40 recordings in two folders, named in a list with paths relative to it. Share 2 is run21 to
# run30: those are long enough to kill their task halfway.
recording() { # NAME SAMPLES
  {
    printf 'Start time,1747132800\nRecorder,1111\nTrigger,0\nThreshold,0\nEdge,0\n'
    printf 'Duration,%d\nTime base,1\n' $(( $2 / 1000 ))
    printf 'Full scale P1,10\nFull scale P2,200\nFull scale P3,20\nFull scale P4,10\n'
    printf 'Unit P1,bar\nUnit P2,degC\nUnit P3,mA\nUnit P4,V\n'
    awk -v n="$2" 'BEGIN { for (i = 0; i < n; i++) printf "%d,%.3f,%.1f,%.2f,%.1f\n", i, (i % 977) / 100.0, 20 + (i % 7), 12, 4.8 }'
  } >"$1"
}
mkdir -p archive/a archive/b lists
recording short.csv 2000
recording long.csv 400000
: >lists/today.txt
# The list names them last first: the shares go by sorted path all the same.
for i in $(seq -w 40 -1 1); do
  folder=a
  [ "$i" -gt 20 ] && folder=b
  if [ "$i" -ge 21 ] && [ "$i" -le 30 ]; then long=long; else long=short; fi
  cp "$long.csv" "archive/$folder/run$i.csv"
  echo "../archive/$folder/run$i.csv" >>lists/today.txt
done
cat >report.html <<'HTML'
<html><body><h1>Report {{recording}}</h1><p>{{samples}} samples, P1 up to {{max1}}.</p></body></html>
HTML

script=$SRC/docs/cluster/tracebook-array.sbatch
# submit ARRAY: the example script for the array's tasks, one CPU each; prints the job's ID
submit() {
  TRACEBOOK=$BIN sbatch --parsable --array="$1" --cpus-per-task=1 --chdir="$WORK" \
    --output="$WORK/logs/task-%a-$2.log" "$script" report.html lists/today.txt reports 4
}
# wait_job ID: until the scheduler knows it no more as pending or running
wait_job() {
  for _ in $(seq 600); do
    [ -z "$(squeue -h -j "$1" 2>/dev/null)" ] && return 0
    sleep 0.2
  done
  fail "job $1 did not end: $(squeue)"
}
# made LOGS...: the recordings whose reports were made (not kept), one a line
made() { cat "$@" | grep -E '^\[[0-9]+/[0-9]+\] .* \([0-9.]+ s\)$' | sed 's/^\[[^]]*\] \([^ ]*\) .*/\1/'; }
kept() { cat "$@" | grep -E '^\[[0-9]+/[0-9]+\] .* \(up to date\)$' | sed 's/^\[[^]]*\] \([^ ]*\) .*/\1/'; }

# The array of 4, task 2 killed once it has made two reports.
job=$(submit 0-3 first)
for _ in $(seq 600); do
  [ "$(ls reports/run2[1-9].pdf.tracebook.json reports/run30.pdf.tracebook.json 2>/dev/null |
      wc -l)" -ge 2 ] && break
  sleep 0.1
done
scancel --signal=KILL --full "${job}_2"
wait_job "$job"
done_before=$(made logs/task-2-first.log | sort)
n_before=$(echo "$done_before" | grep -c . || true)
[ "$n_before" -ge 2 ] && [ "$n_before" -lt 10 ] ||
  fail "task 2 made $n_before of its 10 reports before it was killed; expected some but not all"
for k in 0 1 3; do
  grep -q "^tracebook: share $k/4: 10 of 40 recordings$" "logs/task-$k-first.log" ||
    fail "task $k: $(cat "logs/task-$k-first.log")"
done
[ ! -e reports/results-2.jsonl ] || fail "the killed task left a results file"
for f in $done_before; do
  cp "reports/$(basename "$f" .csv).pdf" "$WORK/before-$(basename "$f" .csv).pdf"
done

# Task 2 again: it keeps what it made and makes the rest.
job=$(submit 2 again)
wait_job "$job"
kept_again=$(kept logs/task-2-again.log | sort)
[ "$kept_again" = "$done_before" ] ||
  fail "the re-run kept [$kept_again], the killed task had made [$done_before]"
[ "$(made logs/task-2-again.log | wc -l)" -eq $((10 - n_before)) ] ||
  fail "the re-run made $(made logs/task-2-again.log | wc -l) reports: $(cat logs/task-2-again.log)"
for f in $done_before; do
  cmp -s "reports/$(basename "$f" .csv).pdf" "$WORK/before-$(basename "$f" .csv).pdf" ||
    fail "the kept report of $f changed"
done

# Every report made exactly once over all tasks and both runs, each a whole PDF.
made logs/task-*.log | sort >all-made
sort lists/today.txt | sed 's|^\.\./||' >expected
diff expected all-made >/dev/null || fail "made not once each: $(diff expected all-made)"
[ "$(ls reports/*.pdf | wc -l)" -eq 40 ] || fail "$(ls reports | wc -l) files in reports"
# What the killed task was printing when it died is gone once its share has run again.
[ -z "$(ls -A reports | grep '^\.')" ] || fail "left in reports: $(ls -A reports | grep '^\.')"
for i in 05 25 40; do
  pdfinfo "reports/run$i.pdf" >/dev/null || fail "run$i.pdf is no PDF"
  pdftotext "reports/run$i.pdf" - | grep -qF "Report run$i" || fail "run$i.pdf lacks its heading"
done
pdftotext reports/run25.pdf - | grep -qF "400000 samples" || fail "run25.pdf: $(pdftotext reports/run25.pdf -)"

# The shares' results, concatenated: one line per recording, in the order of the sorted list.
cat reports/results-0.jsonl reports/results-1.jsonl reports/results-2.jsonl \
  reports/results-3.jsonl >results.jsonl
[ "$(wc -l <results.jsonl)" -eq 40 ] || fail "$(wc -l <results.jsonl) results lines"
python3 - "$WORK" <<'PY' || fail "results lines"
import json, os, sys
work = sys.argv[1]
lines = [json.loads(l) for l in open(os.path.join(work, "results.jsonl"))]
got = [l["recording"] for l in lines]
want = sorted(os.path.normpath(os.path.join(work, l.strip().replace("../", "", 1)))
              for l in open(os.path.join(work, "lists/today.txt")))
assert got == want, (got[:3], want[:3])
assert all(l["error"] is None and l["output"].endswith(".pdf") for l in lines)
assert all(l["fields"]["recording"] == os.path.basename(l["recording"])[:-4] for l in lines)
PY
echo "e2e_slurm: passed (task 2 killed after $n_before reports)"
