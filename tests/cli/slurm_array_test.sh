#!/bin/bash
# A real Slurm cluster of one node: munged, slurmctld and slurmd started here with their configuration
# in a temporary folder. A job array of 4 tasks (scripts/slurm/amplior-array.sh) enlarges 24 small
# pictures; task 1 is cancelled after its first picture and its index submitted again. Then every
# picture has exactly one result, byte-identical to a lone run's, no partial or working file is left and
# the reports account for every picture. The daemons are stopped at the end. Skipped (status 77) only
# where the daemons cannot start.
#   slurm_array_test.sh BIN_DIR SOURCE_DIR
set -uo pipefail
bin=$(cd "$1" && pwd) src=$(cd "$2" && pwd)
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }

for tool in munged mungekey slurmctld slurmd sbatch scancel squeue sinfo scontrol; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (Debian packages slurm-wlm and munge)"
done
[ "$(id -u)" = 0 ] || skip "slurmd must run as root to start jobs; run the tests as root"
[ -x "$bin/amplior-cli" ] && [ -f "$bin/models/names.json" ] || fail "amplior-cli or its networks missing in $bin"

tmp=$(mktemp -d /tmp/amplior-slurm.XXXXXX)
chmod 755 "$tmp"
pids=()
cleanup() {
  [ -n "${SLURM_CONF:-}" ] && scancel --quiet --user=root >/dev/null 2>&1
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$tmp"
}
trap cleanup EXIT

# munge: a key of our own and a socket in the temporary folder.
mkdir -p "$tmp/munge" && chmod 755 "$tmp/munge"
mungekey -c -k "$tmp/munge/munge.key" >/dev/null 2>&1 || skip "mungekey cannot create a key"
munged -F -f --key-file="$tmp/munge/munge.key" --socket="$tmp/munge/socket" --pid-file="$tmp/munge/pid" \
  --log-file="$tmp/munge/log" --seed-file="$tmp/munge/seed" >"$tmp/munge/out" 2>&1 &
pids+=($!)

host=$(hostname -s)
port=$((20000 + $$ % 20000))
mkdir -p "$tmp/state" "$tmp/spool"
cat >"$tmp/slurm.conf" <<CONF
ClusterName=amplior-test
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$port
SlurmdPort=$((port + 1))
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$tmp/munge/socket
CredType=cred/munge
StateSaveLocation=$tmp/state
SlurmdSpoolDir=$tmp/spool
SlurmctldPidFile=$tmp/slurmctld.pid
SlurmdPidFile=$tmp/slurmd.pid
SlurmctldLogFile=$tmp/slurmctld.log
SlurmdLogFile=$tmp/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
MpiDefault=none
ReturnToService=2
KillWait=5
SlurmdTimeout=30
NodeName=ampnode NodeAddr=127.0.0.1 NodeHostname=$host CPUs=$(nproc) State=UNKNOWN
PartitionName=test Nodes=ampnode Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$tmp/slurm.conf
for i in $(seq 50); do [ -S "$tmp/munge/socket" ] && break; sleep 0.1; done
[ -S "$tmp/munge/socket" ] || skip "munged did not start: $(cat "$tmp/munge/log" 2>/dev/null | tail -3)"
slurmctld -D -i >"$tmp/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -N ampnode >"$tmp/slurmd.out" 2>&1 &
pids+=($!)
for i in $(seq 150); do
  state=$(sinfo -h -n ampnode -o %t 2>/dev/null)
  [ "$state" = idle ] && break
  sleep 0.2
done
[ "$state" = idle ] || skip "the Slurm daemons did not start (node state '$state'): $(tail -3 "$tmp/slurmctld.log" "$tmp/slurmd.log" 2>/dev/null)"

# 24 small pictures in two folders, a manifest, and the lone run every result must equal.
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_RUNTIME_DIR="$tmp/runtime"
mkdir -p "$HOME/.config" "$tmp/pics/a" "$tmp/pics/b" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
for i in $(seq -w 1 24); do
  sub=$([ $((10#$i % 2)) = 0 ] && echo a || echo b)
  from=$(printf '#%02x2050' $((10#$i * 9 + 10))) to=$(printf '#40%02xc0' $((10#$i * 3 + 20)))
  gm convert -size 40x30 "gradient:$from-$to" "$tmp/pics/$sub/p$i.png" ||
    fail "gm cannot make a picture"
  echo "pics/$sub/p$i.png" >>"$tmp/list.txt"
done
options=(--cpu -p 05DUS --format png --threads 1)
mkdir -p "$tmp/lone"
"$bin/amplior-cli" -q "${options[@]}" --folder "$tmp/lone" --manifest "$tmp/list.txt" >/dev/null ||
  fail "the lone run failed"
[ "$(ls "$tmp/lone" | wc -l)" = 24 ] || fail "the lone run made $(ls "$tmp/lone" | wc -l) results"

# The job array; task 1 is cancelled once it has saved its first picture, then submitted again.
export AMPLIOR_CLI="$bin/amplior-cli"
script="$src/scripts/slurm/amplior-array.sh"
job=$(sbatch --parsable --array=0-3 --chdir="$tmp" --output="$tmp/task-%a.log" "$script" 4 "$tmp/list.txt" "$tmp/out" \
  "${options[@]}") || fail "sbatch refused the array"
cancelled=
for i in $(seq 600); do
  if grep -q '"code":"saved"' "$tmp/out/report-1.jsonl" 2>/dev/null; then
    scancel "${job}_1" && cancelled=yes
    break
  fi
  sleep 0.05
done
[ -n "$cancelled" ] || fail "task 1 did not save a picture in time"
for i in $(seq 600); do [ -z "$(squeue -h -j "$job" 2>/dev/null)" ] && break; sleep 0.2; done
[ -z "$(squeue -h -j "$job")" ] || fail "the array did not end"
done_before=$(grep -c '"code":"saved"' "$tmp/out/report-1.jsonl")
[ "$done_before" -lt 6 ] || fail "task 1 finished all its pictures before it was cancelled; no resume was tested"
grep -q '"code":"interrupted"' "$tmp/out/report-1.jsonl" || echo "note: task 1 was cancelled between pictures"
again=$(sbatch --parsable --array=1 --chdir="$tmp" --output="$tmp/task-again.log" "$script" 4 "$tmp/list.txt" \
  "$tmp/out" "${options[@]}") || fail "sbatch refused the resubmission"
for i in $(seq 600); do [ -z "$(squeue -h -j "$again" 2>/dev/null)" ] && break; sleep 0.2; done
[ -z "$(squeue -h -j "$again")" ] || fail "the resubmitted task did not end"

# Every result present exactly once and equal to the lone run's.
results=$(cd "$tmp/out" && ls | grep -v '^report-' | sort)
[ "$(echo "$results" | wc -l)" = 24 ] || fail "$(echo "$results" | wc -l) results instead of 24: $results"
for f in $results; do
  cmp -s "$tmp/out/$f" "$tmp/lone/$f" || fail "$f differs from the lone run's result"
done
# No partial or working file left anywhere.
leftovers=$(find "$tmp/out" "$tmp/pics" "$XDG_RUNTIME_DIR" "$HOME" \( -name '*.part' -o -name '*.tmp' -o -name '.amplior-*' \
  -o -name 'run-*' \) 2>/dev/null; find "$tmp/out" -type f -empty)
[ -z "$leftovers" ] || fail "left behind: $leftovers"
# The reports: every picture saved exactly once over all tasks, task 1's rest skipped on the rerun.
saved=$(cat "$tmp"/out/report-*.jsonl | grep '"code":"saved"' | grep -o '"input":"[^"]*"' | sort)
[ "$(echo "$saved" | wc -l)" = 24 ] || fail "$(echo "$saved" | wc -l) saved lines in the reports"
[ -z "$(echo "$saved" | uniq -d)" ] || fail "a picture saved twice: $(echo "$saved" | uniq -d)"
skipped=$(grep -c '"code":"skipped"' "$tmp/out/report-1.jsonl")
[ "$skipped" = "$done_before" ] || fail "the rerun skipped $skipped pictures, task 1 had saved $done_before"
for t in 0 2 3; do
  [ "$(grep -c '"code":"saved"' "$tmp/out/report-$t.jsonl")" = 6 ] || fail "task $t did not save its 6 pictures"
done
echo "PASSED: 24 pictures by 4 tasks, task 1 cancelled after $done_before and completed by its resubmission"
