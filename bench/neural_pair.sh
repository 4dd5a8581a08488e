#!/usr/bin/env bash
# Whole neural_run processes with two settings (two tile sizes, or two networks), taken in turn: median
# wall and CPU seconds (user + sys), peak resident memory, GFLOPS and tile passes of each, and the
# ratios A/B. Weights prepared for the processor are kept between runs (one warming run of each setting
# first), so the figures are those of a warm start. The machine's load is printed beside every line: on
# a busy machine wall times stretch, CPU seconds much less.
#
#   bench/neural_pair.sh [build-folder] [runs]
#   NET=esrgan-thick-x4/model.json RANGE=1 SIZE=600x400 A="--tile 128 --overlap 16" B="--overlap 16" \
#     bench/neural_pair.sh build 5                                    one network, two tile settings
#   NET_A=esrgan-thick-x4/model.json NET_B=realesrgan-x4plus.param SIZE=128x128 A="--repeat 2" \
#     B="--repeat 2" bench/neural_pair.sh build 5                     two networks on one picture
# neural_run's wall time and GFLOPS are those of its best repeat (the run alone); the process's wall
# and CPU seconds include loading and preparing the network.
set -euo pipefail
source "$(dirname "$0")/neural_peer_common.sh"
neural_bench_paths "${1:-}"
runs="${2:-5}"
net_a="${NET_A:-${NET:-esrgan-thick-x4/model.json}}" net_b="${NET_B:-${NET:-esrgan-thick-x4/model.json}}"
range="${RANGE:-1}" size="${SIZE:-600x400}"
opt_a="${A:---tile 128 --overlap 16}" opt_b="${B:---overlap 16}"
[[ -x "$bin/neural_run" ]] || { echo "neural_pair: build neural_run first" >&2; exit 77; }
for n in "$net_a" "$net_b"; do
  [[ -f "$models/$n" ]] || { echo "neural_pair: $n not installed (scripts/fetch-models.sh)" >&2; exit 77; }
done
[[ -f "$pictures/coffee.png" ]] || { echo "neural_pair: sample pictures unavailable (bench/neural_peer.sh fetches them)" >&2; exit 77; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# As the neural process runs itself: idle OpenMP threads sleep instead of spinning (on a busy machine
# spinning shows up as CPU seconds), allocations on huge pages.
export OMP_WAIT_POLICY=PASSIVE GLIBC_TUNABLES=glibc.malloc.hugetlb=1
gm convert "$pictures/coffee.png" -resize "${size}^" -gravity center -crop "${size}+0+0" +repage -type TrueColor \
  -depth 8 "$work/in.ppm"
median() { sort -n | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}'; }
run() {   # $1 = label, $2 = network, $3 = options
  # shellcheck disable=SC2086
  /usr/bin/time -f "%e %U %S %M" -a -o "$work/$1.time" "$bin/neural_run" run --net "$models/$2" --range "$range" \
    --in "$work/in.ppm" --out "$work/$1.ppm" --prepared "$work/prepared" $3 >> "$work/$1.out"
  cut -d' ' -f1 /proc/loadavg >> "$work/$1.load"
}
echo "$(nproc) cores; load average: $(cut -d' ' -f1-3 /proc/loadavg); picture $size"
run warm "$net_a" "$opt_a"; run warm "$net_b" "$opt_b"
for ((i = 0; i < runs; ++i)); do run A "$net_a" "$opt_a"; run B "$net_b" "$opt_b"; done
for s in A B; do
  net="$net_a" opts="$opt_a"; [[ $s == B ]] && net="$net_b" opts="$opt_b"
  w="$(awk '{print $1}' "$work/$s.time" | median)"; c="$(awk '{print $2+$3}' "$work/$s.time" | median)"
  m="$(awk '{print $4/1024}' "$work/$s.time" | median)"
  run_wall="$(sed -n 's/.*  wall \([0-9.]*\) s.*/\1/p' "$work/$s.out" | median)"
  gflops="$(sed -n 's/.*GFLOPS \([0-9.]*\).*/\1/p' "$work/$s.out" | median)"
  passes="$(sed -n 's/.*tile passes \([0-9]*\).*/\1/p' "$work/$s.out" | head -1)"
  printf '%s %s (%s): process wall %.2f s, cpu %.2f s, peak %.0f MiB | run %.3f s, %s GFLOPS, %s tile passes | load %s\n' \
    "$s" "$net" "$opts" "$w" "$c" "$m" "$run_wall" "$gflops" "${passes:-?}" "$(median < "$work/$s.load")"
  eval "W$s=$w C$s=$c R$s=$run_wall"
done
printf 'A/B: process wall %.2fx, cpu %.2fx, run %.2fx\n' "$(echo "$WA / $WB" | bc -l)" "$(echo "$CA / $CB" | bc -l)" \
  "$(echo "$RA / $RB" | bc -l)"
[[ "$net_a" == "$net_b" ]] && "$bin/neural_run" compare "$work/A.ppm" "$work/B.ppm" | sed 's/^/A against B: /'
exit 0
