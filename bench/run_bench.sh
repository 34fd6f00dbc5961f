#!/usr/bin/env bash
# Times whole conversions by plotmere-cli on the standard data sets, in the
# same run as what it is measured against, and checks that every program
# writes the same picture bytes.
#
#   bench/run_bench.sh            # 5 runs of each, the median time kept
#   RUNS=9 bench/run_bench.sh
#   BASELINE_REF= bench/run_bench.sh   # without the older build
#
# A second table times PNG output and the viridis colour map against the
# BMP conversion.
#
# For each set: the median wall time, MB/s, peak memory (maximum resident
# set) and page faults (minor faults, from /usr/bin/time) of plotmere-cli
# -y; the same program built from BASELINE_REF (default ac905fa, the reader
# on one core with three doubles a colour record) when git can give that
# commit; the
# per-record fscanf baseline (scanf_convert); and the floor: floor_convert,
# which does only the system work of a conversion (reading the file,
# filling the arrays and planes it would fill, writing the picture) and no
# parsing. The runs of the programs take turns, so that a machine that
# drifts over the run drifts for all of them alike.
#
# The sets: 4096 x 4096 and 1024 x 1024 grey grids with three-decimal
# values, a 2048 x 2048 colour grid, ten 1024 x 1024 grey files in one
# call, the 4096 x 4096 grid as grid text (--xyz: "x y value" with map
# coordinates, one x in seven off its grid line by 0.001), two sets of long
# runs: 256 MiB of line feeds between two records, and one value of 64 Mi
# digits; then the 4096 x 4096 grey grid, the colour grid and the grid
# text pinned to one core (taskset -c 0), where the programs run on one
# thread.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${RUNS:-5}
data=${BENCH_DATA_DIR:-${TMPDIR:-/tmp}/plotmere-bench}
baseline_ref=${BASELINE_REF-ac905fa}
pin="" options="" strict_only=1

cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
bin=build/bench
mkdir -p "$data"

# The older build, from its own sources, beside this one.
old=""
if [ -n "$baseline_ref" ] &&
   git rev-parse --verify -q "$baseline_ref^{commit}" >/dev/null 2>&1; then
  src="$root/build/baseline-$baseline_ref/src"
  if [ ! -x "$root/build/baseline-$baseline_ref/out/cli/plotmere-cli" ]; then
    rm -rf "$src" && mkdir -p "$src"
    git archive "$baseline_ref" | tar -x -C "$src"
    cmake -S "$src" -B "$root/build/baseline-$baseline_ref/out" -G Ninja \
      -DCMAKE_BUILD_TYPE=Release -DPLOTMERE_TESTS=OFF >/dev/null
    cmake --build "$root/build/baseline-$baseline_ref/out" --target plotmere-cli >/dev/null
  fi
  old="$root/build/baseline-$baseline_ref/out/cli/plotmere-cli"
fi

make_set() {  # make_set KIND SIDE FILE
  [ -s "$3" ] || "$bin/bench/make_bench_data" "$1" "$2" "$3"
}
for s in "grey 4096" "grey 1024" "rgb 2048"; do
  set -- $s
  make_set "$1" "$2" "$data/$1$2.csv"
done
make_set lines 256 "$data/lines256.csv"
make_set digits 64 "$data/digits64.csv"
# The largest grid as grid text.
if [ ! -s "$data/grey4096.xyz" ] || [ "$data/grey4096.xyz" -ot "$data/grey4096.csv" ]; then
  awk -F, '{
    x = 440690 + 60 * $1; if ($1 % 7 == 3) x -= 0.001
    printf "%.3f %.3f %s\n", x, 3500000 + 60 * $2, $3
  }' "$data/grey4096.csv" > "$data/grey4096.xyz"
fi
ten=()
for i in 0 1 2 3 4 5 6 7 8 9; do
  [ -s "$data/ten$i.csv" ] || cp "$data/grey1024.csv" "$data/ten$i.csv"
  ten+=("$data/ten$i.csv")
done

# time_once PROGRAM...: prints "seconds peak_kib minor_faults" of one run.
# The seconds come from the shell's clock in microseconds (with the start of
# /usr/bin/time, about a millisecond): /usr/bin/time tells hundredths, too
# coarse for runs of a tenth of a second.
time_once() {
  local start=$EPOCHREALTIME
  /usr/bin/time -o "$data/time.txt" -f "%M %R" "$@" >/dev/null 2>&1
  local end=$EPOCHREALTIME
  printf '%s %s\n' "$(awk "BEGIN{printf \"%.3f\", $end - $start}")" \
    "$(tail -n 1 "$data/time.txt")"
}

# median TIMES...: the middle one (the lower middle of an even count).
median() {
  printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'
}

# bench NAME FLOOR_ARGS FILES...: every program RUNS times, taking turns;
# keeps each one's median time, its highest peak and its fewest faults.
# $pin (a command such as "taskset -c 0") runs before every program; $options
# go to both plotmere-cli builds; $strict_only=1 adds the fscanf baseline.
declare -A best peak faults times
bench() {
  local name=$1 floor_args=$2; shift 2
  local programs=(new) t m f
  [ -n "$old" ] && programs+=(old)
  [ "${strict_only:-1}" = 1 ] && programs+=(scanf)
  [ -n "$floor_args" ] && programs+=(floor)
  for p in new old scanf floor; do best[$p]=""; peak[$p]=0; faults[$p]=""; times[$p]=""; done
  for ((r = 0; r < runs; r++)); do
    for p in "${programs[@]}"; do
      # shellcheck disable=SC2086
      case $p in
        new) read -r t m f < <(time_once $pin "$bin/cli/plotmere-cli" -y $options "$@") ;;
        old) read -r t m f < <(time_once $pin "$old" -y $options "$@") ;;
        scanf) read -r t m f < <(time_once $pin "$bin/bench/scanf_convert" "$@") ;;
        floor) read -r t m f < <(time_once $pin "$bin/bench/floor_convert" $floor_args "$1" "$data/floor.bmp") ;;
      esac
      times[$p]="${times[$p]} $t"
      [ "$m" -gt "${peak[$p]}" ] && peak[$p]=$m
      if [ -z "${faults[$p]}" ] || [ "$f" -lt "${faults[$p]}" ]; then faults[$p]=$f; fi
      # The pictures of this program, kept to compare, and on the disk
      # before the next run: their writeback is not the next program's.
      for file in "$@"; do cp "$file.bmp" "$file.$p.bmp" 2>/dev/null || true; done
      sync
    done
  done
  for p in "${programs[@]}"; do
    # shellcheck disable=SC2086
    best[$p]=$(median ${times[$p]})
  done
  local same=same file
  for file in "$@"; do
    for p in scanf old; do
      [ -e "$file.$p.bmp" ] || continue
      cmp -s "$file.new.bmp" "$file.$p.bmp" || same="DIFFERENT from $p"
    done
    rm -f "$file".*.bmp
  done
  local bytes=0
  for file in "$@"; do bytes=$((bytes + $(stat -c %s "$file"))); done
  local mb
  mb=$(awk "BEGIN{printf \"%.1f\", $bytes / 1e6}")
  # new / p, or "-" where p did not run.
  ratio() {
    if [ -n "${best[$1]}" ]; then
      awk "BEGIN{printf \"%.2f\", ${best[new]} / ${best[$1]}}"
    else
      echo -
    fi
  }
  mib() { if [ "${peak[$1]}" -gt 0 ]; then awk "BEGIN{printf \"%.0f\", ${peak[$1]} / 1024}"; else echo -; fi; }
  printf '%-12s %6s | %6s %5.0f %5s %7s | %6s %5s %7s %5s | %6s %5s | %6s %5s | %s\n' \
    "$name" "$mb" "${best[new]}" "$(awk "BEGIN{print $mb / ${best[new]}}")" \
    "$(mib new)" "${faults[new]}" \
    "${best[old]:--}" "$(mib old)" "${faults[old]:--}" "$(ratio old)" \
    "${best[floor]:--}" "$(ratio floor)" \
    "${best[scanf]}" "$(ratio scanf)" "pictures $same"
  [ "$same" = same ]
}

echo "plotmere-cli (new) against ${old:+the build of $baseline_ref (old), }the fscanf baseline and the floor; medians of $runs"
printf '%-12s %6s | %6s %5s %5s %7s | %6s %5s %7s %5s | %6s %5s | %6s %5s |\n' \
  set MB new_s MB/s MiB faults old_s MiB faults new/ floor_s new/ scanf_s new/
for s in "grey 4096" "grey 1024" "rgb 2048"; do
  set -- $s
  bench "$1$2" "$1 $2 $2" "$data/$1$2.csv"
done
bench "10x grey1024" "" "${ten[@]}"
strict_only=0 options=--xyz bench "grey4096 xyz" "" "$data/grey4096.xyz"
bench "lines256" "" "$data/lines256.csv"
bench "digits64" "" "$data/digits64.csv"
pin="taskset -c 0" bench "grey4096 1cpu" "grey 4096 4096" "$data/grey4096.csv"
pin="taskset -c 0" bench "rgb2048 1cpu" "rgb 2048 2048" "$data/rgb2048.csv"
pin="taskset -c 0" strict_only=0 options=--xyz bench "xyz 1cpu" "" "$data/grey4096.xyz"
rm -f "$data/floor.bmp"

# Picture formats and colour maps: on the largest grey set and the colour
# set, plotmere-cli writing PNG (and for the grey set the viridis map, in
# BMP and PNG), each timed in turn with the plain BMP conversion in the same
# rounds (the best of RUNS rounds kept), with the ratio to it and the
# picture's size. Fails unless every PNG holds the pixels of the BMP of the
# same options (read with Pillow, when it is there).
python=""
for p in python3 /usr/bin/python3; do
  if "$p" -c 'import PIL' 2>/dev/null; then python=$p; break; fi
done
echo
printf '%-10s %-12s | %8s %7s | %9s\n' set picture seconds vs_bmp MB
for s in "grey 4096" "rgb 2048"; do
  set -- $s
  set_name=$1$2
  f="$data/$set_name.csv"
  looks=("bmp:bmp:" "png:png:-f png")
  if [ "$1" = grey ]; then
    looks+=("bmp-viridis:bmp:-c viridis" "png-viridis:png:-f png -c viridis")
  fi
  declare -A best=()
  for ((i = 0; i < runs; i++)); do
    for look in "${looks[@]}"; do
      IFS=: read -r name ending options <<<"$look"
      # shellcheck disable=SC2086
      /usr/bin/time -o "$data/time.txt" -f "%e" "$bin/cli/plotmere-cli" -y $options "$f" >/dev/null 2>&1
      t=$(tail -n 1 "$data/time.txt")
      if [ -z "${best[$name]:-}" ] || awk "BEGIN{exit !($t < ${best[$name]})}"; then best[$name]=$t; fi
      mv "$f.$ending" "$f.look-$name"
    done
  done
  for look in "${looks[@]}"; do
    IFS=: read -r name ending options <<<"$look"
    printf '%-10s %-12s | %8s %6.2fx | %9.1f\n' "$set_name" "$name" "${best[$name]}" \
      "$(awk "BEGIN{print ${best[$name]} / ${best[bmp]}}")" \
      "$(awk "BEGIN{print $(stat -c %s "$f.look-$name") / 1e6}")"
    if [ -n "$python" ] && [ "$ending" = png ]; then
      bmp=bmp${name#png}
      "$python" -c 'import sys
from PIL import Image
a, b = (Image.open(p).convert("RGB").tobytes() for p in sys.argv[1:])
sys.exit(a != b)' "$f.look-$name" "$f.look-$bmp" ||
        { echo "$f.look-$name: not the pixels of $f.look-$bmp"; exit 1; }
    fi
  done
  rm -f "$f".look-*
  unset best
done
