#!/bin/bash
# Throughput of amplior-cli on this machine: pictures per minute for 1 and 2 concurrent runs with 1 and
# 2 threads each, for the processes named in CODES (default 05DUS and 01DFC), on 640 x 480 pictures;
# the scaling efficiency of each setting against one run with one thread (throughput / (runs x threads x
# that throughput)), and the peak memory of a run (the front end or its neural process, whichever is
# larger). Every run has its own HOME, so nothing is shared but the processor.
#   bench/cli_throughput.sh BUILD_DIR [PICTURES_PER_RUN]        # CODES="05DUS" SIZE=320x240 to shorten
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
per_run=${2:-2}
codes=${CODES:-05DUS 01DFC}
size=${SIZE:-640x480}
cli=$build/bin/amplior-cli
[ -x "$cli" ] || { echo "build amplior-cli first: ninja -C $build amplior-cli" >&2; exit 1; }
command -v gm >/dev/null || { echo "needs gm (graphicsmagick)" >&2; exit 1; }
tmp=$(mktemp -d /tmp/amplior-throughput.XXXXXX)
trap 'rm -rf "$tmp"' EXIT

# Photo-like pictures: a gradient under noise, each one different.
for i in $(seq 1 $((2 * per_run))); do
  gm convert -size "$size" "plasma:fractal" -seed "$i" "$tmp/p$i.png" 2>/dev/null ||
    gm convert -size "$size" "gradient:#$(printf '%02x' $((i * 40 % 256)))3060-#d0c0$(printf '%02x' $((i * 70 % 256)))" \
      +noise Gaussian "$tmp/p$i.png"
done

echo "processor: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) cores"
echo "pictures: $size, $per_run per run"
printf '%-6s %5s %8s %10s %12s %11s %12s\n' code runs threads seconds "pictures/min" efficiency "peak MB/run"
for code in $codes; do
  base=
  for setting in "1 1" "1 2" "2 1" "2 2"; do
    set -- $setting
    runs=$1 threads=$2
    start=$(date +%s.%N)
    for r in $(seq 1 "$runs"); do
      home=$tmp/home-$code-$runs-$threads-$r
      mkdir -p "$home/out" "$home/run" && chmod 700 "$home/run"
      files=()
      for k in $(seq 1 "$per_run"); do files+=("$tmp/p$(((r - 1) * per_run + k)).png"); done
      /usr/bin/time -f "%M" -o "$home/mem" env HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/.config" \
        "$cli" -q --cpu -p "$code" --threads "$threads" --folder "$home/out" "${files[@]}" >/dev/null &
    done
    wait
    end=$(date +%s.%N)
    peak=$(cat "$tmp"/home-$code-$runs-$threads-*/mem | sort -n | tail -1)
    read -r seconds rate <<<"$(echo "$start $end $runs $per_run" | awk '{s = $2 - $1; printf "%.1f %.2f", s, $3 * $4 * 60 / s}')"
    [ -n "$base" ] || base=$rate
    efficiency=$(echo "$rate $base $runs $threads" | awk '{printf "%.2f", $1 / ($2 * $3 * $4)}')
    printf '%-6s %5s %8s %10s %12s %11s %12s\n' "$code" "$runs" "$threads" "$seconds" "$rate" "$efficiency" \
      "$((peak / 1024))"
  done
done
