#!/usr/bin/env bash
# End-to-end runs of plotmere-cli: what must never happen to a user's
# files: links put where the new picture is written, several programs
# writing into one folder, signals mid-write.
# Usage: cli_safety_test.sh PATH/TO/plotmere-cli
# shellcheck source=tests/cli_test_helpers.sh
. "$(dirname "$(realpath "$0")")/cli_test_helpers.sh"

# Someone puts links under every name the new picture could be written
# under, pointing at a file of theirs. No link is followed: with one name
# left free the picture is written there, with none it cannot be written.
mkdir race && cd race || exit 1
printf 'precious' > victim
printf '0,0,7\n' > a
names=$(awk 'BEGIN { s = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (i = 1; i <= 36; i++) for (j = 1; j <= 36; j++)
    print "~pm" substr(s, i, 1) substr(s, j, 1) }')
for n in $names; do ln -s victim "$n"; done
run -y a
check "with every name taken the picture cannot be written" test "$status" -eq 1
check "and the message says why" grep -q 'cannot write the picture: File exists' err.txt
rm -f '~pmq7'
run -y a
check "with one name free the picture is written" test "$status" -eq 0
check "as a file of its own, not a link" test -f a.bmp -a ! -L a.bmp
check "the one free name was used and moved away" test ! -e '~pmq7'
check "the file the links point at is untouched" test "$(cat victim)" = precious
cd "$work" || exit 1

# Programs converting into one folder at once each get their own pictures,
# byte for byte; one picture written by several at once comes out whole.
mkdir together alone
for i in $(seq 1 300); do
  # Pictures of different sizes: 1 to 12 pixels wide.
  for x in $(seq 0 $((i % 12))); do
    printf '%d,0,%d\n' "$x" $(((i * 7 + x) % 256))
  done > "together/d$i.csv"
  cp "together/d$i.csv" "alone/d$i.csv"
done
(cd alone && "$cli" -y d*.csv </dev/null 2>/dev/null)
(cd together && ls d*.csv | xargs -n 25 -P 4 "$cli" -y 2>../err.txt)
check "every program converting into one folder succeeds" test $? -eq 0
check "and says nothing" test ! -s err.txt
same=0
for i in $(seq 1 300); do
  cmp -s "alone/d$i.csv.bmp" "together/d$i.csv.bmp" && same=$((same + 1))
done
check "all 300 pictures are byte-exact" test "$same" -eq 300
rm -f together/*.bmp
for round in 1 2 3 4; do
  (cd together && "$cli" -y d1*.csv </dev/null 2>>../err.txt) &
done
wait
check "four programs writing the same pictures all succeed" test ! -s err.txt
same=0
for f in alone/d1*.csv.bmp; do cmp -s "$f" "together/${f#alone/}" && same=$((same + 1)); done
check "and the pictures are whole" test "$same" -eq "$(ls alone/d1*.csv.bmp | wc -l)"
check "no temporary picture is left" test "$(cd together && temporaries)" -eq 0

# A signal mid-write: the half-written picture is removed, the old one stays,
# and the program ends as the signal demands. The program is stopped while
# its temporary picture exists (a 4096 x 4096 picture, 48 MiB to write),
# the signal sent, and the program let go on.
printf '0,0,1\n4095,4095,2\n' > big.csv
for sig in INT TERM HUP; do
  printf 'old' > big.csv.bmp
  caught="" status=""
  for attempt in $(seq 40); do
    # Background programs of a script ignore SIGINT unless told otherwise.
    env --default-signal=INT,TERM,HUP "$cli" -y big.csv </dev/null >/dev/null 2>err.txt &
    pid=$!
    temporary=""
    while kill -0 "$pid" 2>/dev/null; do
      temporary=$(find . -maxdepth 1 -name '~pm*' -print -quit)
      [ -n "$temporary" ] && break
    done
    if [ -n "$temporary" ] && kill -STOP "$pid" 2>/dev/null; then
      if [ -e "$temporary" ]; then
        kill -"$sig" "$pid"
        kill -CONT "$pid"
        wait "$pid"
        status=$?
        caught=1
        break
      fi
      kill -CONT "$pid"
    fi
    wait "$pid"
  done
  check "SIG$sig came while the picture was written" test -n "$caught"
  check "SIG$sig ends the program with 128 + its number" test "$status" = $((128 + $(kill -l "$sig")))
  check "SIG$sig leaves no temporary picture" test "$(temporaries)" -eq 0
  check "SIG$sig leaves the old picture" test "$(cat big.csv.bmp)" = old
done

finish
