#!/bin/bash
# One task of a Slurm job array over an archive: task I of N enlarges the I-th of N slices of the
# manifest's pictures (amplior-cli --shard), so the tasks need no coordination. Results go under OUTDIR;
# each task appends its report to OUTDIR/report-I.jsonl. Every task skips the pictures whose result is
# there already, so a task that was cancelled or lost with its node is completed by submitting its index
# again.
#
#   sbatch --array=0-$((N-1)) scripts/slurm/amplior-array.sh N MANIFEST OUTDIR [amplior-cli options]
#   sbatch --array=2          scripts/slurm/amplior-array.sh N MANIFEST OUTDIR [same options]   # redo task 2
#
# N is given, not taken from the array, so a resubmitted single index still cuts the same slices.
# AMPLIOR_CLI names the front end when it is not on PATH.
#SBATCH --job-name=amplior
#SBATCH --cpus-per-task=1
#SBATCH --output=amplior-%A_%a.log
set -euo pipefail

if [ $# -lt 3 ] || [ -z "${SLURM_ARRAY_TASK_ID:-}" ]; then
  echo "usage: sbatch --array=0-(N-1) $0 N MANIFEST OUTDIR [amplior-cli options]" >&2
  exit 2
fi
shards=$1 manifest=$2 out=$3
shift 3
mkdir -p "$out"
exec "${AMPLIOR_CLI:-amplior-cli}" -q --manifest "$manifest" --shard "$SLURM_ARRAY_TASK_ID/$shards" \
  --folder "$out" --skip-existing --report "$out/report-$SLURM_ARRAY_TASK_ID.jsonl" "$@"
