#!/usr/bin/env bash
# Makes the fifteen catalogue thumbnails (module1.jpg ... moduleRF.jpg): every process runs through
# amplior-cli on one sample picture, and each thumbnail is the centre of its own result, the same part of
# the sample for every process, scaled to 120 x 90 (the 4:3 picture of a catalogue entry). So each
# thumbnail shows what its process does. The reframe thumbnail shows the whole reframed picture.
#
#   scripts/make-thumbnails.sh [BIN_DIR [SAMPLE [OUT_DIR]]]
#     BIN_DIR  folder with amplior-cli, dovazeze and models/      (default: build/bin)
#     SAMPLE   the sample picture                                   (default: resources/neural/test.jpg)
#     OUT_DIR  where the thumbnails go       (default: resources/thumbnails, which the build copies into
#              BIN_DIR/models beside the programs)
#
# Runs in a private temporary home, so the user's settings, working folder and endpoint are untouched.
# Needs GraphicsMagick's `gm` (scripts/packages-test.txt).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
bin="$(cd "${1:-$root/build/bin}" && pwd)"
sample="$(realpath "${2:-$root/resources/neural/test.jpg}")"
out="${3:-$root/resources/thumbnails}"
cli="$bin/amplior-cli"
[[ -x "$cli" ]] || { echo "make-thumbnails: $cli is missing (build amplior-cli first)" >&2; exit 1; }
command -v gm >/dev/null || { echo "make-thumbnails: GraphicsMagick's gm is missing" >&2; exit 1; }
mkdir -p "$out"
out="$(cd "$out" && pwd)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home/.config" "$work/runtime" "$work/results"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime"
# The sample with even sides: the neural process currently fails on odd sides with some networks
# (Real-CUGAN's skip connection), which would leave those thumbnails out.
read -r w0 h0 < <(gm identify -format "%w %h\n" "$sample")
gm convert "$sample" -crop "$(( w0 / 2 * 2 ))x$(( h0 / 2 * 2 ))+0+0" +repage "$work/sample.png"

# Code and thumbnail name, in catalogue order.
entries=(
  "01DFC module1" "05DUS module1b" "01DFCplus module1c" "05DARTRE moduleA5" "02DFSM module2"
  "03DFNET module3" "04DFV module4" "PIX module4b" "TXT module_txt" "BRU1 module5" "BRU2 module6"
  "BRU3 module7" "BRU4 module8" "NR1 module9" "CFM moduleRF"
)

read -r sw sh < <(gm identify -format "%w %h\n" "$work/sample.png")
# The part of the sample every thumbnail shows: its centre, 4:3, a third of the width.
cw=$(( sw / 3 )); ch=$(( cw * 3 / 4 )); (( ch > sh )) && ch=$sh

failed=()
for entry in "${entries[@]}"; do
  read -r code name <<<"$entry"
  args=(-q -p "$code" --format png --folder "$work/results" --suffix "$code" --largest 1024 --largest-sim 1024)
  if [[ "$code" == CFM ]]; then
    # Twice as wide as high, the subject in the middle third kept at its proportions.
    args+=(--reframe "0.33,0.67,0,1,0.38,$(( sh * 2 ))x$sh")
  fi
  result="$work/results/sample_$code.png"
  if ! "$cli" "${args[@]}" "$work/sample.png" >/dev/null || [[ ! -f "$result" ]]; then
    echo "make-thumbnails: $code failed; $name.jpg not made" >&2
    failed+=("$code")
    continue
  fi
  if [[ "$code" == CFM ]]; then
    gm convert "$result" -resize 120x90 -background "#1e1e23" -gravity center -extent 120x90 \
      -quality 90 "$out/$name.jpg"
  else
    # The same part of the sample, at whatever scale the process produced.
    read -r rw rh < <(gm identify -format "%w %h\n" "$result")
    kw=$(( cw * rw / sw )); kh=$(( ch * rh / sh ))
    gm convert "$result" -gravity center -crop "${kw}x${kh}+0+0" +repage -resize '120x90!' \
      -quality 90 "$out/$name.jpg"
  fi
  echo "$name.jpg  ($code)"
done
if ((${#failed[@]})); then
  echo "make-thumbnails: failed: ${failed[*]}" >&2
  exit 1
fi
