#!/usr/bin/env bash
# How long each of the fifteen processes takes for a whole picture, as a user meets it: one amplior-cli
# run (load, preparation, the neural process, finishing, save) per process on the GPU test's photo scaled
# to SIZE, on the CPU, median wall seconds of RUNS runs after one warming run (which prepares the networks
# for this processor, as the first run on a machine does). Runs in a private home. The machine's load
# is printed with every line: on a busy machine wall time stretches.
#
#   bench/process_times.sh [build-folder] [SIZE] [RUNS]       e.g. bench/process_times.sh build 320x240 3
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$(cd "${1:-$root/build}" && pwd)/bin"
size="${2:-320x240}" runs="${3:-3}"
codes="${CODES:-01DFC 05DUS 01DFCplus 05DARTRE 02DFSM 03DFNET 04DFV PIX TXT BRU1 BRU2 BRU3 BRU4 NR1 CFM}"
[[ -x "$bin/amplior-cli" && -x "$bin/dovazeze" ]] || { echo "process_times: build amplior-cli and dovazeze first" >&2; exit 77; }
command -v gm >/dev/null || { echo "process_times: GraphicsMagick's gm is needed" >&2; exit 77; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home/.config" "$work/runtime" "$work/out"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime" XDG_CACHE_HOME="$work/cache"
gm convert "$bin/models/test.jpg" -resize "${size}!" "$work/photo.jpg"

median() { sort -n | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}'; }
echo "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'); $(nproc) cores; picture $size; median of $runs"
for code in $codes; do
  extra=()
  # The reframe widens the picture by a third around a subject band in its middle.
  [[ "$code" == CFM ]] && extra=(--reframe "0.3,0.7,0,1,1,$((${size%x*} * 4 / 3))x${size#*x}")
  one() { "$bin/amplior-cli" -q --cpu -p "$code" "${extra[@]}" --folder "$work/out" "$work/photo.jpg" >/dev/null; }
  one || { echo "$code: failed"; continue; }
  : > "$work/t"
  for ((i = 0; i < runs; ++i)); do
    start=$(date +%s.%N); one; end=$(date +%s.%N)
    echo "$end - $start" | bc -l >> "$work/t"
    rm -f "$work/out"/*
  done
  printf '%-10s %7.2f s   load %s\n' "$code" "$(median < "$work/t")" "$(cut -d' ' -f1 /proc/loadavg)"
done
