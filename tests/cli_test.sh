#!/usr/bin/env bash
# End-to-end runs of plotmere-cli: exit codes, messages on standard error in
# English and Japanese, the pictures' bytes, and what must never happen to a
# user's files: several programs writing into one folder, links put where the
# new picture is written, signals mid-write, long answers at the question.
# Usage: cli_test.sh PATH/TO/plotmere-cli
set -u
cli=$(realpath "$1")
tests=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
passes=0
sanitized=""  # a sanitizer's shadow memory does not mix with ulimit -v
if ldd "$cli" 2>/dev/null | grep -q -E 'libasan|libtsan'; then sanitized=1; fi

check() {  # check WHAT COMMAND...: the command must succeed
  local what=$1; shift
  if "$@"; then passes=$((passes + 1)); else echo "FAIL: $what"; failures=$((failures + 1)); fi
}

run() {  # run ARGS...: runs the cli with no terminal, sets $status, $out, $err
  "$cli" "$@" </dev/null >out.txt 2>err.txt
  status=$?
  out=$(cat out.txt)
  err=$(cat err.txt)
}

hex() { od -An -tx1 -v "$1" | tr -s ' \n' ' ' | sed 's/^ //;s/ $//'; }
# pixels PICTURE: its pixels, bottom row first, rows parted by " / "; a grey
# pixel as its level, any other as rrggbb.
pixels() {
  od -An -tu1 -v "$1" | tr -s ' \n' '\n' | sed '/^$/d' | awk '
    { b[NR - 1] = $1 }
    END {
      w = b[18] + 256 * b[19]; h = b[20] + 256 * b[21]
      stride = int((3 * w + 3) / 4) * 4; out = ""
      for (r = 0; r < h; r++) {
        if (r > 0) out = out " /"
        for (c = 0; c < w; c++) {
          i = 26 + r * stride + 3 * c
          if (b[i] == b[i + 1] && b[i + 1] == b[i + 2]) out = out " " b[i]
          else out = out sprintf(" %02x%02x%02x", b[i + 2], b[i + 1], b[i])
        }
      }
      print substr(out, 2)
    }'
}
mode() { stat -c %a "$1"; }
temporaries() { find . -maxdepth 1 -name '~pm*' | wc -l; }

# The messages speak English unless the locale says otherwise.
export LC_ALL=C LANG=C
unset LANGUAGE

# Usage and usage errors.
run --help
check "--help exits 0" test "$status" -eq 0
check "--help prints usage on stdout" grep -q '^Usage: plotmere-cli' out.txt
run --version
check "--version exits 0" test "$status" -eq 0
run
check "no file is a usage error" test "$status" -eq 2
run --bogus a.csv
check "an unknown option is a usage error" test "$status" -eq 2
check "the unknown option is named" grep -q "unknown option '--bogus'" err.txt
run -y --no-clobber a.csv
check "-y with --no-clobber is a usage error" test "$status" -eq 2

# Help into a full or closed standard output is no success.
"$cli" --help >/dev/full 2>err.txt
check "--help into a full disk exits 1" test $? -eq 1
check "and says so" grep -q 'cannot write to standard output: No space left on device' err.txt
"$cli" --version >&- 2>err.txt
check "--version into a closed output exits 1" test $? -eq 1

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

# Options end at --.
printf '0,0,1\n' > ./-n.csv
run -- -n.csv
check "-- ends the options" test -e ./-n.csv.bmp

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

# Memory that cannot be had stops the batch with its message; long runs of
# line ends or digits are read in memory of a fixed size. The address space
# limit does not mix with a sanitizer's shadow memory.
if [ -z "$sanitized" ]; then
  printf '4095,4095,1\n' > huge.csv
  printf '0,0,1\n' > small.csv
  rm -f small.csv.bmp
  (ulimit -v 300000; "$cli" small.csv) </dev/null >out.txt 2>err.txt
  check "no room for the sample arrays exits 1" test $? -eq 1
  check "and says so" grep -q '^plotmere-cli: not enough memory for the sample arrays$' err.txt
  check "nothing was written" test ! -e small.csv.bmp
  # Room for the sample arrays (512 MiB) but not for a 4096 x 4096 picture.
  (ulimit -v 555000; "$cli" small.csv huge.csv later2.csv) </dev/null >out.txt 2>err.txt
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
fi

# PNG pictures, colour maps, backgrounds and output folders. Every PNG is
# read back by Pillow (tests/compare_pictures.py), which must find the mode
# asked for and, pixel for pixel, the colours of the BMP of the same data
# and options; the pixels no record reached are worked out from the data
# file there. pngcheck checks each file's structure.
python=""
for p in python3 /usr/bin/python3; do
  if "$p" -c 'import PIL' 2>/dev/null; then python=$p; break; fi
done
compare="$tests/compare_pictures.py"
if [ -z "$python" ] || ! command -v pngcheck >/dev/null 2>&1; then
  echo "FAIL: Pillow (python3-pil) and pngcheck are needed to read the PNG pictures"
  failures=$((failures + 1))
else
  mkdir looks && cd looks || exit 1
  # Gaps at (1, 0), (0, 1) and (2, 2); a negative value, so values shift.
  printf '0,0,-20\n2,0,40\n1,1,100\n2,1,300\n0,2,7.5\n1,2,180\n' > gaps.csv
  printf '0,0,255,0,0\n2,0,0,0,255\n1,1,0,255,0\n2,2,300,-4,128\n' > colours.csv
  # pixel_check WHAT DATA MODE BACKGROUND OPTIONS...: converts DATA to PNG
  # and to BMP with OPTIONS (for BMP without a transparent background) and
  # checks the PNG against the BMP and the background.
  pixel_check() {
    local what=$1 data=$2 mode=$3 background=$4; shift 4
    local bmp_options=() o
    for o in "$@"; do [ "$o" = transparent ] && o=black; bmp_options+=("$o"); done
    rm -f "$data.png" "$data.bmp"
    run -f png "$@" "$data"
    check "$what: converts" test "$status" -eq 0
    run "${bmp_options[@]}" "$data"
    check "$what: its BMP converts" test "$status" -eq 0
    check "$what: pngcheck finds no fault" pngcheck -q "$data.png"
    check "$what: Pillow reads it as $mode, as the BMP, background $background" \
      "$python" "$compare" "$data.png" "$data.bmp" "$mode" --data "$data" \
      --background "$background"
  }
  # Formats, maps and backgrounds: which mode each look needs.
  pixel_check "grey" gaps.csv L 0,0,0
  pixel_check "grey, normalized" gaps.csv L 0,0,0 -n
  pixel_check "grey on white" gaps.csv L 255,255,255 --background white
  pixel_check "grey on a grey" gaps.csv L 16,16,16 --background '#101010'
  pixel_check "grey on red: RGB" gaps.csv RGB 255,0,0 --background red
  pixel_check "grey, transparent" gaps.csv LA transparent --background transparent
  for map in viridis magma inferno plasma cividis turbo; do
    pixel_check "$map" gaps.csv RGB 0,0,0 -c "$map"
  done
  pixel_check "viridis, normalized, on #1e90ff" gaps.csv RGB 30,144,255 \
    -n -c viridis --background '#1e90ff'
  pixel_check "magma, transparent" gaps.csv RGBA transparent -c magma --background transparent
  pixel_check "three channels" colours.csv RGB 0,0,0
  pixel_check "three channels on cyan" colours.csv RGB 0,255,255 --background cyan
  pixel_check "three channels, transparent" colours.csv RGBA transparent \
    --background transparent

  # Option spellings, each against the picture of its plainest form.
  run -y -f png gaps.csv && cp gaps.csv.png plain.png
  run -y -f png -c viridis --background white gaps.csv && cp gaps.csv.png styled.png
  while IFS='|' read -r args expected why; do
    rm -f gaps.csv.png
    # shellcheck disable=SC2086
    run -y $args gaps.csv
    check "$why: exits 0" test "$status" -eq 0
    check "$why: the same picture" cmp -s gaps.csv.png "$expected"
  done <<'CASES'
--format png|plain.png|--format png
--format=png|plain.png|--format=png
-fpng|plain.png|-fpng
-f PNG|plain.png|-f PNG, any case
-f png -c grey --background black|plain.png|the defaults spelled out
-f png --colormap viridis --background=white|styled.png|--colormap and --background=
-f png -cviridis --background White|styled.png|-cviridis, a name in any case
-f png -c Viridis --background #FFFFFF|styled.png|#FFFFFF
-f png -c gray|plain.png|gray for grey
CASES
  # The default picture is today's BMP, whatever is spelled out.
  rm -f gaps.csv.bmp
  run -y gaps.csv && cp gaps.csv.bmp plain.bmp
  run -y -f bmp -c grey --background black gaps.csv
  check "-f bmp -c grey --background black is the default BMP" cmp -s gaps.csv.bmp plain.bmp
  check "and the default BMP's pixels are known" test "$(hex plain.bmp | cut -d' ' -f27-)" = \
    "00 00 00 00 00 00 3c 3c 3c 00 00 00 00 00 00 78 78 78 ff ff ff 00 00 00 1b 1b 1b c8 c8 c8 00 00 00 00 00 00"
  # A colour map colours the levels as published: level 0 and 255 of
  # viridis are (68, 1, 84) and (253, 231, 37).
  printf '0,0,0\n1,0,255\n' > ends.csv
  run -y -c viridis ends.csv
  check "viridis's ends in the BMP" test "$(hex ends.csv.bmp | cut -d' ' -f27-32)" = "54 01 44 25 e7 fd"
  # Three channels keep their colours under a map, with a note.
  run -y colours.csv && cp colours.csv.bmp colours.plain.bmp
  run -y -c turbo colours.csv
  check "three channels ignore -c" cmp -s colours.csv.bmp colours.plain.bmp
  check "and a note says so" grep -q '^plotmere-cli: colours.csv: three channels keep their own colours; the colour map is for single values$' err.txt
  run -y -c turbo gaps.csv
  check "single values get no such note" test ! -s err.txt

  # Output folders: the picture goes there under the data file's name, and
  # nothing beside the data.
  mkdir -p out sub/one sub/two
  cp gaps.csv sub/one/same.csv
  cp colours.csv sub/two/same.csv
  while IFS='|' read -r args picture why; do
    rm -f out/* gaps.csv.bmp gaps.csv.png
    # shellcheck disable=SC2086
    run -y $args gaps.csv
    check "$why: exits 0" test "$status" -eq 0
    check "$why: the picture is $picture" test -s "$picture"
    check "$why: nothing beside the data" test ! -e gaps.csv.bmp -a ! -e gaps.csv.png
  done <<CASES
-o out|out/gaps.csv.bmp|-o out
-o out/|out/gaps.csv.bmp|-o out/
-oout -f png|out/gaps.csv.png|-oout
--output-dir out -f png|out/gaps.csv.png|--output-dir out
--output-dir=out|out/gaps.csv.bmp|--output-dir=out
-o $PWD/out|out/gaps.csv.bmp|an absolute folder
-o ./sub/../out|out/gaps.csv.bmp|a folder through ..
CASES
  # Two data files of one name into one folder: the second meets the first
  # picture as an existing one.
  rm -f out/*
  run -f png -o out sub/one/same.csv sub/two/same.csv
  check "two files of one name: exits 0" test "$status" -eq 0
  check "the second is kept without a terminal" grep -q '^plotmere-cli: out/same.csv.png exists; kept' err.txt
  check "the first file's picture stays" "$python" "$compare" out/same.csv.png plain.png L
  run -y -f png colours.csv && cp colours.csv.png colours.plain.png
  run -y -f png -o out sub/one/same.csv sub/two/same.csv
  check "with -y the second replaces it" "$python" "$compare" out/same.csv.png colours.plain.png RGB
  run --no-clobber -f png -o out sub/one/same.csv
  check "--no-clobber keeps it" grep -q 'out/same.csv.png exists; kept (--no-clobber)' err.txt

  # Usage errors: exit 2, the option named, nothing converted, no folder
  # made.
  touch afile
  rm -f gaps.csv.bmp gaps.csv.png
  while IFS='|' read -r args message; do
    # shellcheck disable=SC2086
    run $args gaps.csv
    check "'$args' is a usage error" test "$status" -eq 2
    check "'$args' says: $message" grep -qF -- "$message" err.txt
    check "'$args' converts nothing" test ! -e gaps.csv.bmp -a ! -e gaps.csv.png
  done <<'CASES'
-f gif|unknown picture format 'gif' for -f (bmp or png)
--format=jpeg|unknown picture format 'jpeg' for --format (bmp or png)
--format=|unknown picture format '' for --format
-c jet|unknown colour map 'jet' for -c (grey, viridis, magma, inferno, plasma, cividis or turbo)
--colormap=viridis_r|unknown colour map 'viridis_r' for --colormap
--background orange|unknown colour 'orange' for --background (#rrggbb, black, white
--background #fff|unknown colour '#fff' for --background
--background=#12345g|unknown colour '#12345g' for --background
--background transparent|--background transparent needs --format png
--background=transparent -f bmp|--background transparent needs --format png
-f png -o missing|-o: cannot use 'missing' as the output folder: No such file or directory
--output-dir=missing/|--output-dir: cannot use 'missing/' as the output folder
-o afile|-o: 'afile' is not a folder
-o afile/|-o: 'afile/' is not a folder
CASES
  check "no output folder was made" test ! -e missing
  for option in -f --format -c --colormap --background -o --output-dir; do
    run gaps.csv "$option"
    check "$option without a value is a usage error" test "$status" -eq 2
    check "$option without a value is named" grep -qF "option '$option' needs a value" err.txt
  done
  cd "$work" || exit 1
fi

# The user's language: Japanese under a Japanese locale, English otherwise;
# numbers read the same in every locale. The locales are made here when the
# system lacks them.
locales="$work/locales"
mkdir -p "$locales"
for l in ja_JP de_DE; do
  localedef -i "$l" -f UTF-8 "$locales/$l.UTF-8" >/dev/null 2>&1
done
if [ -d "$locales/ja_JP.UTF-8" ] && [ -d "$locales/de_DE.UTF-8" ]; then
  in_locale() { local l=$1; shift; LOCPATH=$locales LC_ALL=$l LANG=$l "$@"; }
  in_locale ja_JP.UTF-8 "$cli" missing.csv </dev/null >out.txt 2>err.txt
  check "Japanese: the failure" grep -q '^plotmere-cli: missing.csv: ファイルが開けません (.*)。処理を中断します。$' err.txt
  in_locale ja_JP.UTF-8 "$cli" header.csv </dev/null >out.txt 2>err.txt
  check "Japanese: the note" grep -q '^plotmere-cli: header.csv:1: 有効なレコードのない 2 行を読み飛ばしました (最初の行はここ: x か y が整数でない)$' err.txt
  check "Japanese: the kept picture" grep -q 'header.csv.bmpが存在します。' err.txt
  in_locale ja_JP.UTF-8 "$cli" -y blanks.txt </dev/null >out.txt 2>err.txt
  check "Japanese: why a line of grid text was dropped" grep -q '^plotmere-cli: blanks.txt:1: 有効なレコードのない 2 行を読み飛ばしました (最初の行はここ: 数の後にカンマがない)$' err.txt
  check "Japanese: no records, try --xyz" grep -q '^plotmere-cli: blanks.txt: レコードを 1 件も読めませんでした。行は格子データのテキストのようです (--xyz を試してください)$' err.txt
  in_locale ja_JP.UTF-8 "$cli" -y empty.csv </dev/null >out.txt 2>err.txt
  check "Japanese: no records" grep -q '^plotmere-cli: empty.csv: レコードを 1 件も読めませんでした$' err.txt
  in_locale ja_JP.UTF-8 "$cli" -y --xyz off.xyz </dev/null >out.txt 2>err.txt
  check "Japanese: a record off the grid" grep -q '^plotmere-cli: off.xyz:4: 格子から外れたレコードがあります (座標が格子線から刻みの 1/10 を超えて離れています)。処理を中断します。$' err.txt
  in_locale ja_JP.UTF-8 "$cli" --help </dev/null >out.txt 2>err.txt
  check "Japanese: --xyz in the help" grep -q '^      --xyz              格子データの書き出しの形のテキストを読む' out.txt
  # Grid text reads the same in a decimal comma locale.
  in_locale de_DE.UTF-8 "$cli" -y --xyz utm.xyz semicolons.xyz </dev/null >out.txt 2>err.txt
  check "de_DE: --xyz, the same grey levels" test "$(pixels utm.xyz.bmp) | $(pixels semicolons.xyz.bmp)" = "5 6 7 8 / 1 2 3 4 | 100 50 / 25 0"
  in_locale ja_JP.UTF-8 "$cli" --help </dev/null >out.txt 2>err.txt
  check "Japanese: the help" grep -q '^使い方: plotmere-cli' out.txt
  in_locale ja_JP.UTF-8 "$cli" --bogus </dev/null >out.txt 2>err.txt
  check "Japanese: a usage error" grep -q "不明なオプション '--bogus'" err.txt
  in_locale de_DE.UTF-8 "$cli" missing.csv </dev/null >out.txt 2>err.txt
  check "German has no catalogue: English" grep -q 'cannot open the file' err.txt
  # A decimal comma locale changes no byte: every notation, extreme
  # exponents (which the reader hands to the library) included.
  printf '0,0,12.5\n1,0,1.5e400\n2,0,2.5e-400\n3,0,.75E+2\n4,0,1.25e1\n' > numbers.csv
  printf '0,0,1.5,2.5e1,2.55E2\n1,0,1e999,-1e999,.5\n' > colours.csv
  "$cli" -y numbers.csv colours.csv </dev/null 2>/dev/null
  cp numbers.csv.bmp numbers.c.bmp
  cp colours.csv.bmp colours.c.bmp
  in_locale de_DE.UTF-8 "$cli" -y numbers.csv colours.csv </dev/null 2>/dev/null
  check "de_DE: the same grey picture" cmp -s numbers.csv.bmp numbers.c.bmp
  check "de_DE: the same colour picture" cmp -s colours.csv.bmp colours.c.bmp
  check "and the values are right" test "$(hex numbers.csv.bmp | cut -d' ' -f27-)" = \
    "0c 0c 0c ff ff ff 00 00 00 4b 4b 4b 0c 0c 0c 00"
else
  echo "FAIL: cannot make the ja_JP and de_DE locales (is 'locales' installed?)"
  failures=$((failures + 1))
fi

echo "$passes passed, $failures failed"
test "$failures" -eq 0
