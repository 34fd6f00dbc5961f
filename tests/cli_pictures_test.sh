#!/usr/bin/env bash
# The pictures plotmere-cli writes for each look (format, colour map,
# background, output folder), byte for byte against the ones in
# tests/testdata/pictures, which the Linux build wrote; and its usage
# errors. The same test runs the Windows build under Wine, so both must
# write the same bytes. Pillow and pngcheck read these pictures in
# cli_test.sh; here only their bytes count.
#
# Usage: cli_pictures_test.sh [--update] PLOTMERE-CLI [EMULATOR]
#   --update  writes the pictures into tests/testdata/pictures instead
#   EMULATOR  runs the program (cmake/wine-run.sh for the Windows build)
set -u
update=""
if [ "${1:-}" = --update ]; then update=1; shift; fi
cli=$(realpath "$1")
emulator=${2:-}
testdata="$(dirname "$(realpath "$0")")/testdata/pictures"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$testdata"/*.csv .
failures=0
passes=0
export LC_ALL=C LANG=C
unset LANGUAGE

check() {  # check WHAT COMMAND...: the command must succeed
  local what=$1; shift
  if "$@"; then passes=$((passes + 1)); else echo "FAIL: $what"; failures=$((failures + 1)); fi
}

run() {  # run ARGS...: runs the program with no terminal, sets $status
  # Wine's console adds CR before LF: the messages are compared without.
  $emulator "$cli" "$@" </dev/null >out.txt 2>err.raw
  status=$?
  tr -d '\r' <err.raw >err.txt
}

# Each look into a folder of its own (a relative one: Wine takes it as it
# is), the picture named as the data file with .bmp or .png.
while IFS='|' read -r name options data; do
  [ -z "$name" ] && continue
  rm -rf "out-$name"
  mkdir "out-$name"
  # shellcheck disable=SC2086
  run -y -o "out-$name" $options "$data"
  check "$name: exits 0" test "$status" -eq 0
  picture=$(ls "out-$name")
  check "$name: one picture, $data.${name##*_}" test "$picture" = "$data.${name##*_}"
  if [ -n "$update" ]; then
    cp "out-$name/$picture" "$testdata/$name.${name##*_}"
  else
    check "$name: the expected bytes" cmp "out-$name/$picture" "$testdata/$name.${name##*_}"
  fi
done <<'CASES'
field_bmp||field.csv
field_png|-f png|field.csv
field-normalized_png|-f png -n|field.csv
field-white_png|-f png --background white|field.csv
field-transparent_png|-f png --background transparent|field.csv
field-viridis_png|-f png -c viridis -n|field.csv
field-magma-transparent_png|-f png -c magma --background transparent|field.csv
field-turbo-red_png|-f png -c turbo -n --background red|field.csv
field-cividis_bmp|-c cividis --background #203040|field.csv
colours_png|-f png|colours.csv
colours-yellow_png|-f png --background yellow -c plasma|colours.csv
colours-transparent_png|-f png --background transparent|colours.csv
CASES

# Output folders as each system writes them.
mkdir -p folder
for form in folder folder/ ./folder; do
  rm -f folder/*
  run -y -f png -o "$form" field.csv
  check "-o $form: exits 0" test "$status" -eq 0
  check "-o $form: the picture is in the folder" cmp -s folder/field.csv.png "$testdata/field_png.png"
done
if [ -n "$emulator" ]; then
  rm -f folder/*
  run -y -f png -o 'folder\' field.csv
  check "-o folder\\ under Windows: exits 0" test "$status" -eq 0
  check "-o folder\\ under Windows: the picture is in the folder" cmp -s folder/field.csv.png "$testdata/field_png.png"
fi

# Usage errors: exit 2 and the option named, nothing written.
touch afile
while IFS='|' read -r args message; do
  # shellcheck disable=SC2086
  run $args field.csv
  check "'$args' is a usage error" test "$status" -eq 2
  check "'$args' says: $message" grep -qF -- "$message" err.txt
done <<'CASES'
-f gif|unknown picture format 'gif' for -f (bmp or png)
-c jet|unknown colour map 'jet' for -c
--background #12345|unknown colour '#12345' for --background
--background transparent|--background transparent needs --format png
-o missing|-o: cannot use 'missing' as the output folder
-o afile|-o: 'afile' is not a folder
CASES
check "no picture was written by a usage error" test ! -e field.csv.bmp -a ! -e field.csv.png
check "no folder was made" test ! -e missing

echo "$passes passed, $failures failed"
test "$failures" -eq 0
