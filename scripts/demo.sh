#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine for building (a C++ compiler, CMake,
# Ninja, gettext and zlib, nothing more), builds plotmere-cli in build/demo
# and converts the bundled examples: examples/grey.csv.bmp (normalized grey
# levels), examples/colour.csv.bmp (three channels) and examples/grey.csv.png
# (normalized, through the viridis colour map).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh build
# Without the tests: they need GoogleTest, which the build group lacks.
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLOTMERE_TESTS=OFF
cmake --build build/demo --target plotmere-cli
cli=build/demo/cli/plotmere-cli
"$cli" --yes --normalize examples/grey.csv examples/colour.csv
"$cli" --yes --normalize --format png --colormap viridis examples/grey.csv
ls -l examples/*.bmp examples/*.png
