#!/usr/bin/env bash
# The page against plotmere-cli on the 1024 x 1024 grey set: how big the
# page is, how long a conversion takes in headless Chromium (from picking
# the file to its download link, the file's reading in the browser and the
# hand-over to the worker included) and in plotmere-cli (wall time), best of
# RUNS each, and the memory of each. Checks that the pictures are the same.
#
#   bench/web_bench.sh          # 3 runs of each
#   RUNS=5 bench/web_bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-3}
data=${BENCH_DATA_DIR:-${TMPDIR:-/tmp}/plotmere-bench}

cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
cmake --preset wasm >/dev/null
cmake --build --preset wasm >/dev/null
[ -d web/node_modules/playwright-core ] || npm ci --prefix web --no-audit --no-fund
mkdir -p "$data"
set_file="$data/grey1024.csv"
[ -s "$set_file" ] || build/bench/bench/make_bench_data grey 1024 "$set_file"
cli=build/bench/cli/plotmere-cli
page=build/wasm/page

echo "page folder: $(du -sb "$page" | cut -f1) bytes" \
     "(plotmere.wasm $(stat -c %s "$page/plotmere.wasm")," \
     "plotmere.js $(stat -c %s "$page/plotmere.js"));" \
     "gzip -9: $(cat "$page"/* | gzip -9 | wc -c) bytes"
echo "data: $set_file, $(stat -c %s "$set_file") bytes"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$set_file" "$work/"
best="" peak=""
for _ in $(seq "$runs"); do
  /usr/bin/time -f "%e %M" -o "$work/time" "$cli" -y "$work/grey1024.csv"
  read -r seconds kib <"$work/time"
  if [ -z "$best" ] || awk "BEGIN{exit !($seconds < $best)}"; then best=$seconds; fi
  peak=$kib
done
echo "plotmere-cli $best s  peak memory $((peak / 1024)) MiB"
node --no-experimental-fetch bench/web_bench.js "$page" "$cli" "$set_file" "$runs"
