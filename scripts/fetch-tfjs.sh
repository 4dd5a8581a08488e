#!/usr/bin/env bash
# Installs TensorFlow.js and its WebAssembly back end (the float32 oracle the tests hold the
# TensorFlow.js networks against) from the npm registry into the user's cache, at the versions and
# checksums of scripts/tfjs/package-lock.json. No install scripts run. Prints the folder on success.
#
#   scripts/fetch-tfjs.sh              install when missing or when the lock file changed
#   scripts/fetch-tfjs.sh --offline    never touch the network; status 1 when not installed
#
# The network packages declare an older TensorFlow.js as their peer; only the runtime is installed
# here, with --legacy-peer-deps so npm does not try to reconcile the two.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
offline=0
[[ "${1:-}" == "--offline" ]] && offline=1
version="$(node -e 'console.log(require(process.argv[1]).dependencies["@tensorflow/tfjs"])' "$here/tfjs/package.json")"
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "fetch-tfjs: no pinned version in $here/tfjs/package.json" >&2; exit 1; }
dest="${AMPLIOR_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/amplior}/tfjs-$version"

installed() {
  [[ -f "$dest/node_modules/@tensorflow/tfjs-backend-wasm/dist/tfjs-backend-wasm.wasm" ]] &&
    cmp -s "$here/tfjs/package-lock.json" "$dest/package-lock.json"
}
if installed; then echo "$dest"; exit 0; fi
((offline)) && { echo "fetch-tfjs: TensorFlow.js $version is not installed in $dest" >&2; exit 1; }

command -v npm >/dev/null || { echo "fetch-tfjs: npm is needed" >&2; exit 1; }
echo "Installing TensorFlow.js $version into $dest" >&2
tmp="$dest.part"
rm -rf "$tmp"
mkdir -p "$tmp"
cp "$here/tfjs/package.json" "$here/tfjs/package-lock.json" "$tmp/"
if ! (cd "$tmp" && npm ci --legacy-peer-deps --ignore-scripts --no-audit --no-fund --loglevel=error >&2); then
  rm -rf "$tmp"; echo "fetch-tfjs: npm could not install TensorFlow.js $version" >&2; exit 1
fi
rm -rf "$dest"
mv "$tmp" "$dest"
echo "$dest"
