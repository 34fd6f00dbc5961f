#!/usr/bin/env bash
# The manual page against the program: every option that --help lists is
# an item of its OPTIONS (so that a new option fails here until it is
# documented), every option it documents is one the program has, its
# version is the program's, and groff and man render it without a warning.
# Usage: man_page_test.sh PATH/TO/plotmere-cli PATH/TO/plotmere-cli.1
page=$(realpath "$2")
# shellcheck source=tests/cli_test_helpers.sh
. "$(dirname "$(realpath "$0")")/cli_test_helpers.sh"

if ! command -v groff >/dev/null; then
  echo "SKIP: no groff to render the manual page (apt-get install groff-base)"
  exit 77
fi

# The page as text, one paragraph a line.
LC_ALL=C groff -man -Tascii -P-cbou -rLL=1000n "$page" >page.txt 2>/dev/null
# The options in the heads of OPTIONS' items ("-f, --format format").
sed -n '/^OPTIONS$/,/^[A-Z]/p' page.txt | grep -E '^       -' |
  options_in | sort -u >documented.txt
help_options | sort -u >helped.txt

check "--help lists --help and --version (the parser works)" \
  grep -qx -e --help helped.txt
check "the page documents --help and --version" \
  grep -qx -e --version documented.txt
while read -r option; do
  check "--help's $option is an item of OPTIONS" grep -qx -e "$option" documented.txt
done <helped.txt
while read -r option; do
  check "the page's $option is an option of --help" grep -qx -e "$option" helped.txt
done <documented.txt

for section in NAME SYNOPSIS DESCRIPTION OPTIONS 'EXIT STATUS' ENVIRONMENT \
               FILES EXAMPLES; do
  check "the page has the section $section" grep -qx "$section" page.txt
done

version=$("$cli" --version | sed -n 's/^plotmere-cli //p')
check "the program tells a version" test -n "$version"
check "the page's version is the program's ($version)" \
  grep -qE "^Plotmere $version( |$)" page.txt

LC_ALL=C groff -man -ww -z "$page" 2>groff.txt
check "groff -ww: no warnings" test ! -s groff.txt
cat groff.txt
if command -v man >/dev/null; then
  LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" \
    >/dev/null 2>man.txt
  check "man --warnings: no warnings" test ! -s man.txt
  cat man.txt
fi
finish
