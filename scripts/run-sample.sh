#!/bin/sh
# The main job on the sample game: bitmap folder -> game archive files -> bitmap folder.
# Usage: scripts/run-sample.sh <tavok program> [scratch folder]
set -e
program=$1
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=${2:-$(mktemp -d "${TMPDIR:-/tmp}/tavok-sample.XXXXXX")}
sample="$root/resources/sample"
mkdir -p "$scratch/game" "$scratch/bitmaps"
cd "$scratch"
"$program" -import "gamedef=$sample/gfxsmp.def" "bmpdir=$sample" "gamedir=$scratch/game"
echo "game archive written to $scratch/game:"
ls -l "$scratch/game"
"$program" -export "gamedef=$sample/gfxsmp.def" "bmpdir=$scratch/bitmaps" "gamedir=$scratch/game"
echo "bitmap folder written to $scratch/bitmaps:"
ls -l "$scratch/bitmaps"
