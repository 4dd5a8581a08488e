#!/usr/bin/env bash
# Speed of the neural engine against the independent runtime (realesrgan-ncnn-vulkan on Mesa's CPU
# Vulkan device), both measured in this run on the same picture. Prints per network: input size, wall
# time of a run (best of three, network prepared), peak memory, GFLOPS (useful convolution work on the
# picture, counted as direct convolution), the wall time of a whole process of ours, the peer's wall
# time (a whole process: it includes its start-up) and the ratios. Also runs each network in bf16
# where the processor has it and prints how far its result lies from the f32 result. The machine's
# load is printed first: figures from a loaded machine understate both sides.
#
#   bench/neural_speed.sh [build-folder]
#   SIZES="realesr-animevideov3-x4:256 realesrgan-x4plus:128" bench/neural_speed.sh   choose networks
#   NOPEER=1 bench/neural_speed.sh                                                    engine only
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
bin="$build/bin"
models="$bin/models"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/amplior"
sizes="${SIZES:-realesr-animevideov3-x4:256 realesrgan-x4fast:256 realesrgan-x4plus:128 realesrgan-x4plus-anime:128 realcugan-up4x-no-denoise:256}"

[[ -x "$bin/neural_run" ]] || { echo "neural_speed: build neural_run first" >&2; exit 77; }
"$root/scripts/fetch-models.sh" --install "$models" --peers >/dev/null || exit 77
pictures="$cache/pictures"
if [[ ! -f "$pictures/coffee.png" ]]; then
  NETWORKS=none "$here/neural_peer.sh" "$build" 16 >/dev/null 2>&1 || true   # fetches the sample pictures
fi
[[ -f "$pictures/coffee.png" ]] || { echo "neural_speed: sample pictures unavailable" >&2; exit 77; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/models" "$work/models-se"
for f in "$models"/*.param "$models"/*.bin; do ln -s "$f" "$work/models/"; done
for f in "$models"/realcugan-up4x-*; do ln -s "$f" "$work/models-se/${f##*/realcugan-}"; done

export OMP_WAIT_POLICY=PASSIVE GLIBC_TUNABLES=glibc.malloc.hugetlb=1
echo "processor: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) cores; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for entry in $sizes; do
  net="${entry%%:*}" side="${entry##*:}"
  gm convert "$pictures/coffee.png" -gravity center -crop "${side}x${side}+0+0" +repage -type TrueColor -depth 8 "$work/in.png" 2>/dev/null
  gm convert "$work/in.png" -type TrueColor -depth 8 "$work/in.ppm"
  # A whole process of ours (loading the network, preparing it, one run, writing the result), timed
  # like the peer's; then the run alone, best of three with the prepared network.
  start="$(date +%s.%N)"
  "$bin/neural_run" run --net "$models/$net.param" --in "$work/in.ppm" --out "$work/cold.ppm" >/dev/null
  cold="$(echo "$(date +%s.%N) - $start" | bc -l)"
  ours="$("$bin/neural_run" run --net "$models/$net.param" --in "$work/in.ppm" --out "$work/f32.ppm" --repeat 3)"
  wall="$(sed -n 's/.*wall \([0-9.]*\) s.*/\1/p' <<< "$ours")"
  line="$net: $ours  | whole process $(printf '%.2f' "$cold") s"
  if [[ -z "${NOPEER:-}" ]]; then
    start="$(date +%s.%N)"
    case "$net" in
      realcugan-up4x-*) "$cache/peers/realcugan-ncnn-vulkan" -i "$work/in.png" -o "$work/peer.png" -n -1 -s 4 -c 1 -m "$work/models-se" >/dev/null 2>&1 ;;
      realesr-animevideov3-x4) "$cache/peers/realesrgan-ncnn-vulkan" -i "$work/in.png" -o "$work/peer.png" -n realesr-animevideov3 -s 4 -m "$work/models" >/dev/null 2>&1 ;;
      *) "$cache/peers/realesrgan-ncnn-vulkan" -i "$work/in.png" -o "$work/peer.png" -n "$net" -s 4 -m "$work/models" >/dev/null 2>&1 ;;
    esac
    peer="$(echo "$(date +%s.%N) - $start" | bc -l)"
    line="$line  | peer $(printf '%.2f' "$peer") s  ratio $(echo "$peer / $wall" | bc -l | xargs printf '%.1f')x"
    line="$line (whole processes $(echo "$peer / $cold" | bc -l | xargs printf '%.1f')x)"
  fi
  echo "$line"
  bf="$("$bin/neural_run" run --net "$models/$net.param" --in "$work/in.ppm" --out "$work/bf16.ppm" --bf16 --repeat 2)"
  echo "  bf16: $bf  | against f32: $("$bin/neural_run" compare "$work/f32.ppm" "$work/bf16.ppm")"
done
