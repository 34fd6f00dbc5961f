# shellcheck shell=bash disable=SC2034  # its variables are for the scripts that source it
# What the end-to-end tests of plotmere-cli share, sourced by each
# tests/cli_*_test.sh with the program's path as its argument: a fresh
# working folder (the current one, removed at the end), the checks and their
# count, a run of the program without a terminal, and readers of pictures.
# A test script ends with `finish`.
set -u
if [ $# -lt 1 ]; then
  echo "usage: $0 PATH/TO/plotmere-cli" >&2
  exit 2
fi
cli=$(realpath "$1")
tests=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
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

# The count of checks; fails the test when one failed.
finish() {
  echo "$passes passed, $failures failed"
  test "$failures" -eq 0
}

# The options that a text in the form of --help lists (on standard input),
# one a line: on each line that starts with blanks and a hyphen, the
# options before the description ("-f, --format FORMAT  bmp ..." gives -f
# and --format; "--" stands for itself).
options_in() {
  awk '
    /^ +-/ {
      for (i = 1; i <= NF; i++) {
        t = $i
        sub(/,$/, "", t)
        sub(/=.*/, "", t)
        if (t ~ /^(--|--?[A-Za-z][-A-Za-z]*)$/) print t
        else if (t !~ /^[A-Z]+$/) break
      }
    }'
}
# The options that `plotmere-cli --help` lists.
help_options() { "$cli" --help | options_in; }
