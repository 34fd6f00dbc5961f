#!/usr/bin/env bash
# End-to-end runs of plotmere-cli: PNG pictures, colour maps, backgrounds
# and output folders, each read back by Pillow and pngcheck; the spellings
# of the options; the default BMP unchanged by them.
# Usage: cli_looks_test.sh PATH/TO/plotmere-cli
# shellcheck source=tests/cli_test_helpers.sh
. "$(dirname "$(realpath "$0")")/cli_test_helpers.sh"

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

  cd "$work" || exit 1
fi

finish
