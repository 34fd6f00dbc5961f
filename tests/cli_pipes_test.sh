#!/usr/bin/env bash
# plotmere-cli in pipelines: the data file "-" read from standard input and
# its picture written to standard output (never to a terminal), or into -o's
# folder as stdin.bmp; gzip-compressed data files, whole, in several
# members, damaged or cut short.
# Usage: cli_pipes_test.sh PATH/TO/plotmere-cli
# shellcheck source=tests/cli_test_helpers.sh
. "$(dirname "$(realpath "$0")")/cli_test_helpers.sh"

# Data of each kind, long enough that the data passes several blocks of a
# pipe and the pictures more than a pipe holds (64 KiB).
awk 'BEGIN { print "x,y,value"; for (i = 0; i < 40000; i++)
  printf "%d,%d,%d\n", i % 200, int(i / 200), (i * 7) % 256 }' > grey.csv
awk 'BEGIN { for (i = 0; i < 40000; i++)
  printf "%d,%d,%d,%d,%d\n", i % 200, int(i / 200), i % 256, (i * 3) % 256, 9 }' \
  > colour.csv
cp grey.csv mapped.csv
awk 'BEGIN { print "X Y Z"; for (i = 0; i < 40000; i++)
  printf "%.3f %.3f %d\n", 440000 + 60 * (i % 200), 3750000 + 60 * int(i / 200),
    i % 256 }' > grid.xyz

# name|options|data file: each picture from standard input, through a pipe
# and from a redirected file, and from the gzip-compressed file, is the
# plain file's byte for byte.
while IFS='|' read -r name options file; do
  # shellcheck disable=SC2086
  run -y $options "$file"
  check "$name: the plain file converts" test "$status" -eq 0
  picture=$(ls "$file".bmp "$file".png 2>/dev/null)
  sed "s|$file|standard input|" err.txt > notes.txt
  # shellcheck disable=SC2086
  cat "$file" | "$cli" $options - > piped.out 2> err.txt
  check "$name: through a pipe" test $? -eq 0
  check "$name: through a pipe, the same picture" cmp -s piped.out "$picture"
  check "$name: through a pipe, the notes of the file" cmp -s err.txt notes.txt
  # shellcheck disable=SC2086
  "$cli" $options - < "$file" > redirected.out 2> err.txt
  check "$name: from a redirected file, the same picture" cmp -s redirected.out "$picture"
  gzip -c "$file" > "$file.gz"
  # shellcheck disable=SC2086
  run -y $options "$file.gz"
  check "$name: gzip converts" test "$status" -eq 0
  check "$name: gzip, the same picture under the whole name" \
    cmp -s "$file.gz.${picture##*.}" "$picture"
  # shellcheck disable=SC2086
  "$cli" $options - < "$file.gz" 2> err.txt | cat > gzpiped.out
  check "$name: gzip through a pipe, the same picture" cmp -s gzpiped.out "$picture"
  # Members one after the other read as one stream, as gzip -d reads them.
  head -n 15000 "$file" | gzip -c > "members-$file.gz"
  tail -n +15001 "$file" | gzip -c >> "members-$file.gz"
  # shellcheck disable=SC2086
  "$cli" $options - < "members-$file.gz" 2> err.txt | cat > members.out
  check "$name: two gzip members, the same picture" cmp -s members.out "$picture"
done <<'END'
grey BMP||grey.csv
colour PNG|-f png|colour.csv
grey PNG through a colour map|-f png -c viridis|mapped.csv
grid text|--xyz|grid.xyz
END

# A damaged or cut stream fails the file with its cause, and leaves no
# picture (nor a temporary file) behind.
size=$(stat -c %s grey.csv.gz)
cp grey.csv.gz flipped.csv.gz
printf '\x55' | dd of=flipped.csv.gz bs=1 seek=$((size / 2)) conv=notrunc 2>/dev/null
head -c $((size / 2)) grey.csv.gz > cut.csv.gz
head -c $((size - 3)) grey.csv.gz > trailer-cut.csv.gz
for bad in flipped.csv.gz cut.csv.gz trailer-cut.csv.gz; do
  run -y "$bad"
  check "$bad fails" test "$status" -eq 1
  check "$bad: the cause" grep -qF "$bad: cannot read the file: the compressed data is damaged" err.txt
  check "$bad: no picture" test ! -e "$bad.bmp"
  check "$bad: no temporary file" test "$(temporaries)" -eq 0
  "$cli" - < "$bad" > bad.out 2> err.txt
  check "$bad from standard input fails" test $? -eq 1
  check "$bad from standard input: named so" \
    grep -qF "standard input: cannot read the file: the compressed data is damaged" err.txt
  check "$bad from standard input: no picture" test ! -s bad.out
done

# The line of the first dropped record, which a pipe cannot read again,
# is counted as the data goes by: the same as in the file, also where the
# record went over lines.
printf '1,1,1\n\n 2,\n\n3\n4,4\n5,5,5\n' > drops.csv
run -y drops.csv
sed 's|drops.csv|standard input|' err.txt > notes.txt
check "a dropped line: the file's note" grep -qF "drops.csv:3: " err.txt
cat drops.csv | "$cli" - > note.out 2> err.txt
check "a dropped line of a pipe: the file's note" cmp -s err.txt notes.txt

# Standard output a terminal: a usage error, before anything is read.
script -qec "'$cli' - < grey.csv" /dev/null > terminal.txt 2>&1
check "standard output a terminal: exit 2" test $? -eq 2
check "standard output a terminal: told" grep -qF "would go to the terminal" terminal.txt
check "standard output a terminal: no picture on it" test "$(wc -c < terminal.txt)" -lt 400

# With -o the picture goes into the folder as stdin.bmp (stdin.png), also
# from a terminal.
mkdir out
script -qec "'$cli' -o out - < grey.csv" /dev/null > terminal.txt 2>&1
check "-o out -: exit 0" test $? -eq 0
check "-o out -: out/stdin.bmp" cmp -s out/stdin.bmp grey.csv.bmp
cat colour.csv | "$cli" -f png -o out - 2> err.txt
check "-f png -o out -: out/stdin.png" cmp -s out/stdin.png colour.csv.png
# An existing stdin.bmp is not asked about on standard input, which holds
# the data.
cat colour.csv | "$cli" -o out - 2> err.txt
check "-o out -, stdin.bmp exists: exit 0" test $? -eq 0
check "-o out -, stdin.bmp exists: kept" cmp -s out/stdin.bmp grey.csv.bmp
check "-o out -, stdin.bmp exists: told why" grep -qF "standard input carries data" err.txt

# Standard input is read once, so it is named once.
run - grey.csv -
check "- twice: a usage error" test "$status" -eq 2
check "- twice: told" grep -qF "standard input ('-') can be read only once" err.txt

# Nor read again for a batch range, which reads every file twice; a fixed
# range or each file's own range reads it once, like the file.
cat grey.csv | "$cli" --range batch grey.csv - > batch.out 2> err.txt
check "- with --range batch: a usage error" test $? -eq 2
check "- with --range batch: told" \
  grep -qF "standard input ('-') and --range batch exclude each other" err.txt
check "- with --range batch: no picture" test ! -s batch.out
for range in data 10:200; do
  run -y --range "$range" grey.csv
  mv grey.csv.bmp ranged.bmp
  "$cli" --range "$range" - < grey.csv > ranged.out 2> err.txt
  check "- with --range $range: the file's picture" cmp -s ranged.out ranged.bmp
done

# A world file needs the folder of -o: standard output has no side.
run --world-file - < grey.csv
check "--world-file -: a usage error" test "$status" -eq 2
check "--world-file -: told" grep -qF "needs -o" err.txt
mkdir placed
"$cli" --xyz --world-file -f png -o placed - < grid.xyz 2> err.txt
check "--world-file -o placed -: the picture" test -s placed/stdin.png
check "--world-file -o placed -: the world file" test -s placed/stdin.pgw

# -v names standard input as the other notes do.
"$cli" -v - < grey.csv > verbose.out 2> err.txt
check "-v -: standard input named" grep -qF "standard input: 200 x 200 pixels" err.txt

# A reader that goes away early: the write fails like any other (exit 1).
"$cli" - < grey.csv 2> err.txt | head -c 10 > /dev/null
check "a closed pipe: exit 1" test "${PIPESTATUS[0]}" -eq 1
check "a closed pipe: told" grep -qF "standard output: cannot write the picture: Broken pipe" err.txt

# A named pipe still cannot be read twice in the strict format.
mkfifo fifo.csv
(cat grey.csv > fifo.csv &)
run -y fifo.csv
check "a named pipe: refused" grep -qF "cannot read the file twice" err.txt
check "a named pipe: no picture" test ! -e fifo.csv.bmp

finish
