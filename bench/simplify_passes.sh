#!/usr/bin/env bash
# How much the simplify passes of dovazeze flatten a picture: runs the "04DFV" network with -s 0 (no
# simplify) to 4 on one picture and prints, per pass count, the number of distinct colours of the 4x
# result and the share of flat pixels: those whose grey morphological gradient (dilation minus erosion
# over a 3x3 diamond) is zero: the neighbours have exactly its grey level (higher = flatter).
#
#   bench/simplify_passes.sh [BIN_DIR] [PICTURE]
#     BIN_DIR  folder with dovazeze and models/ (default build/bin)
#     PICTURE  any picture ImageMagick reads (default: a rendered scene drawn here, 96 x 96)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bin="$(cd "${1:-$here/../build/bin}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if [[ -n "${2:-}" ]]; then
  convert "$2" -alpha off "$work/in.png"
else
  # Two shaded balls with a soft highlight over a gradient sky, a shadow and a little sensor-like noise.
  convert -size 192x192 radial-gradient:'#ffe0d0-#a02010' -crop 96x96+60+60 +repage \
    \( -size 96x96 xc:black -fill white -draw 'circle 48,48 48,1' \) -alpha off -compose CopyOpacity -composite "$work/b1.png"
  convert -size 128x128 radial-gradient:'#d0ffe0-#107040' -crop 64x64+40+40 +repage \
    \( -size 64x64 xc:black -fill white -draw 'circle 32,32 32,1' \) -alpha off -compose CopyOpacity -composite "$work/b2.png"
  convert -size 96x96 gradient:'#203048-#8090b0' -fill '#00000050' -draw 'ellipse 40,88 34,6 0,360' \
    "$work/b1.png" -geometry +2+20 -compose over -composite "$work/b2.png" -geometry +34+2 -compose over -composite \
    -attenuate 0.3 +noise Gaussian "$work/in.png"
fi
read -r w h < <(identify -format '%w %h\n' "$work/in.png")
python3 -c 'import struct,sys; sys.stdout.buffer.write(struct.pack("<iii", int(sys.argv[1]), int(sys.argv[2]), 3))' "$w" "$h" > "$work/in.raw"
convert "$work/in.png" -depth 8 bgr:- >> "$work/in.raw"
printf 'passes\tcolours\tflat_percent\n'
for s in 0 1 2 3 4; do
  args=(-i "$work/in.raw" -m 04DFV -g -1)
  ((s > 0)) && args+=(-s "$s" -o "$(( 4 * (w > h ? w : h) ))")
  "$bin/dovazeze" "${args[@]}"
  tail -c +13 "$work/in_x.raw" | convert -size "$((4 * w))x$((4 * h))" -depth 8 bgr:- "$work/out$s.png"
  colours="$(identify -format '%k' "$work/out$s.png")"
  flat="$(convert "$work/out$s.png" -colorspace gray -morphology Edge Diamond:1 -threshold 0.2% \
           -format '%[fx:100*(1-mean)]' info:)"
  printf '%s\t%s\t%s\n' "$s" "$colours" "$flat"
done
if [[ -n "${KEEP:-}" ]]; then cp "$work"/out*.png "$KEEP"/; fi
