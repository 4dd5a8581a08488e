#!/usr/bin/env bash
# The image browser's benchmark: five runs each of
#   - the thumbnail loader (one thread) on 500 camera-sized JPEGs (6000 x 4000, quality 90) against
#     Debian's vipsthumbnail (one thread, VIPS_CONCURRENCY=1), both writing a 188 x 128 JPEG per picture;
#   - the loader on 20 DNGs (our side only);
#   - the grid: BrowseTo to the first screenful of 30 cells, the longest paint while the loader works,
#     peak memory for the 500-picture folder and for a 5,000-file folder of small pictures.
# Medians of the five with the load average beside them. The fixtures are made once into the cache.
#   bench/browser_bench.sh [build folder, default build]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
bench="$build/bin/browser_thumbs_bench"
cache="${AMPLIOR_BENCH_CACHE:-$HOME/.cache/amplior-bench}"
runs="${RUNS:-5}"
count="${COUNT:-500}"   # JPEGs timed per run (fewer on a crowded machine)
command -v vipsthumbnail >/dev/null || { echo "vipsthumbnail missing: apt-get install libvips-tools"; exit 1; }
"$bench" make "$cache"
out="$(mktemp -d)"; trap 'rm -rf "$out"' EXIT

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
load() { cut -d' ' -f1 /proc/loadavg; }

declare -a ours vips raw first paint peak500 peak5000 loads
for i in $(seq "$runs"); do
  loads+=("$(load)")
  rm -rf "$out"/*; ours+=("$("$bench" decode "$cache/jpeg500" "$out" "$count" | field per_second)")
  rm -rf "$out"/*
  all=("$cache"/jpeg500/*.jpg); files=("${all[@]:0:$count}")
  start=$(date +%s.%N)
  VIPS_CONCURRENCY=1 vipsthumbnail --size 188x128 -o "$out/%s.jpg[Q=75]" "${files[@]}"
  end=$(date +%s.%N)
  vips+=("$(awk -v s="$start" -v e="$end" -v n="$count" 'BEGIN {printf "%.2f", n / (e - s)}')")
  rm -rf "$out"/*; raw+=("$("$bench" decode "$cache/dng20" "$out" | field per_second)")
  g=$("$bench" grid "$cache/jpeg500")
  first+=("$(echo "$g" | field first_screen_ms)"); paint+=("$(echo "$g" | field longest_busy_paint_ms)")
  peak500+=("$(echo "$g" | field peak_mib)")
  peak5000+=("$("$bench" grid "$cache/small5000" | field peak_mib)")
  echo "run $i (load ${loads[-1]}): ours ${ours[-1]}/s vips ${vips[-1]}/s raw ${raw[-1]}/s first ${first[-1]} ms" \
       "longest paint ${paint[-1]} ms peak ${peak500[-1]} / ${peak5000[-1]} MiB"
done
m() { printf '%s\n' "$@" | median; }
full=$("$bench" grid "$cache/jpeg500" full)
echo "every screen of the 500 JPEGs waited for: $full"
echo
echo "medians of $runs (load averages: ${loads[*]})"
echo "JPEG thumbnails/s ($count per run): ours $(m "${ours[@]}")  vipsthumbnail $(m "${vips[@]}")  ratio $(awk -v a="$(m "${ours[@]}")" -v b="$(m "${vips[@]}")" 'BEGIN {printf "%.2f", a / b}')"
echo "DNG thumbnails/s (ours): $(m "${raw[@]}")"
echo "BrowseTo -> first 30 cells painted: $(m "${first[@]}") ms"
echo "longest paint while the loader works: $(m "${paint[@]}") ms"
echo "peak memory: 500 JPEGs $(m "${peak500[@]}") MiB, 5,000 small pictures $(m "${peak5000[@]}") MiB"
