#!/usr/bin/env bash
# End-to-end runs of plotmere-cli in the user's language: Japanese under a
# Japanese locale, English otherwise; numbers read the same in every locale.
# Usage: cli_locale_test.sh PATH/TO/plotmere-cli
# shellcheck source=tests/cli_test_helpers.sh
. "$(dirname "$(realpath "$0")")/cli_test_helpers.sh"

# The files the messages are about: a header line, grid text without
# --xyz, no records, a record off the grid, grid text in two shapes. The
# picture of header.csv exists, so that the question's words show.
printf 'x,y,value\n0,0,1\nbad line\n1,1,2\n' > header.csv
"$cli" header.csv </dev/null 2>/dev/null
printf '440690 3751320 12\n440750 3751320 14\n' > blanks.txt
printf '' > empty.csv
printf '0 0 1\n250 0 1\n500 0 1\n600 0 1\n750 0 1\n1000 0 1\n' > off.xyz
printf '440690 3751380 1\n440750 3751380 2\n440809.999 3751380 3\n440870 3751380 4\n440690 3751320 5\n440750 3751320 6\n440810 3751320 7\n440870.001 3751320 8\n' > utm.xyz
printf '0,5;1;100\n1,5;1;50\n0,5;2;25,5\n' > semicolons.xyz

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
  in_locale ja_JP.UTF-8 "$cli" --range batch - </dev/null >out.txt 2>err.txt
  check "Japanese: standard input and a batch range" grep -q "標準入力 ('-') と --range batch は同時に使えません" err.txt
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

finish
