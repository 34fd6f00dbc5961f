#!/usr/bin/env bash
# End-to-end runs of plotmere-cli: a picture byte for byte, any file name,
# existing pictures kept or replaced (without a terminal, with -y or
# --no-clobber, after the question on a terminal), their permission bits.
# Usage: cli_convert_test.sh PATH/TO/plotmere-cli
# shellcheck source=tests/cli_test_helpers.sh
. "$(dirname "$(realpath "$0")")/cli_test_helpers.sh"

# A picture byte for byte: red, green / blue, white, bottom row first.
printf '0,0,255,0,0\r\n1,0,0,255,0\r\n0,1,0,0,255\r\n1,1,255,255,255' > rgb.csv
run rgb.csv
check "rgb.csv converts" test "$status" -eq 0
check "rgb.csv.bmp has the expected bytes" test "$(hex rgb.csv.bmp)" = \
  "42 4d 2a 00 00 00 00 00 00 00 1a 00 00 00 0c 00 00 00 02 00 02 00 01 00 18 00 00 00 ff 00 ff 00 00 00 ff 00 00 ff ff ff 00 00"

# Any name the system allows, a line feed in it too.
name=$(printf 'new\nline.csv')
printf '0,0,9\n' > "$name"
run "$name"
check "a file whose name holds a line feed converts" test "$status" -eq 0
check "its picture is beside it" test "$(hex "$name.bmp" | cut -d' ' -f27)" = 09

# Existing pictures: kept without a terminal, replaced with -y.
printf '0,0,0\n1,0,500\n2,0,1000\n' > grey.csv
printf 'old' > grey.csv.bmp
run grey.csv
check "a kept picture is no failure" test "$status" -eq 0
check "without a terminal the old picture stays" test "$(cat grey.csv.bmp)" = old
check "and a note says why" grep -q 'grey.csv.bmp exists; kept' err.txt
run --no-clobber grey.csv
check "--no-clobber keeps it" test "$(cat grey.csv.bmp)" = old
run -y grey.csv
check "-y replaces it" test "$(hex grey.csv.bmp | cut -d' ' -f27-)" = "00 00 00 ff ff ff ff ff ff 00 00 00"
run -y -n grey.csv
check "-n normalizes" test "$(hex grey.csv.bmp | cut -d' ' -f27-)" = "00 00 00 7f 7f 7f ff ff ff 00 00 00"

# A replaced picture keeps who may read it; a new one gets the umask's mode.
printf 'old' > grey.csv.bmp
chmod 600 grey.csv.bmp
run -y grey.csv
check "a replaced 0600 picture stays 0600" test "$(mode grey.csv.bmp)" = 600
rm -f grey.csv.bmp
(umask 027; "$cli" grey.csv </dev/null 2>/dev/null)
check "a new picture gets 0666 less the umask" test "$(mode grey.csv.bmp)" = 640

# On a terminal the question is asked, and only y or yes replaces the
# picture; the whole answer line is read, however long, so nothing of it
# answers the next question.
if command -v script >/dev/null 2>&1; then
  printf 'old' > grey.csv.bmp
  printf 'n\n' | script -qec "'$cli' grey.csv" /dev/null >tty.txt 2>&1
  check "on a terminal the question is asked" grep -q 'grey.csv.bmp exists. Replace it? \[y/N\]' tty.txt
  check "n keeps the picture" test "$(cat grey.csv.bmp)" = old
  printf 'YES\n' | script -qec "'$cli' grey.csv" /dev/null >tty.txt 2>&1
  check "YES replaces it" test "$(wc -c < grey.csv.bmp)" -eq 38
  cp grey.csv grey2.csv
  printf 'old' > grey.csv.bmp
  printf 'old' > grey2.csv.bmp
  printf 'n%62syes\nno\n' '' | script -qec "'$cli' grey.csv grey2.csv" /dev/null >tty.txt 2>&1
  check "a long no keeps the first picture" test "$(cat grey.csv.bmp)" = old
  check "and its tail does not answer the second question" test "$(cat grey2.csv.bmp)" = old
  check "both questions were asked" test "$(grep -o 'Replace it?' tty.txt | wc -l)" -eq 2
fi

finish
