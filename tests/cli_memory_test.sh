#!/usr/bin/env bash
# End-to-end runs of plotmere-cli: memory that cannot be had stops the
# batch with its message, and long runs of line ends or digits are read in
# memory of a fixed size. Skipped (exit status 77) under a sanitizer.
# Usage: cli_memory_test.sh PATH/TO/plotmere-cli
# shellcheck source=tests/cli_test_helpers.sh
. "$(dirname "$(realpath "$0")")/cli_test_helpers.sh"

# Memory that cannot be had stops the batch with its message; long runs of
# line ends or digits are read in memory of a fixed size. The address space
# limit does not mix with a sanitizer's shadow memory.
if [ -n "$sanitized" ]; then
  echo "skipped: ulimit -v does not mix with a sanitizer's shadow memory"
  exit 77
fi

printf '4095,4095,1\n' > huge.csv
printf '0,0,1\n' > small.csv
rm -f small.csv.bmp
(ulimit -v 300000; "$cli" small.csv) </dev/null >out.txt 2>err.txt
check "no room for the sample arrays exits 1" test $? -eq 1
check "and says so" grep -q '^plotmere-cli: not enough memory for the sample arrays$' err.txt
check "nothing was written" test ! -e small.csv.bmp
# Room for the sample arrays (304 MiB) but not for a 4096 x 4096 picture.
(ulimit -v 342000; "$cli" small.csv huge.csv later2.csv) </dev/null >out.txt 2>err.txt
check "no room for the picture exits 1" test $? -eq 1
check "the message names the file" grep -q '^plotmere-cli: huge.csv: not enough memory for the picture$' err.txt
check "the file before it was converted" test -e small.csv.bmp
check "nothing was written for it" test ! -e huge.csv.bmp
# 64 MiB of line ends after a record, and a value of 16 Mi digits: each
# fits with the sample arrays in 600,000 KiB, far less than the file.
{ printf '0,0,3\n'; head -c 67108864 /dev/zero | tr '\0' '\n'; printf '1,0,4\n'; } > lines.csv
{ printf '0,0,2.'; head -c 16777216 /dev/zero | tr '\0' '0'; printf '1\n'; } > digits.csv
(ulimit -v 600000; "$cli" -y lines.csv digits.csv) </dev/null >out.txt 2>err.txt
check "long runs convert in bounded memory" test $? -eq 0
check "the records around the line ends are read" test "$(hex lines.csv.bmp | cut -d' ' -f27-32)" = "03 03 03 04 04 04"
check "the long value reads as 2.000...1" test "$(hex digits.csv.bmp | cut -d' ' -f27)" = 02
rm -f lines.csv digits.csv

finish
