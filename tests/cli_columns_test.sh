#!/usr/bin/env bash
# End-to-end runs of plotmere-cli --xyz --columns: which fields of grid text
# hold x, y and the value (or colour), by number or by header name; and
# its errors, each naming file, line and column.
# Usage: cli_columns_test.sh PATH/TO/plotmere-cli
# shellcheck source=tests/cli_test_helpers.sh
. "$(dirname "$(realpath "$0")")/cli_test_helpers.sh"

printf '1,0,0,10,5\n2,1,0,20,5\n3,0,1,30,5\n4,1,1,40,5\n' > points.csv
printf 'title\nx\ty\tz1\tz2\tz3\n0\t0\t10\t1\t100\n1\t0\t20\t2\t200\n' > table.txt
printf '"id";"E";"N";"h"\nP1;0;0;1,5\nP2;1;0;2,5\n' > named.csv
printf 'x y r g b\n0 0 255 0 0\n1 0 0 0 255\n' > rgb.txt

# Each row converts FILE with --columns CHOICE and expects its pixels.
while IFS='|' read -r choice file expected why; do
  run -y --xyz --columns "$choice" "$file"
  check "$why: exit 0 ($err)" test "$status" -eq 0
  check "$why: $(pixels "$file.bmp" 2>/dev/null), not $expected" \
    test "$(pixels "$file.bmp")" = "$expected"
done <<'TABLE'
2,3,4|points.csv|10 20 / 30 40|id,x,y,z lines by number
3,2,4|points.csv|10 30 / 20 40|x and y swapped
x,y,z1|table.txt|10 20|the first value of a table, below a title line
X,Y,Z3|table.txt|100 200|names in any case
e,n,h|named.csv|1 2|quoted names, semicolons and decimal commas
x,y,b,g,r|rgb.txt|0000ff ff0000|colours by name, in the order given
TABLE
run -y --xyz --columns x,y,z1 table.txt
check "the title line above the header is told as dropped ($err)" \
  grep -q '^plotmere-cli: table.txt:1: 1 line without a valid record skipped' err.txt

# Without --columns the table is read as colour, as ever.
run -y --xyz table.txt
check "without --columns: three channels" test "$(pixels table.txt.bmp)" = "0a0164 1402c8"

# Errors: each names the file, the line and the column; no picture.
printf '0 0 1\n1 0 2\n' > three.txt
printf '0 0 1 9\n1 0 2\n' > ragged.txt
printf '0 0 1\n' > headless.txt
while IFS='|' read -r options file message; do
  read -ra opts <<< "$options"
  rm -f "$file.bmp"
  run -y "${opts[@]}" "$file"
  check "$options $file: exit ${message%%:*}" test "$status" -eq "${message%%:*}"
  check "$options $file: '${message#*:}' ($err)" grep -qxF -- "plotmere-cli: ${message#*:}" err.txt
  check "$options $file: no picture" test ! -e "$file.bmp"
done <<'TABLE'
--xyz --columns 1,2,4|three.txt|1:three.txt:1: no field 4 on this line (--columns)
--xyz --columns 1,2,4|ragged.txt|1:ragged.txt:2: no field 4 on this line (--columns)
--xyz --columns x,y,z9|table.txt|1:table.txt:2: no header names the column 'z9' (--columns)
--xyz --columns x,y,z|headless.txt|1:headless.txt:1: no header names the column 'x' (--columns)
--columns 1,2,3|three.txt|2:--columns needs --xyz: the fields of the strict format are fixed
--xyz --columns 1,2|three.txt|2:unknown columns '1,2' for --columns (X,Y,V or X,Y,R,G,B, each a field number from 1 or a header name)
--xyz --columns 1,2,3,4|three.txt|2:unknown columns '1,2,3,4' for --columns (X,Y,V or X,Y,R,G,B, each a field number from 1 or a header name)
--xyz --columns 0,1,2|three.txt|2:unknown columns '0,1,2' for --columns (X,Y,V or X,Y,R,G,B, each a field number from 1 or a header name)
TABLE

finish
