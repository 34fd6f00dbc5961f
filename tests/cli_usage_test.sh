#!/usr/bin/env bash
# End-to-end runs of plotmere-cli: help and version, usage errors (exit
# status 2, the option named, nothing converted), output that cannot be
# written, the end of the options.
# Usage: cli_usage_test.sh PATH/TO/plotmere-cli
# shellcheck source=tests/cli_test_helpers.sh
. "$(dirname "$(realpath "$0")")/cli_test_helpers.sh"

# Usage and usage errors.
run --help
check "--help exits 0" test "$status" -eq 0
check "--help prints usage on stdout" grep -q '^Usage: plotmere-cli' out.txt
run --version
check "--version exits 0" test "$status" -eq 0
check "--version prints the name and the version" \
  grep -qx 'plotmere-cli [0-9][0-9]*\.[0-9][0-9]*\.[0-9][0-9]*' out.txt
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

# Options end at --.
printf '0,0,1\n' > ./-n.csv
run -- -n.csv
check "-- ends the options" test -e ./-n.csv.bmp

# The options of the pictures: a value that is not known, transparent
# without PNG, an output folder that is not there or is no folder, an
# option without its value. Exit 2, the option named, nothing converted, no
# folder made.
printf '0,0,-20\n2,0,40\n1,1,100\n2,1,300\n0,2,7.5\n1,2,180\n' > gaps.csv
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

finish
