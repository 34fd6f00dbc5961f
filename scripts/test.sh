#!/usr/bin/env bash
# Runs every test on a fresh Debian 12 machine: installs what is missing
# (scripts/install-deps.sh test), then builds and tests the Linux build
# (warnings as errors), the same under AddressSanitizer +
# UndefinedBehaviorSanitizer and under ThreadSanitizer, the page built as
# WebAssembly with its tests under Node and in headless Chromium (web/),
# clang-tidy, a pass of the benchmarks that checks their pictures, the
# differential and fuzz checks of the reader, and the Windows builds,
# 32-bit and 64-bit, with the Windows tests under Wine on the one this
# machine can run (scripts/test-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
scripts/lint.sh

for preset in dev asan tsan; do
  echo "== $preset"
  cmake --preset "$preset" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done

echo "== wasm (the page: the engine as WebAssembly, tested under Node and in"
echo "   headless Chromium against the dev build's plotmere-cli)"
npm ci --prefix web --no-audit --no-fund
cmake --preset wasm -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build --preset wasm
ctest --preset wasm

echo "== clang-tidy (the checks in .clang-tidy, all errors)"
# CMake runs clang-tidy beside the compiler on every file it builds (the
# dev build with PLOTMERE_CLANG_TIDY, in a folder of its own); a finding
# fails the build.
cmake --preset clang-tidy -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build --preset clang-tidy

echo "== bench (builds, and one short pass: no timing is checked here)"
cmake --preset bench -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build --preset bench
build/bench/bench/plotmere_bench --benchmark_min_time=0.01
# One pass over the standard sets: fails unless plotmere-cli writes the same
# picture bytes as the fscanf baseline on each.
RUNS=1 BASELINE_REF= bench/run_bench.sh

echo "== fuzz"
scripts/fuzz.sh --short

echo "== windows"
scripts/test-windows.sh

echo "== all tests passed"
