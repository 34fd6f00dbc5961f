#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine for building (a C++ compiler, CMake,
# Ninja and gettext, nothing more), builds plotmere-cli in build/demo and converts the
# bundled examples: examples/grey.csv.bmp (normalized grey levels) and
# examples/colour.csv.bmp (three channels).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh build
# Without the tests: they need GoogleTest, which the build group lacks.
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLOTMERE_TESTS=OFF
cmake --build build/demo --target plotmere-cli
build/demo/cli/plotmere-cli --yes --normalize examples/grey.csv examples/colour.csv
ls -l examples/*.bmp
