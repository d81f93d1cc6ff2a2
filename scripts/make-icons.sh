#!/usr/bin/env bash
# Makes the program's icons from a real session: attractor-sim draws a few
# passes of attractor-layers in the XZ view (10, 28, 2.7 against 10, 28.2,
# 2.7), and ImageMagick crops the picture to a square, thickens the
# one-pixel paths so that they survive the scaling, and scales it to
# data/icons/attractor-SIZE.png for SIZE 48, 128 and 256, and those sizes
# and 32 and 16 into data/icons/attractor.ico for Windows.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default --target attractor-sim >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/session.script" <<SCRIPT
wait 0.3
key Space
wait 0.3
key 2
wait 0.3
key 0
wait 0.3
type 10\n
wait 0.2
type 28\n
wait 0.2
type 2.7\n
wait 0.2
type 10\n
wait 0.2
type 28.2\n
wait 0.2
type 2.7\n
wait 9
shot $work/layers.png
key F1
wait 2
SCRIPT
./build/default/programs/attractor-sim --layers --clock 30000 "$work/session.script"
convert "$work/layers.png" -crop 600x480+20+0 +repage -gravity center -background black -extent 600x600 \
  -morphology Dilate Disk:1.5 -resize 256x256 "$work/large.png"
for size in 48 128 256; do
  convert "$work/large.png" -resize "${size}x${size}" -strip "data/icons/attractor-$size.png"
done
# The Windows programs' icon, every size Windows asks for in one file.
convert data/icons/attractor-256.png -define icon:auto-resize=256,128,48,32,16 data/icons/attractor.ico
echo "wrote data/icons/attractor-{48,128,256}.png and data/icons/attractor.ico"
