#!/usr/bin/env bash
# Builds the readers' libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build/fuzz, and runs each from its committed
# corpus (fuzz/corpus for the strict reader, fuzz/grid_text_corpus for the
# grid text reader). New inputs go to build/fuzz/TARGET-corpus; a crash or a
# difference from the reference is saved as build/fuzz/crash-* (or leak-*,
# timeout-*) and ends the run with a non-zero status. The output goes to
# build/fuzz/TARGET.log; the end of it is shown.
#
# Usage: scripts/fuzz.sh --short     run for about a minute and a half (CI)
#        scripts/fuzz.sh SECONDS     the strict reader that many seconds,
#                                    the grid text reader half of that
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: $0 --short | SECONDS" >&2
  exit 2
}
case "${1:-}" in
  --short) seconds=60 ;;
  '' | *[!0-9]*) usage ;;
  *) seconds=$1 ;;
esac

build=build/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DPLOTMERE_FUZZ=ON -DPLOTMERE_TESTS=OFF >/dev/null
cmake --build "$build" --target sample_reader_fuzz grid_text_reader_fuzz -j 2

# run TARGET DICT CORPUS SECONDS: runs one target from its committed corpus,
# with new inputs in build/fuzz/TARGET-corpus.
run() {
  local target=$1 dict=$2 corpus=$3 time=$4
  local log="$build/$target.log"
  mkdir -p "$build/$target-corpus"
  # The sample arrays take 512 MiB of address space, allocated once and
  # touched only as far as the records go; allow well above that.
  "$build/fuzz/$target" \
    -max_total_time="$time" \
    -rss_limit_mb=4096 \
    -max_len=8192 \
    -timeout=20 \
    -print_final_stats=1 \
    ${dict:+-dict="$dict"} \
    -artifact_prefix="$build/" \
    "$build/$target-corpus" "$corpus" >"$log" 2>&1 || {
    # The whole log is long; its end has the finding and the input's name.
    tail -n 80 "$log"
    echo "$0: the fuzzer found something in $target (full log: $log)" >&2
    exit 1
  }
  echo "== $target"
  tail -n 12 "$log"
}

# The strict reader gets the time; the grid text reader half of it more.
run sample_reader_fuzz fuzz/sample_reader.dict fuzz/corpus "$seconds"
run grid_text_reader_fuzz "" fuzz/grid_text_corpus $((seconds / 2))
