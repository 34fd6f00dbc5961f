#!/usr/bin/env bash
# End-to-end runs of plotmere-cli: lines without a record dropped and
# told, and files from which no record was read, with a hint at --xyz where
# their lines look like grid text.
# Usage: cli_records_test.sh PATH/TO/plotmere-cli
# shellcheck source=tests/cli_test_helpers.sh
. "$(dirname "$(realpath "$0")")/cli_test_helpers.sh"

# Lines that hold no record are dropped and told, with why the first was.
printf 'x,y,value\n0,0,1\nbad line\n1,1,2\n' > header.csv
run header.csv
check "dropped lines are no failure" test "$status" -eq 0
check "the note names file, line, count and why" grep -q '^plotmere-cli: header.csv:1: 2 lines without a valid record skipped (the first here: x or y is not an integer)$' err.txt

# A file from which no record was read: its one black pixel is written, and
# a note says so; where its lines look like grid text, it points to --xyz.
while IFS='|' read -r name text reason hint; do
  printf -- "$text" > "$name"
  run -y "$name"
  check "$name: no records is no failure" test "$status" -eq 0
  check "$name: the picture is one pixel" test "$(wc -c < "$name.bmp")" -eq 30
  if [ -n "$reason" ]; then
    check "$name: why its first line was dropped" grep -q "^plotmere-cli: $name:1: .* skipped (the first here: $reason)\$" err.txt
  fi
  if [ "$hint" = hint ]; then
    check "$name: the note points to --xyz" grep -q "^plotmere-cli: $name: no records read; the lines look like grid text (try --xyz)\$" err.txt
  else
    check "$name: the note says no records" grep -q "^plotmere-cli: $name: no records read\$" err.txt
  fi
done <<'END'
blanks.txt|440690 3751320 12\n440750 3751320 14\n|no comma after a number|hint
fraction.csv|0.5,0.5,10\n1.5,0.5,20\n|x or y has a fraction|hint
semicolons.csv|0,5;1;100\n1,5;1;50\n|no comma after a number|hint
headed.txt|x y z\n0.5 0.5 10\n|x or y is not an integer|hint
words.csv|x,y,value\n1,2,abc\n|x or y is not an integer|
short.csv|1,2\n3,4\n|too few fields|
empty.csv|||
END

# A file large enough to be read in two parts on two cores reads as it does
# on one (taskset -c 0): the same picture and the same notes, with dropped
# lines in both halves and records that go on over line ends all through.
if command -v taskset >/dev/null && taskset -c 0 true 2>/dev/null; then
  awk 'BEGIN {
    for (i = 0; i < 500000; i++) {
      x = i % 700; y = int(i / 700)
      if (i % 9973 == 17) print "bad " i
      else if (i % 7 == 3) printf "%d,\n%d,\n %d.%d\n", x, y, i % 1000, i % 7
      else printf "%d,%d,%d\n", x, y, i % 1000
    }
  }' > halves.csv
  run -y halves.csv
  check "two parts: converted" test "$status" -eq 0
  mv halves.csv.bmp halves-two.bmp
  cp err.txt halves-two.txt
  status=0
  taskset -c 0 "$cli" -y halves.csv </dev/null >out.txt 2>err.txt || status=$?
  check "one core: converted" test "$status" -eq 0
  check "the same picture on two cores as on one" cmp -s halves.csv.bmp halves-two.bmp
  check "the same notes on two cores as on one" cmp -s err.txt halves-two.txt
  check "the notes tell the dropped lines" grep -q '^plotmere-cli: halves.csv:[0-9]*: 51 lines without a valid record skipped' err.txt
  rm -f halves.csv halves.csv.bmp halves-two.bmp halves-two.txt
fi

finish
