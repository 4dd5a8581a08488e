#!/usr/bin/env bash
# Whole neural_run processes on one network and picture with two tile settings, taken in turn: median
# wall and CPU seconds (user + sys), peak resident memory and tile passes of each, and the ratios. Weights
# prepared for the processor are kept between the runs (a warming run of each setting first), so the
# figures are those of a warm start. The machine's load is printed beside every line.
#
#   bench/neural_tiles.sh [build-folder] [runs]
#   NET=esrgan-thick-x4/model.json RANGE=1 SIZE=600x400 A="--tile 128 --overlap 16" B="--overlap 16" \
#     bench/neural_tiles.sh build 5
set -euo pipefail
source "$(dirname "$0")/neural_peer_common.sh"
neural_bench_paths "${1:-}"
runs="${2:-5}"
net="${NET:-esrgan-thick-x4/model.json}" range="${RANGE:-1}" size="${SIZE:-600x400}"
a="${A:---tile 128 --overlap 16}" b="${B:---overlap 16}"
[[ -x "$bin/neural_run" ]] || { echo "neural_tiles: build neural_run first" >&2; exit 77; }
[[ -f "$models/$net" ]] || { echo "neural_tiles: $net not installed (scripts/fetch-models.sh)" >&2; exit 77; }
[[ -f "$pictures/coffee.png" ]] || { echo "neural_tiles: sample pictures unavailable (bench/neural_peer.sh fetches them)" >&2; exit 77; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
gm convert "$pictures/coffee.png" -resize "${size}^" -gravity center -crop "${size}+0+0" +repage -type TrueColor \
  -depth 8 "$work/in.ppm"
median() { sort -n | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}'; }
run() {   # $1 = label, $2 = options
  # shellcheck disable=SC2086
  /usr/bin/time -f "%e %U %S %M" -a -o "$work/$1.time" "$bin/neural_run" run --net "$models/$net" --range "$range" \
    --in "$work/in.ppm" --out "$work/$1.ppm" --prepared "$work/prepared" $2 > "$work/$1.out"
  echo "$(cut -d' ' -f1 /proc/loadavg)" >> "$work/$1.load"
}
echo "$(nproc) cores; load average: $(cut -d' ' -f1-3 /proc/loadavg); $net on $size"
run warm "$a"; run warm "$b"
: > "$work/A.time"; : > "$work/B.time"
for ((i = 0; i < runs; ++i)); do run A "$a"; run B "$b"; done
for s in A B; do
  opts="$a"; [[ $s == B ]] && opts="$b"
  w="$(awk '{print $1}' "$work/$s.time" | median)"; c="$(awk '{print $2+$3}' "$work/$s.time" | median)"
  m="$(awk '{print $4/1024}' "$work/$s.time" | median)"
  passes="$(sed -n 's/.*tile \(passes [0-9]*\).*/\1/p' "$work/$s.out")"
  printf '%s (%s): wall %.2f s, cpu %.2f s, peak %.0f MiB, %s, load %s\n' "$s" "$opts" "$w" "$c" "$m" "${passes:-?}" \
    "$(median < "$work/$s.load")"
  eval "W$s=$w C$s=$c"
done
printf 'A/B: wall %.2fx, cpu %.2fx\n' "$(echo "$WA / $WB" | bc -l)" "$(echo "$CA / $CB" | bc -l)"
"$bin/neural_run" compare "$work/A.ppm" "$work/B.ppm" | sed 's/^/A against B: /'
