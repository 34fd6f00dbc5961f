#!/usr/bin/env bash
# Times plotmere-cli --xyz on a 4096 x 4096 grid of grid text (16,777,216
# records, the whole capacity) against the strict reading of the same grid
# in the same run, and checks that both write the same picture bytes.
#
#   bench/xyz_bench.sh            # 3 runs of each, best time kept
#   RUNS=5 bench/xyz_bench.sh
#
# The strict set is make_bench_data's grey 4096 x 4096 grid ("x,y,value",
# three-decimal values); the grid text holds the same values, row by row, at
# UTM-like coordinates with a step of 60 (x from 440690, y from 3500000),
# blank-separated, with three decimals and jitter of 0.001 on every seventh
# column. Reports wall time, MB/s, peak memory (maximum resident set) and
# the time of --xyz as a multiple of the strict one.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-3}
# A folder of its own: run_bench.sh may convert its sets at the same time.
data=${XYZ_BENCH_DATA_DIR:-${TMPDIR:-/tmp}/plotmere-xyz-bench}

cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
bin=build/bench
mkdir -p "$data"

csv="$data/grey4096.csv"
xyz="$data/grey4096.xyz"
[ -s "$csv" ] || "$bin/bench/make_bench_data" grey 4096 "$csv"
if [ ! -s "$xyz" ] || [ "$xyz" -ot "$csv" ]; then
  awk -F, '{
    x = 440690 + 60 * $1; if ($1 % 7 == 3) x -= 0.001
    printf "%.3f %.3f %s\n", x, 3500000 + 60 * $2, $3
  }' "$csv" > "$xyz"
fi

# best_of COMMAND...: prints "seconds peak_kib" of the fastest run.
best_of() {
  local best="" peak="" line t m
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -o "$data/time.txt" -f "%e %M" "$@" >/dev/null 2>&1
    line=$(tail -n 1 "$data/time.txt")
    t=${line% *}; m=${line#* }
    if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
    if [ -z "$peak" ] || [ "$m" -gt "$peak" ]; then peak=$m; fi
  done
  echo "$best $peak"
}

printf '%-12s %8s | %7s %7s %9s\n' reading MB s MB/s peak_MiB
report() {  # report NAME FILE SECONDS PEAK_KIB
  local mb
  mb=$(awk "BEGIN{printf \"%.1f\", $(stat -c %s "$2") / 1e6}")
  printf '%-12s %8s | %7s %7.0f %9.0f\n' "$1" "$mb" "$3" \
    "$(awk "BEGIN{print $mb / $3}")" "$(awk "BEGIN{print $4 / 1024}")"
}
read -r st sm < <(best_of "$bin/cli/plotmere-cli" -y "$csv")
report strict "$csv" "$st" "$sm"
read -r xt xm < <(best_of "$bin/cli/plotmere-cli" -y --xyz "$xyz")
report "--xyz" "$xyz" "$xt" "$xm"
same=same
cmp -s "$csv.bmp" "$xyz.bmp" || same=DIFFERENT
printf -- '--xyz takes %.1fx the time of the strict reading; pictures %s\n' \
  "$(awk "BEGIN{print $xt / $st}")" "$same"
[ "$same" = same ]
