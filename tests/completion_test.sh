#!/usr/bin/env bash
# The bash completion of plotmere-cli: what it offers after each option and
# elsewhere, that it offers exactly the options of --help (so that a new
# option fails here until the completion knows it), and that every value it
# offers is one the program takes.
# Usage: completion_test.sh PATH/TO/plotmere-cli PATH/TO/plotmere-cli.bash
completion=$(realpath "$2")
# shellcheck source=tests/cli_test_helpers.sh
. "$(dirname "$(realpath "$0")")/cli_test_helpers.sh"
# shellcheck source=cli/plotmere-cli.bash
. "$completion"

# What completing LINE offers, sorted, on one line. The words of LINE are
# parted by blanks, as bash parts them ("--format=p" is "--format = p");
# a blank at its end starts a new, empty word.
offers() {
  local line=$1
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  "$function" plotmere-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//'
}

registered=$(complete -p plotmere-cli 2>/dev/null)
function=$(sed -n 's/.* -F \([^ ]*\) .*/\1/p' <<<"$registered")
is_function() { [ -n "$1" ] && declare -F "$1" >/dev/null; }
check "sourcing it registers a completion function for plotmere-cli ($registered)" \
  is_function "$function"

mkdir folder
touch a.csv b.xyz -- --odd.csv
maps="cividis grey inferno magma plasma turbo viridis"
colours="black blue cyan green grey magenta red transparent white yellow"
while IFS='|' read -r line expected; do
  [ -n "$line" ] || continue
  got=$(offers "$line")
  check "'$line' offers '$expected' (got '$got')" test "$got" = "$expected"
done <<EOF
plotmere-cli --format |bmp png
plotmere-cli -f |bmp png
plotmere-cli -f p|png
plotmere-cli --format = |bmp png
plotmere-cli --format = b|bmp
plotmere-cli -c |$maps
plotmere-cli --colormap |$maps
plotmere-cli -n --colormap = in|inferno
plotmere-cli --background |$colours
plotmere-cli --background ma|magenta
plotmere-cli --no|--no-clobber --normalize
plotmere-cli -n --x|--xyz
plotmere-cli -o |folder
plotmere-cli --range |batch data
plotmere-cli --range = d|data
plotmere-cli -n --ra|--range
plotmere-cli --scale |
plotmere-cli --xyz --columns |
plotmere-cli --scale 2 --w|--world-file
plotmere-cli --output-dir f|folder
plotmere-cli |--odd.csv a.csv b.xyz folder
plotmere-cli -f png a|a.csv
plotmere-cli -y b|b.xyz
plotmere-cli -- --|--odd.csv
plotmere-cli -- -f |--odd.csv a.csv b.xyz folder
EOF

# The options offered for "-" are those of --help, no more, no fewer.
offers "plotmere-cli -" | tr ' ' '\n' | sort >offered.txt
help_options | sort -u >helped.txt
check "the options offered are those of --help: $(diff offered.txt helped.txt | tr '\n' ' ')" \
  cmp -s offered.txt helped.txt

# Every value offered is one the program takes, and the program refuses
# what it does not know (so that taking means something).
printf '0,0,1\n1,1,200\n' > data.csv
values() { offers "plotmere-cli $1 " | tr ' ' '\n'; }
for format in $(values --format); do
  run -y -f "$format" data.csv
  check "-f $format is taken" test "$status" -eq 0
done
for map in $(values -c); do
  run -y -f png -c "$map" data.csv
  check "-c $map is taken" test "$status" -eq 0
done
for colour in $(values --background); do
  run -y -f png --background "$colour" data.csv
  check "--background $colour is taken" test "$status" -eq 0
done
for range in $(values --range); do
  run -y --range "$range" data.csv
  check "--range $range is taken" test "$status" -eq 0
done
for wrong in "-f gif" "-c jet" "--background pink" "--range all"; do
  # shellcheck disable=SC2086  # the option and its value
  run -y -f png $wrong data.csv
  check "$wrong is refused" test "$status" -eq 2
done
finish
