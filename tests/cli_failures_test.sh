#!/usr/bin/env bash
# End-to-end runs of plotmere-cli: what stops the batch (a file that cannot
# be opened or read twice, a picture too large) and a picture that cannot be
# written, with their messages and exit statuses, and the files around them.
# Usage: cli_failures_test.sh PATH/TO/plotmere-cli
# shellcheck source=tests/cli_test_helpers.sh
. "$(dirname "$(realpath "$0")")/cli_test_helpers.sh"

printf '0,0,255,0,0\r\n1,0,0,255,0\r\n0,1,0,0,255\r\n1,1,255,255,255' > rgb.csv
# A file that cannot be opened stops the batch: later files stay untouched.
printf '0,0,1\n' > later.csv
run rgb.csv missing.csv later.csv
check "a missing file exits 1" test "$status" -eq 1
check "the message names the file and why" grep -q '^plotmere-cli: missing.csv: cannot open the file: No such file or directory$' err.txt
check "files after the stop are not converted" test ! -e later.csv.bmp

# A pipe cannot be read twice, as the mode choice needs: it says so.
run <(printf '0,0,1\n') later.csv
check "a pipe stops the batch" test "$status" -eq 1
check "and the message says why" grep -q 'cannot read the file twice' err.txt

# A picture too large stops the batch.
printf '5000,0,1\n5010,0,1\n' > wide.csv
run -y wide.csv later.csv
check "a picture too large exits 1" test "$status" -eq 1
check "the message says so" grep -q '^plotmere-cli: wide.csv: the picture would be wider or higher than 4096 pixels$' err.txt
check "nothing is written for it" test ! -e wide.csv.bmp

# A picture that cannot be written: a folder stands in its way.
printf '0,0,1\n' > blocked.csv
mkdir blocked.csv.bmp
rm -f later.csv.bmp
run -y blocked.csv later.csv
check "a failed write exits 1" test "$status" -eq 1
check "the message says why, in the system's words" grep -q '^plotmere-cli: blocked.csv.bmp: cannot write the picture: Is a directory$' err.txt
check "the batch went on after it" test -e later.csv.bmp
check "the folder is still there" test -d blocked.csv.bmp
check "no temporary picture is left" test "$(temporaries)" -eq 0

finish
