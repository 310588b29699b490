#!/bin/sh
# Reports for every recording a list names, shared out over the tasks of a Slurm job array:
# task K of N makes share K of the list (sorted by path), each report beside a record of what it
# was made from, so that the same array run again (after a failed or cancelled task, or with
# recordings added to the list) makes only what is missing or out of date.
#
#   sbatch --array=0-3 tracebook-array.sbatch TEMPLATE LIST OUTDIR 4
#
# The array's task IDs must run from 0 to N-1, N being the last argument. Run one task again
# with the same N: sbatch --array=2 tracebook-array.sbatch TEMPLATE LIST OUTDIR 4
# Each task writes OUTDIR/results-K.jsonl; `cat OUTDIR/results-*.jsonl` is one line a recording.
# TRACEBOOK names the program when it is not on the PATH.
#SBATCH --job-name=tracebook
#SBATCH --cpus-per-task=2
#SBATCH --output=tracebook-%A_%a.log
set -eu
if [ $# -ne 4 ]; then
  echo "usage: sbatch --array=0-(N-1) $0 TEMPLATE LIST OUTDIR N" >&2
  exit 2
fi
template=$1 list=$2 out=$3 shares=$4
exec "${TRACEBOOK:-tracebook}" --template "$template" --manifest "$list" --output-dir "$out" \
  --shard "$SLURM_ARRAY_TASK_ID/$shares" --jobs "${SLURM_CPUS_PER_TASK:-1}" --skip-up-to-date \
  --results "$out/results-$SLURM_ARRAY_TASK_ID.jsonl"
