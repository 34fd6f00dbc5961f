#!/usr/bin/env bash
# plotmere-cli's messages in the locale's own character set: under a legacy
# Japanese locale (ja_JP.eucJP) a whole line is EUC-JP, the catalogue's
# words and the system's (strerror) alike; under ja_JP.UTF-8 it is UTF-8.
# The locales are made here when the system lacks them.
# Usage: cli_charset_test.sh PATH/TO/plotmere-cli
# shellcheck source=tests/cli_test_helpers.sh
. "$(dirname "$(realpath "$0")")/cli_test_helpers.sh"


locales="$work/locales"
mkdir -p "$locales"
localedef -i ja_JP -f EUC-JP "$locales/ja_JP.eucJP" >/dev/null 2>&1
localedef -i ja_JP -f UTF-8 "$locales/ja_JP.UTF-8" >/dev/null 2>&1
if [ ! -d "$locales/ja_JP.eucJP" ] || [ ! -d "$locales/ja_JP.UTF-8" ]; then
  echo "FAIL: cannot make the ja_JP.eucJP and ja_JP.UTF-8 locales (is 'locales' installed?)"
  exit 1
fi
in_locale() { local l=$1; shift; LOCPATH=$locales LC_ALL=$l LANG=$l "$@"; }
unset LANGUAGE

# The system's words for "no such file" in Japanese, where the C library
# has its Japanese catalogue; else they stay English in every locale.
no_such_file='No such file or directory'
said=$(in_locale ja_JP.UTF-8 cat "$work/no-such-file" 2>&1)
if [ "${said##*: }" = 'そのようなファイルやディレクトリはありません' ]; then
  no_such_file='そのようなファイルやディレクトリはありません'
else
  echo "note: the C library speaks no Japanese here; only the catalogue's words are checked"
fi

# in_charset LOCALE CHARSET ARGS...: runs the cli in LOCALE and turns its
# standard error and output from CHARSET into UTF-8 (err.txt, out.txt);
# $converted is empty when either was not valid in CHARSET.
in_charset() {
  local locale=$1 charset=$2; shift 2
  in_locale "$locale" "$cli" "$@" </dev/null >raw-out.txt 2>raw-err.txt
  converted=1
  iconv -f "$charset" -t UTF-8 raw-err.txt >err.txt 2>/dev/null || converted=""
  iconv -f "$charset" -t UTF-8 raw-out.txt >out.txt 2>/dev/null || converted=""
}

for pair in ja_JP.eucJP:EUC-JP ja_JP.UTF-8:UTF-8; do
  locale=${pair%%:*}
  charset=${pair#*:}
  # A failure with the system's words: the catalogue's sentence around them.
  in_charset "$locale" "$charset" missing.csv
  check "$locale: the failure is all $charset" test -n "$converted"
  check "$locale: the catalogue's and the system's words" \
    grep -qx "plotmere-cli: missing.csv: ファイルが開けません ($no_such_file)。処理を中断します。" err.txt
  # The same from the command line's check of the output folder.
  in_charset "$locale" "$charset" -o nowhere data.csv
  check "$locale: the usage error is all $charset" test -n "$converted"
  check "$locale: the usage error's words" \
    grep -qx "plotmere-cli: -o: 'nowhere' を出力フォルダにできません: $no_such_file" err.txt
  # The help, on standard output.
  in_charset "$locale" "$charset" --help
  check "$locale: the help is all $charset" test -n "$converted"
  check "$locale: the help's words" grep -q '^使い方: plotmere-cli' out.txt
done

# Under ja_JP.eucJP no byte of UTF-8's Japanese stands in a line.
in_locale ja_JP.eucJP "$cli" missing.csv </dev/null 2>raw-err.txt
check "ja_JP.eucJP: not UTF-8" test "$(iconv -f UTF-8 -t UTF-8 raw-err.txt >/dev/null 2>&1; echo $?)" -ne 0

finish
