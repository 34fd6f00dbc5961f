#!/usr/bin/env bash
# End-to-end runs of plotmere-cli --xyz: grid text in each of its shapes to
# its grey levels, a record off the grid, a grid too large, a file without
# records.
# Usage: cli_xyz_test.sh PATH/TO/plotmere-cli
# shellcheck source=tests/cli_test_helpers.sh
. "$(dirname "$(realpath "$0")")/cli_test_helpers.sh"

printf '0,0,1\n' > later.csv
# --xyz: grid text as grid exports write it, each shape to its grey levels.
while IFS='|' read -r name options text expected; do
  printf -- "$text" > "$name"
  # shellcheck disable=SC2086
  run -y --xyz $options "$name"
  check "--xyz $name converts" test "$status" -eq 0
  check "--xyz $name: nothing to say" test ! -s err.txt
  check "--xyz $name: $expected" test "$(pixels "$name.bmp")" = "$expected"
done <<'END'
blanks.xyz||0 0 10\n1 0 20\n0 1 30\n1 1 40\n|10 20 / 30 40
tabs.xyz||# made by hand\n\n0\t0\t10\n\n1\t0\t20\n|10 20
commas.xyz||0,0,10\n0.5,0,20\n1,0,30\n|10 20 30
semicolons.xyz||0,5;1;100\n1,5;1;50\n0,5;2;25,5\n|100 50 / 25 0
decimal-commas.xyz||0,5 1 100\n1,5 1 50\n|100 50
crlf.xyz||0 0 10\r\n1 0 20\r\n|10 20
reordered.xyz||Y X Z\n10 0 1\n10 1 2\n20 0 3\n|1 2 / 3 0
named.xyz||"lon";"lat";"value"\n1;50;7\n2;50;8\n|7 8
step250.xyz||1000 5000 7\n1250 5000 8\n1750 5000 9\n|7 8 0 9
utm.xyz||440690 3751380 1\n440750 3751380 2\n440809.999 3751380 3\n440870 3751380 4\n440690 3751320 5\n440750 3751320 6\n440810 3751320 7\n440870.001 3751320 8\n|5 6 7 8 / 1 2 3 4
centres.xyz||-0.5 -0.5 1\n0.5 -0.5 2\n-0.5 0.5 3\n0.5 0.5 4\n|1 2 / 3 4
negative.xyz||0 0 -4900\n1 0 -4800\n2 0 -4645\n|0 100 255
normalized.xyz|-n|0 0 -4900\n1 0 -4850\n2 0 -4800\n|0 127 255
colours.xyz||0 0 255 0 0\n1 0 0 255 0\n0 1 0 0 255\n1 1 255 255 255\n|ff0000 00ff00 / 0000ff 255
missing.xyz||0 0 nan\n1 0 5\n|0 5
END

# --xyz: a record off the grid stops the batch, naming its line; so does a
# grid too large for a picture.
printf '0 0 1\n250 0 1\n500 0 1\n600 0 1\n750 0 1\n1000 0 1\n' > off.xyz
rm -f later.csv.bmp
run -y --xyz off.xyz later.csv
check "--xyz: a record off the grid exits 1" test "$status" -eq 1
check "--xyz: the message names file and line" grep -q '^plotmere-cli: off.xyz:4: a record off the grid: a coordinate lies more than a tenth of a step from every grid line$' err.txt
check "--xyz: nothing is written for it" test ! -e off.xyz.bmp
check "--xyz: files after the stop are not converted" test ! -e later.csv.bmp
awk 'BEGIN { for (i = 0; i <= 4096; i++) printf "%.1f 0 1\n", i / 2 }' > large.xyz
run -y --xyz large.xyz
check "--xyz: a grid of 4097 columns exits 1" test "$status" -eq 1
check "--xyz: the message says so" grep -q '^plotmere-cli: large.xyz: the picture would be wider or higher than 4096 pixels$' err.txt
printf 'x y z\n' > nothing.xyz
run -y --xyz nothing.xyz
check "--xyz: a file without records is no failure" test "$status" -eq 0
check "--xyz: but it is told" grep -q '^plotmere-cli: nothing.xyz: no records read$' err.txt

finish
