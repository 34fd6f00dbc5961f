#!/usr/bin/env bash
# Times plotmere-cli against other ways of turning the standard sets into a
# picture, where they are installed (Debian: python3-pandas python3-numpy
# python3-pil gdal-bin), taking turns in one run, medians of RUNS (5):
#  - pandas.read_csv + Pillow and numpy.loadtxt + Pillow on the 4096 x 4096
#    grey set (bench/peer_convert.py: the same grey rule, a BMP of the same
#    size; their bytes are not compared);
#  - gdal_translate (its XYZ driver, to an 8-bit BMP) on the same grid as
#    grid text, against plotmere-cli --xyz.
# Wall time and peak memory from /usr/bin/time. Run bench/run_bench.sh first:
# it makes the sets and the bench build. PYTHON names the interpreter that
# has the packages (default: Debian's /usr/bin/python3).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-5}
python=${PYTHON:-/usr/bin/python3}
[ -x "$python" ] || python=python3
data=${BENCH_DATA_DIR:-${TMPDIR:-/tmp}/plotmere-bench}
cli=build/bench/cli/plotmere-cli
csv="$data/grey4096.csv"
xyz="$data/grey4096.xyz"
for f in "$cli" "$csv" "$xyz"; do
  [ -e "$f" ] || { echo "missing $f: run bench/run_bench.sh first" >&2; exit 1; }
done

# measure LABEL COMMAND...: the median time and the highest peak of RUNS.
declare -A times peaks
measure() {
  local label=$1; shift
  /usr/bin/time -f "%e %M" -o "$data/peer-time.txt" "$@" >/dev/null 2>&1 ||
    { echo "$label failed: $*" >&2; return 1; }
  read -r t m < "$data/peer-time.txt"
  times[$label]="${times[$label]:-} $t"
  [ "$m" -gt "${peaks[$label]:-0}" ] && peaks[$label]=$m
  return 0
}
median() {
  printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'
}

labels=(plotmere-cli)
"$python" -c 'import pandas, PIL' 2>/dev/null && labels+=(pandas)
"$python" -c 'import numpy, PIL' 2>/dev/null && labels+=(numpy)
labels+=("plotmere-cli --xyz")
command -v gdal_translate >/dev/null && labels+=(gdal_translate)
for ((r = 0; r < runs; r++)); do
  for label in "${labels[@]}"; do
    case $label in
      plotmere-cli) measure "$label" "$cli" -y "$csv" ;;
      pandas) measure "$label" "$python" bench/peer_convert.py pandas "$csv" "$data/peer.bmp" ;;
      numpy) measure "$label" "$python" bench/peer_convert.py numpy "$csv" "$data/peer.bmp" ;;
      "plotmere-cli --xyz") measure "$label" "$cli" -y --xyz "$xyz" ;;
      gdal_translate)
        rm -f "$data/peer-gdal.bmp"
        measure "$label" gdal_translate -q -of BMP -ot Byte "$xyz" "$data/peer-gdal.bmp" ;;
    esac
  done
done
rm -f "$data/peer.bmp" "$data/peer-gdal.bmp" "$data/peer-gdal.bmp.aux.xml" "$data/peer-time.txt"
printf '%-20s %8s %9s\n' program median_s peak_MiB
for label in "${labels[@]}"; do
  # shellcheck disable=SC2086
  printf '%-20s %8s %9d\n' "$label" "$(median ${times[$label]})" $((peaks[$label] / 1024))
done
