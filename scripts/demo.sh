#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, builds Plotmere and
# converts the bundled examples: examples/grey.csv.bmp (normalized grey
# levels), examples/colour.csv.bmp (three channels) and
# examples/grey.csv.png (normalized, through the viridis colour map).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release
cmake --build --preset release --target plotmere-cli
build/release/cli/plotmere-cli --yes --normalize examples/grey.csv examples/colour.csv
build/release/cli/plotmere-cli --yes --normalize --format png --colormap viridis \
  examples/grey.csv
ls -l examples/*.bmp examples/*.png
