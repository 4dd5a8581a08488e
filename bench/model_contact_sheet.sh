#!/usr/bin/env bash
# Side-by-side comparison of the eight model names of dovazeze: the same small pictures (clean photos,
# a noisy photo, a drawing, a text page, a rendered scene) enlarged by every name and by bicubic
# interpolation, laid out as one contact sheet, with PSNR against the original for the pictures that
# were made by reducing a larger original four times.
#
#   bench/model_contact_sheet.sh [BIN_DIR] [OUT_DIR]
#     BIN_DIR  folder with dovazeze and models/ (default build/bin)
#     OUT_DIR  where pictures, results.tsv and sheet.png go (default /tmp/amplior-contact-sheet)
#
# Pictures: scikit-image's sample photos from the Debian package python3-skimage (fetched with
# apt-get download, not installed): coffee (CC0, Rachel Michetti), astronaut (public domain, NASA),
# chelsea (CC0, Stefan van der Walt). The drawing, text page and rendered scene are drawn here with
# ImageMagick and the DejaVu fonts. Needs ImageMagick (convert, compare, montage) and python3.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bin="$(cd "${1:-$here/../build/bin}" && pwd)"
out="${2:-/tmp/amplior-contact-sheet}"
names=(01DFC 05DUS 01DFCplus 05DARTRE 02DFSM 03DFNET 04DFV 09VSTXT)
mkdir -p "$out/src" "$out/in" "$out/res"
cd "$out"

# --- sample photos from the Debian package ---------------------------------------------------------
data="$out/src/x/usr/lib/python3/dist-packages/skimage/data"
if [[ ! -f "$data/coffee.png" ]]; then
  (cd src && apt-get download python3-skimage >/dev/null 2>&1 && dpkg -x python3-skimage_*.deb x)
fi

# --- originals (256 x 256) and the 64 x 64 inputs ---------------------------------------------------
# Reduced-four-times pictures have an original to measure against; the noisy photo has none.
convert "$data/coffee.png" -crop 256x256+200+60 +repage in/photo1_truth.png
convert "$data/astronaut.png" -crop 256x256+150+40 +repage in/photo2_truth.png
convert "$data/chelsea.png" -crop 256x256+110+20 +repage in/photo3_truth.png
convert -size 256x256 xc:'#f4efe4' -stroke black -strokewidth 5 \
  -fill '#3b7dd8' -draw 'circle 90,100 90,40' -fill '#f2c230' -draw 'polygon 150,210 240,210 195,120' \
  -fill '#d8433b' -draw 'roundrectangle 30,170 120,240 16,16' -fill none -strokewidth 3 \
  -draw 'bezier 140,40 200,10 250,90 170,100' -draw 'line 20,20 120,20' in/drawing_truth.png
convert -size 256x256 xc:white -fill black -font DejaVu-Sans -pointsize 30 \
  -annotate +8+40 'Invoice 2024-07' -annotate +8+85 'Qty 12 x 3.50' -pointsize 26 \
  -annotate +8+130 'Total: 42.00 EUR' -annotate +8+175 'abcdefghijklm' -annotate +8+220 'NOPQRSTUVWXYZ' \
  -blur 0x0.6 in/text_truth.png
sphere() {  # size inner-colour outer-colour file: a shaded ball with a soft highlight
  convert -size "$(( $1 * 2 ))x$(( $1 * 2 ))" radial-gradient:"$2-$3" -crop "$1x$1+$(( $1 * 7 / 10 ))+$(( $1 * 7 / 10 ))" +repage \
    \( -size "$1x$1" xc:black -fill white -draw "circle $(( $1 / 2 )),$(( $1 / 2 )) $(( $1 / 2 )),1" \) \
    -alpha off -compose CopyOpacity -composite "$4"
}
sphere 150 '#ffe0d0' '#a02010' in/sphere1.png
sphere 110 '#d0ffe0' '#107040' in/sphere2.png
convert -size 256x256 gradient:'#203048-#8090b0' -fill '#00000050' -draw 'ellipse 110,232 80,14 0,360' \
  in/sphere1.png -geometry +20+80 -compose over -composite \
  in/sphere2.png -geometry +140+30 -compose over -composite in/render_truth.png
for t in photo1 photo2 photo3 drawing text render; do
  convert "in/${t}_truth.png" -filter Box -resize 25% "in/${t}.png"
done
convert "$data/chelsea.png" -crop 64x64+200+90 +repage -attenuate 0.6 +noise Gaussian in/noisy.png
pictures=(photo1 photo2 photo3 noisy drawing text render)

# --- raw pixel files in the program's order (B, G, R) -----------------------------------------------
to_raw() {  # png raw
  local w h; read -r w h < <(identify -format '%w %h\n' "$1")
  python3 -c 'import struct,sys; sys.stdout.buffer.write(struct.pack("<iii", int(sys.argv[1]), int(sys.argv[2]), 3))' "$w" "$h" > "$2"
  convert "$1" -depth 8 bgr:- >> "$2"
}
from_raw() {  # raw png
  local w h; read -r w h < <(python3 -c 'import struct,sys; print(*struct.unpack("<ii", open(sys.argv[1],"rb").read(8)))' "$1")
  tail -c +13 "$1" | convert -size "${w}x${h}" -depth 8 bgr:- "$2"
}

printf 'picture\tmethod\tPSNR_dB\tseconds\n' > results.tsv
for p in "${pictures[@]}"; do
  to_raw "in/$p.png" "in/$p.raw"
  convert "in/$p.png" -filter Catrom -resize 400% "res/${p}_bicubic.png"
  if [[ -f "in/${p}_truth.png" ]]; then
    psnr="$(compare -metric PSNR "in/${p}_truth.png" "res/${p}_bicubic.png" null: 2>&1 || true)"
    printf '%s\tbicubic\t%s\t0\n' "$p" "$psnr" >> results.tsv
  fi
  for n in "${names[@]}"; do
    rm -f "in/${p}_x.raw"
    start=$(date +%s.%N)
    "$bin/dovazeze" -i "$out/in/$p.raw" -m "$n" -g -1 2> "res/${p}_${n}.err" || { echo "dovazeze failed for $p $n" >&2; cat "res/${p}_${n}.err" >&2; exit 1; }
    secs=$(python3 -c "print(f'{$(date +%s.%N) - $start:.2f}')")
    from_raw "in/${p}_x.raw" "res/${p}_${n}.png"
    psnr="-"
    [[ -f "in/${p}_truth.png" ]] && psnr="$(compare -metric PSNR "in/${p}_truth.png" "res/${p}_${n}.png" null: 2>&1 || true)"
    printf '%s\t%s\t%s\t%s\n' "$p" "$n" "$psnr" "$secs" >> results.tsv
  done
done

# --- the sheet: one row a picture: input (nearest), bicubic, then the eight names --------------------
tiles=()
for p in "${pictures[@]}"; do
  convert "in/$p.png" -filter Point -resize 400% "res/${p}_input.png"
  tiles+=(-label "$p input" "res/${p}_input.png" -label "bicubic" "res/${p}_bicubic.png")
  for n in "${names[@]}"; do tiles+=(-label "$n" "res/${p}_${n}.png"); done
done
montage "${tiles[@]}" -tile 10x -geometry 256x256+2+2 -pointsize 14 -background '#202020' -fill white -depth 8 sheet.png
column -t -s $'\t' results.tsv
echo "sheet: $out/sheet.png"
