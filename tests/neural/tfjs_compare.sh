#!/usr/bin/env bash
# The TensorFlow.js networks run by our neural process against TensorFlow.js itself (float32, its
# WebAssembly back end), fed the same picture mirrored at its edges as our tiler feeds it: odd sizes,
# and pictures cut into two tiles (by a copy of the process whose list asks for 128-pixel tiles; the
# installed list asks for larger ones) so the seams are held to the same limits.
# At most 1 level and at most 0.1 % of values may differ (rounding of values within a hair of .5).
# Skipped (77) where Node.js, TensorFlow.js (scripts/fetch-tfjs.sh) or the networks are missing.
#
#   tests/neural/tfjs_compare.sh BUILD-FOLDER
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
skip() { echo "tfjs_compare: skipped: $*"; exit 77; }

command -v node >/dev/null || skip "Node.js is not installed"
tfjs="$("$root/scripts/fetch-tfjs.sh" --offline 2>/dev/null)" || skip "TensorFlow.js is not installed; run scripts/fetch-tfjs.sh"
models="$build/bin/models"
for m in esrgan-thick-x4 esrgan-medium-x4; do
  [[ -f "$models/$m/model.json" ]] || skip "$m is not installed; run scripts/fetch-models.sh"
done
[[ -x "$build/bin/dovazeze" ]] || { echo "tfjs_compare: $build/bin/dovazeze is missing" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run" "$work/Documents/RerudUruvi/tmp"
chmod 700 "$work/run"
tmpdir="$work/Documents/RerudUruvi/tmp"
export AMPLIOR_TFJS="$tfjs"
# The oracle runs float32: so does dovazeze here, whatever it would choose for these networks.
export AMPLIOR_PRECISION=f32

# The copy: the program beside a models folder that links the installed networks and holds a list with
# 128-pixel tiles for every name.
mkdir -p "$work/tiled/models"
cp "$build/bin/dovazeze" "$work/tiled/"
for f in "$models"/*; do [[ "${f##*/}" == names.json ]] || ln -s "$f" "$work/tiled/models/"; done
node -e 'const fs = require("fs"); const list = JSON.parse(fs.readFileSync(process.argv[1], "utf8"));
         for (const name of Object.values(list.names)) name.tile = 128;
         fs.writeFileSync(process.argv[2], JSON.stringify(list));' "$models/names.json" "$work/tiled/models/names.json"

failed=0
# name, process code, feeding, mirrored edge (the code's context), width, height, seed, program
while read -r net code feed pad w h seed program; do
  node "$here/tfjs_oracle.js" make "$w" "$h" "$seed" "$tmpdir/prev.tmp"
  exe="$build/bin/dovazeze"; [[ "$program" == tiled ]] && exe="$work/tiled/dovazeze"
  if ! HOME="$work" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/.config" \
       "$exe" -i prev.tmp -m "$code" -g -1 >"$work/log" 2>&1 || [[ ! -f "$tmpdir/prev_x.tmp" ]]; then
    echo "tfjs_compare: dovazeze ($program) failed on $code ${w}x$h:"; cat "$work/log"; failed=1; continue
  fi
  node "$here/tfjs_oracle.js" check "$models/$net/model.json" "$feed" "$pad" "$tmpdir/prev.tmp" "$tmpdir/prev_x.tmp" \
    --max 1 --share 0.001 || failed=1
done <<'CASES'
esrgan-thick-x4 01DFC thick 16 37 29 1 installed
esrgan-thick-x4 01DFC thick 16 139 21 2 tiled
esrgan-medium-x4 05DUS medium 16 33 27 3 installed
esrgan-medium-x4 05DUS medium 16 141 19 4 tiled
CASES
exit $failed
