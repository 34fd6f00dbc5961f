#!/usr/bin/env bash
# Runs every test on a fresh Debian 12 machine: installs what is missing
# (scripts/install-deps.sh test), then builds and tests the Linux build
# (warnings as errors), the same under AddressSanitizer +
# UndefinedBehaviorSanitizer and under ThreadSanitizer, clang-tidy, a pass
# of the benchmarks that checks their pictures, the differential and fuzz
# checks of the
# reader, and the Windows builds, 32-bit and 64-bit, with the Windows tests
# under Wine on the one this machine can run (scripts/test-windows.sh).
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

echo "== clang-tidy (the checks in .clang-tidy, all errors)"
mapfile -t sources < <(python3 -c '
import json
for f in sorted({e["file"] for e in json.load(open("build/dev/compile_commands.json"))}):
    if not f.startswith("/usr/"):
        print(f)')
# Its count of warnings in system headers (all suppressed) is only noise.
clang-tidy -p build/dev --quiet "${sources[@]}" 2> >(grep -v 'warnings generated' >&2)

echo "== bench (builds, and one short pass: no timing is checked here)"
cmake --preset bench -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build --preset bench
build/bench/bench/plotmere_bench --benchmark_min_time=0.01
# One pass over the standard sets: fails unless plotmere-cli writes the same
# picture bytes as the fscanf baseline on each.
RUNS=1 BASELINE_REF= bench/run_bench.sh

if [ -x scripts/fuzz.sh ]; then
  echo "== fuzz"
  scripts/fuzz.sh --short
fi

if [ -x scripts/test-windows.sh ]; then
  echo "== windows"
  scripts/test-windows.sh
fi
echo "== all tests passed"
