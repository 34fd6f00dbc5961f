#!/usr/bin/env bash
# End-to-end runs of plotmere-cli --xyz on grid text that once gave a wrong
# picture without a word, or took time with the square of its size: a stray
# record far from the grid, lines ending in a lone CR (classic Mac OS), and
# coordinates chosen to share one slot of a fixed hash.
# Usage: cli_grid_text_test.sh PATH/TO/plotmere-cli
# shellcheck source=tests/cli_test_helpers.sh
. "$(dirname "$(realpath "$0")")/cli_test_helpers.sh"
source_dir=$(dirname "$tests")

# size PICTURE: "width x height" of a BMP (a core header: 16-bit sizes)
size() { od -An -tu2 -j18 -N4 "$1" | awk '{ print $1 " x " $2 }'; }

# A 100 x 100 UTM grid of step 60 as a grid export writes it, then a zero
# record: the stray stops the file at its line, never a 2 x 2 picture.
awk 'BEGIN { for (r = 0; r < 100; r++) for (c = 0; c < 100; c++)
  printf "%d %d %d\n", 440720 + 60 * c, 3751290 - 60 * r, (7 * r + 3 * c) % 256
  print "0 0 0" }' > dem.xyz
run --xyz -y dem.xyz
check "stray zero record: exit 1" test "$status" -eq 1
check "stray zero record: its line named ($err)" \
  grep -q '^plotmere-cli: dem.xyz:10001: a record off the grid' err.txt
check "stray zero record: no picture" test ! -e dem.xyz.bmp
head -n 10000 dem.xyz > dem-only.xyz
run --xyz -y dem-only.xyz
check "without it: 100 x 100" test "$(size dem-only.xyz.bmp)" = "100 x 100"

# 4096 x 4 lines of step 10, then a record at x = 1e9.
awk 'BEGIN { for (r = 0; r < 4; r++) for (c = 0; c < 4096; c++)
  printf "%d %d %d\n", 10 * c, 10 * r, c % 256
  print "1e9 0 7" }' > wide.xyz
run --xyz -y wide.xyz
check "a record at 1e9: exit 1, its line named ($err)" \
  grep -q '^plotmere-cli: wide.xyz:16385: a record off the grid' err.txt
check "a record at 1e9: no picture" test ! -e wide.xyz.bmp

# A list of points of no grid, ending in a terminator record: refused at
# the same line as without the terminator.
printf 'id,x,y,z\n1,13,82,285\n2,28,35,220\n3,34,8,200\n4,45,61,190\n' > points.csv
printf '0,9e9,9e9,9e9\n' | cat points.csv - > terminated.csv
run --xyz -y terminated.csv
check "terminator record: refused ($err)" \
  grep -q '^plotmere-cli: terminated.csv:2: a record off the grid' err.txt
check "terminator record: no picture" test ! -e terminated.csv.bmp

# Lines ending in a lone CR: a 2 x 2 grid is a 2 x 2 picture, a file past
# 64 KiB is read whole, and line numbers count CR-ended lines.
printf '0 0 10\r1 0 20\r0 1 30\r1 1 40\r' > mac.xyz
run --xyz -y mac.xyz
check "CR-only 2 x 2: exit 0 ($err)" test "$status" -eq 0
check "CR-only 2 x 2: no message" test -z "$err"
check "CR-only 2 x 2: a 2 x 2 picture" test "$(size mac.xyz.bmp)" = "2 x 2"
tr '\n' '\r' < dem-only.xyz > mac-dem.xyz
run --xyz -y mac-dem.xyz
check "CR-only 100 x 100: exit 0, no message ($err)" test "$status$err" = 0
check "CR-only 100 x 100: the same picture as with LF" \
  cmp -s mac-dem.xyz.bmp dem-only.xyz.bmp
printf '0 0 1\r1 0 2\r\rbad\r2 0 3\r' > mac-bad.xyz
run --xyz -y mac-bad.xyz
check "CR-only: the dropped line's number ($err)" \
  grep -q '^plotmere-cli: mac-bad.xyz:4: 1 line without a valid record' err.txt

# A file large enough to be read in two parts on two cores, with CR LF
# line ends, a node without a value and a bad line in its second half:
# the same picture and the same words as on one core.
awk 'BEGIN { for (r = 0; r < 400; r++) for (c = 0; c < 700; c++) {
  if (r == 300 && c == 7) printf "bad line\r\n"
  printf "%d %d %s\r\n", 440720 + 60 * c, 3751290 - 60 * r,
    (r == 350 && c == 9) ? "nan" : (7 * r + 3 * c) % 256 } }' > halves.xyz
if command -v taskset >/dev/null && [ "$(nproc)" -ge 2 ]; then
  run --xyz -y halves.xyz
  mv halves.xyz.bmp two-cores.bmp
  cp err.txt two-cores.txt
  taskset -c 0 "$cli" --xyz -y halves.xyz </dev/null >/dev/null 2>err.txt
  check "two parts: the dropped line named ($(cat two-cores.txt))" \
    grep -q 'halves.xyz:210008: 1 line without a valid record' two-cores.txt
  check "two parts: the same picture as on one core" \
    cmp -s two-cores.bmp halves.xyz.bmp
  check "two parts: the same words as on one core" cmp -s two-cores.txt err.txt
fi

# 262,144 coordinates chosen to share one slot of a fixed hash on each axis
# took 74 s in a release build, ordinary ones 0.3 s. Read now in time
# linear in their count, they end in the size check; the limit leaves room
# for sanitizer builds and a busy machine.
python3 "$source_dir/bench/make_crafted_xyz.py" crafted 262144 crafted.xyz
timeout 30 "$cli" --xyz -y crafted.xyz </dev/null >/dev/null 2>err.txt
status=$?
check "crafted coordinates: done within 30 s (status $status)" test "$status" -ne 124
check "crafted coordinates: too large a picture" \
  grep -q 'wider or higher than 4096 pixels' err.txt

finish
