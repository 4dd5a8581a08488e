#!/usr/bin/env bash
# Speed of the neural engine against the independent runtime (realesrgan-ncnn-vulkan on Mesa's CPU
# Vulkan device), both measured in this run on the same picture. Prints per network: input size, wall
# time of a run (best of three, network prepared), peak memory, GFLOPS (useful convolution work on the
# picture, counted as direct convolution), the cold time of ours (loading, preparing, first run), the
# peer's wall time (a whole process: it includes its start-up, also measured and taken off) and the
# ratios. Also runs each network in bf16 where the processor has it and prints how far its result lies
# from the f32 result. The machine's load is printed first: figures from a loaded machine understate
# both sides.
#
#   bench/neural_speed.sh [build-folder]
#   SIZES="realesr-animevideov3-x4:256 realesrgan-x4plus:128" bench/neural_speed.sh   choose networks
#   NOPEER=1 bench/neural_speed.sh                                                    engine only
set -euo pipefail
source "$(dirname "$0")/neural_peer_common.sh"
neural_bench_paths "${1:-}"
sizes="${SIZES:-realesr-animevideov3-x4:256 realesrgan-x4fast:256 realesrgan-x4plus:128 realesrgan-x4plus-anime:128 realcugan-up4x-no-denoise:256}"

[[ -x "$bin/neural_run" ]] || { echo "neural_speed: build neural_run first" >&2; exit 77; }
"$root/scripts/fetch-models.sh" --install "$models" --peers >/dev/null || exit 77
if [[ ! -f "$pictures/coffee.png" ]]; then
  NETWORKS=none "$here/neural_peer.sh" "$build" 16 >/dev/null 2>&1 || true   # fetches the sample pictures
fi
[[ -f "$pictures/coffee.png" ]] || { echo "neural_speed: sample pictures unavailable" >&2; exit 77; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
peer_links "$work"

export OMP_WAIT_POLICY=PASSIVE GLIBC_TUNABLES=glibc.malloc.hugetlb=1
echo "processor: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) cores; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for entry in $sizes; do
  net="${entry%%:*}" side="${entry##*:}"
  gm convert "$pictures/coffee.png" -gravity center -crop "${side}x${side}+0+0" +repage -type TrueColor -depth 8 "$work/in.png" 2>/dev/null
  gm convert "$work/in.png" -type TrueColor -depth 8 "$work/in.ppm"
  # The run alone, best of three with the prepared network; and cold: loading the network, preparing
  # it and the first run, to hold against the peer's whole process.
  ours="$("$bin/neural_run" run --net "$models/$net.param" --in "$work/in.ppm" --out "$work/f32.ppm" --repeat 3)"
  wall="$(sed -n 's/.*wall \([0-9.]*\) s.*/\1/p' <<< "$ours")"
  cold="$(sed -n 's/.*cold \([0-9.]*\) s.*/\1/p' <<< "$ours")"
  line="$net: $ours"
  if [[ -z "${NOPEER:-}" ]]; then
    # The peer is timed as a whole process; its start-up (device, network, shaders) is measured on an
    # 8x8 picture and also taken off, which favours the peer.
    timed_peer() {
      local t0; t0="$(date +%s.%N)"
      peer_run "$net" "$1" "$work/peer.png" "$work" || true
      echo "$(date +%s.%N) - $t0" | bc -l
    }
    gm convert "$work/in.png" -crop 8x8+0+0 +repage "$work/tiny.png"
    startup="$(timed_peer "$work/tiny.png")"
    peer="$(timed_peer "$work/in.png")"
    net_peer="$(echo "$peer - $startup" | bc -l)"
    ratio() { echo "$1 / $2" | bc -l | xargs printf '%.1f'; }
    line="$line  | peer $(printf '%.2f' "$peer") s (start-up $(printf '%.2f' "$startup") s)"
    line="$line  ratio $(ratio "$peer" "$wall")x, without the peer's start-up $(ratio "$net_peer" "$wall")x,"
    line="$line cold $(ratio "$peer" "$cold")x"
  fi
  echo "$line"
  bf="$("$bin/neural_run" run --net "$models/$net.param" --in "$work/in.ppm" --out "$work/bf16.ppm" --bf16 --repeat 2)"
  echo "  bf16: $bf  | against f32: $("$bin/neural_run" compare "$work/f32.ppm" "$work/bf16.ppm")"
done
