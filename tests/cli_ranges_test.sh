#!/usr/bin/env bash
# End-to-end runs of plotmere-cli with the options that make pictures
# comparable and placeable: value ranges (--range), enlarging (--scale),
# world files (--world-file) and what -v tells; each with its usage errors.
# Usage: cli_ranges_test.sh PATH/TO/plotmere-cli
# shellcheck source=tests/cli_test_helpers.sh
. "$(dirname "$(realpath "$0")")/cli_test_helpers.sh"

# size PICTURE: "width x height" of a BMP (a core header: 16-bit sizes) or
# a PNG (IHDR: 32-bit sizes, most significant byte first).
size() {
  case $1 in
    *.png) od -An -tu1 -j16 -N8 "$1" |
             awk '{ print ($1 * 16777216 + $2 * 65536 + $3 * 256 + $4) " x " \
                          ($5 * 16777216 + $6 * 65536 + $7 * 256 + $8) }' ;;
    *) od -An -tu2 -j18 -N4 "$1" | awk '{ print $1 " x " $2 }' ;;
  esac
}

printf '0,0,1280\n1,0,1402.5\n2,0,1525\n' > dem.csv
printf '0,0,0\n1,0,100\n' > a.csv
printf '0,0,50\n1,0,200\n' > b.csv
printf '0,0,7.5\n1,0,7.5\n' > flat.csv
printf '0,0,-40\n1,0,-20\n2,0,-10\n' > negative.csv
printf '0,0,300,-4,128\n1,0,0,255,0\n' > colours.csv
printf 'x y z\n0 0 1280\n60 0 1402.5\n120 0 1525\n' > dem.xyz

# Value ranges: each row converts FILES with OPTIONS and expects the pixels
# of each file's picture, files parted by " + ".
while IFS='|' read -r options files expected why; do
  read -ra opts <<< "$options"
  read -ra names <<< "$files"
  run -y "${opts[@]}" "${names[@]}"
  check "$why: exit 0 ($err)" test "$status" -eq 0
  got=""
  for f in "${names[@]}"; do got="$got${got:+ + }$(pixels "$f.bmp")"; done
  check "$why: $got, not $expected" test "$got" = "$expected"
done <<'TABLE'
--range data|dem.csv|0 127 255|a DEM's own range: 1402.5 halfway
--range 1300:1500|dem.csv|0 130 255|a range given: below black, above white
--range=1300:1500|dem.csv|0 130 255|the value attached
-n|dem.csv|214 234 255|-n as ever: 0 stays black, the DEM nearly white
--range batch|a.csv b.csv|0 127 + 63 255|one range over both files
--range data|a.csv b.csv|0 255 + 0 255|each file its own range
--range data|flat.csv|0 0|all values equal: black
--range data|negative.csv|0 170 255|negative values: nothing shifted
--range -40:0|negative.csv|0 127 191|a negative range given
--range data --xyz|dem.xyz|0 127 255|grid text
TABLE

# A colour map takes the grey levels the range gives: the DEM through
# viridis under its own range is the picture of the levels 0, 127, 255.
printf '0,0,0\n1,0,127\n2,0,255\n' > levels.csv
run -y -c viridis --range data dem.csv
run -y -c viridis levels.csv
check "viridis over the DEM's range is viridis of 0, 127, 255" \
  cmp -s dem.csv.bmp levels.csv.bmp

# Three channels keep their colours, with a note.
run -y colours.csv && cp colours.csv.bmp colours-plain.bmp
run -y --range 0:10 colours.csv
check "three channels: kept" cmp -s colours.csv.bmp colours-plain.bmp
check "three channels: the note ($err)" grep -q \
  '^plotmere-cli: colours.csv: three channels keep their own colours; --range is for single values$' err.txt

# The batch range reads every file before the first picture: a file that
# cannot be read stops the batch with no picture written.
rm -f a.csv.bmp
run -y --range batch a.csv missing.csv
check "batch range, a file missing: exit 1" test "$status" -eq 1
check "batch range, a file missing: no picture" test ! -e a.csv.bmp
check "batch range, a file missing: named ($err)" grep -q 'missing.csv: cannot open' err.txt

# Usage errors: exit 2, the message, no picture. The options come after the
# file, so that a value can be missing.
rm -f dem.csv.bmp
while IFS='|' read -r options message; do
  read -ra opts <<< "$options"
  run dem.csv "${opts[@]}"
  check "$options: exit 2" test "$status" -eq 2
  check "$options: '$message' ($err)" grep -qF -- "plotmere-cli: $message" err.txt
  check "$options: no picture" test ! -e dem.csv.bmp
done <<'TABLE'
--range 1500:1300|--range 1500:1300: HI must be above LO
--range 5:5|--range 5:5: HI must be above LO
--range low:high|unknown range 'low:high' for --range (LO:HI with numbers LO and HI, data or batch)
--range 1,5:3|unknown range '1,5:3' for --range
--range nan:1|unknown range 'nan:1' for --range
--range 1e999:2e999|unknown range '1e999:2e999' for --range
--range all|unknown range 'all' for --range
--range|option '--range' needs a value
-n --range data|-n and --range exclude each other
--range=0:1 --normalize|-n and --range exclude each other
--scale 0|--scale '0': the scale is a whole number from 1 to 64
--scale 65|--scale '65': the scale is a whole number from 1 to 64
--scale 1.5|--scale '1.5': the scale is a whole number from 1 to 64
--scale|option '--scale' needs a value
TABLE

# Enlarging: each pixel an N x N block, in both formats.
run -y --scale 3 a.csv
check "scale 3: 6 x 3 ($err)" test "$(size a.csv.bmp)" = "6 x 3"
check "scale 3: blocks" test "$(pixels a.csv.bmp)" = \
  "0 0 0 100 100 100 / 0 0 0 100 100 100 / 0 0 0 100 100 100"
run -y -f png --scale 64 a.csv
check "scale 64, png: 128 x 64" test "$(size a.csv.png)" = "128 x 64"
if command -v pngcheck >/dev/null 2>&1; then
  check "scale 64, png: pngcheck finds no fault" pngcheck -q a.csv.png
fi
# 257 columns 64 times are more than 16384 pixels; 256 are not.
awk 'BEGIN { for (c = 0; c < 257; c++) printf "%d,0,%d\n", c, c % 256 }' > wide.csv
head -n 256 wide.csv > fits.csv
run -y --scale 64 wide.csv
check "257 x 64 columns: exit 1" test "$status" -eq 1
check "257 x 64 columns: too large ($err)" grep -q \
  '^plotmere-cli: wide.csv: the picture would be wider or higher than 16384 pixels$' err.txt
check "257 x 64 columns: no picture" test ! -e wide.csv.bmp
run -y -f png --scale 64 fits.csv
check "256 x 64 columns: 16384 x 64 ($err)" test "$(size fits.csv.png)" = "16384 x 64"

# An enlarged picture is written a row at a time: 512 x 512 pixels 8 times
# (a 4096 x 4096 BMP, whose planes would take 48 MiB) needs no more memory
# than the picture itself.
if [ -x /usr/bin/time ] && [ -z "$sanitized" ]; then
  awk 'BEGIN { for (r = 0; r < 512; r++) for (c = 0; c < 512; c++)
    printf "%d,%d,%d\n", c, r, (c + r) % 256 }' > square.csv
  peak() { /usr/bin/time -f %M "$cli" -y "$@" square.csv 2>&1 >/dev/null </dev/null | tail -1; }
  one=$(peak --scale 1)
  eight=$(peak --scale 8)
  check "scale 8: 4096 x 4096" test "$(size square.csv.bmp)" = "4096 x 4096"
  check "scale 8: peak $eight KiB, at scale 1 $one KiB: within 16 MiB" \
    test $((eight - one)) -lt 16384
fi

# World files: each row converts FILE with OPTIONS and expects the world
# file's six lines, joined by blanks.
mkdir -p out
while IFS='|' read -r options file world expected why; do
  read -ra opts <<< "$options"
  rm -f "$world"
  run -y --world-file "${opts[@]}" "$file"
  check "$why: exit 0 ($err)" test "$status" -eq 0
  got=$(tr '\n' ' ' < "$world" 2>/dev/null)
  check "$why: '$got', not '$expected '" test "$got" = "$expected "
  check "$why: six lines, each ending in a line feed" \
    test "$(wc -l < "$world")" -eq 6
done <<'TABLE'
|a.csv|a.csv.bpw|1 0 0 -1 0 0|strict format: one unit a pixel
|negative.csv|negative.csv.bpw|1 0 0 -1 0 0|one row
-f png|a.csv|a.csv.pgw|1 0 0 -1 0 0|beside a PNG
--scale 4|a.csv|a.csv.bpw|0.25 0 0 -0.25 -0.375 0.375|enlarged 4 times
-o out|a.csv|out/a.csv.bpw|1 0 0 -1 0 0|into the output folder
--xyz|dem.xyz|dem.xyz.bpw|60 0 0 -60 0 0|grid text: its step
TABLE
printf '440720 3751230 115\n440780 3751230 132\n440720 3751290 107\n440780 3751290 123\n' > utm.xyz
run -y --xyz --world-file --scale 2 -f png utm.xyz
check "UTM grid enlarged twice ($err)" test "$(tr '\n' ' ' < utm.xyz.pgw)" = \
  "30 0 0 -30 440705 3751305 "
printf '0,-3,1\n4,2,2\n' > offset.csv
run -y --world-file offset.csv
check "strict format: the upper-left pixel at x 0, y 2" \
  test "$(tr '\n' ' ' < offset.csv.bpw)" = "1 0 0 -1 0 2 "

# The world file follows -y and --no-clobber as the picture does, and is
# written only beside a picture that was written.
printf 'old\n' > a.csv.bpw
run --no-clobber --world-file a.csv
check "--no-clobber: picture and world file kept" test "$(cat a.csv.bpw)" = old
rm -f a.csv.bmp
run --no-clobber --world-file a.csv
check "--no-clobber, no picture yet: the picture written" test -e a.csv.bmp
check "--no-clobber, no picture yet: the world file kept" test "$(cat a.csv.bpw)" = old
check "--no-clobber: the note ($err)" grep -q 'a.csv.bpw exists; kept (--no-clobber)' err.txt
run --world-file a.csv
check "no terminal: kept" test "$(cat a.csv.bpw)" = old
run -y --world-file a.csv
check "-y: replaced" test "$(tr '\n' ' ' < a.csv.bpw)" = "1 0 0 -1 0 0 "
check "no temporary left" test "$(temporaries)" -eq 0

# -v: per file the size, the records, the values and the range mapped.
while IFS='|' read -r options files expected; do
  read -ra opts <<< "$options"
  read -ra names <<< "$files"
  run -y -v "${opts[@]}" "${names[@]}"
  check "-v $options: '$expected' ($err)" grep -qxF -- "plotmere-cli: $expected" err.txt
done <<'TABLE'
--range data|dem.csv|dem.csv: 3 x 1 pixels, 3 records read; values 1280 ... 1525; 1280 ... 1525 mapped onto 0 ... 255
--range 1300:1500 --scale 2|dem.csv|dem.csv: 6 x 2 pixels, 3 records read; values 1280 ... 1525; 1300 ... 1500 mapped onto 0 ... 255
|dem.csv|dem.csv: 3 x 1 pixels, 3 records read; values 1280 ... 1525; 0 ... 255 mapped onto 0 ... 255
-n|dem.csv|dem.csv: 3 x 1 pixels, 3 records read; values 1280 ... 1525; 0 ... 1525 mapped onto 0 ... 255
-n|negative.csv|negative.csv: 3 x 1 pixels, 3 records read; values -40 ... -10; -40 ... -10 mapped onto 0 ... 255
|negative.csv|negative.csv: 3 x 1 pixels, 3 records read; values -40 ... -10; -40 ... 215 mapped onto 0 ... 255
--range batch|a.csv b.csv|b.csv: 2 x 1 pixels, 2 records read; values 50 ... 200; 0 ... 200 mapped onto 0 ... 255
|colours.csv|colours.csv: 2 x 1 pixels, 2 records read; three channels, each clipped to 0 ... 255
--xyz|dem.xyz|dem.xyz: 3 x 1 pixels, 3 records read; values 1280 ... 1525; 0 ... 255 mapped onto 0 ... 255
TABLE
printf 'x,y,value\n' > empty.csv
run -y -v empty.csv
check "-v, no records: size and count ($err)" grep -qx \
  'plotmere-cli: empty.csv: 1 x 1 pixels, 0 records read' err.txt
run -y dem.csv
check "without -v: silent ($err)" test -z "$err"

finish
