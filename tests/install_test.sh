#!/usr/bin/env bash
# `cmake --install` of the build: with DESTDIR and a prefix, every file lands
# where GNUInstallDirs puts it and nothing else does; installed under any
# other prefix, the program finds its Japanese catalogue from where it is,
# and bash-completion finds the completion there.
# Usage: install_test.sh PATH/TO/plotmere-cli BUILD_DIR CMAKE SOURCE_DIR
#        CONFIGURED_LOCALEDIR
build=$(realpath "$2")
cmake=$3
source_dir=$(realpath "$4")
configured_localedir=$5
# shellcheck source=tests/cli_test_helpers.sh
. "$(dirname "$(realpath "$0")")/cli_test_helpers.sh"

# The files of a tree, relative to it, sorted.
tree() { (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort); }

DESTDIR="$work/stage" "$cmake" --install "$build" --prefix /opt/plotmere \
  >install.txt 2>&1
status=$?
check "cmake --install with DESTDIR succeeds: $(tail -3 install.txt)" test "$status" -eq 0
sed 's/^ *//' >expected.txt <<'EOF'
  opt/plotmere/bin/plotmere-cli
  opt/plotmere/share/bash-completion/completions/plotmere-cli
  opt/plotmere/share/doc/plotmere/LICENSE
  opt/plotmere/share/doc/plotmere/README.md
  opt/plotmere/share/doc/plotmere/THIRD_PARTY_NOTICES.txt
  opt/plotmere/share/locale/ja/LC_MESSAGES/plotmere-cli.mo
  opt/plotmere/share/man/man1/plotmere-cli.1
EOF
tree stage >installed.txt
check "the tree under DESTDIR/prefix: $(diff expected.txt installed.txt | tr '\n' ' ')" \
  cmp -s expected.txt installed.txt
p=stage/opt/plotmere
check "the program is executable" test -x "$p/bin/plotmere-cli"
check "the installed program tells the build's version" \
  test "$("$p/bin/plotmere-cli" --version)" = "$("$cli" --version)"
check "the manual page is the build's" cmp -s "$p/share/man/man1/plotmere-cli.1" "$build/cli/plotmere-cli.1"
check "the completion is the project's" cmp -s "$p/share/bash-completion/completions/plotmere-cli" "$source_dir/cli/plotmere-cli.bash"
for text in LICENSE THIRD_PARTY_NOTICES.txt README.md; do
  check "$text is the project's" cmp -s "$p/share/doc/plotmere/$text" "$source_dir/$text"
done
check "the files are readable by all" test -z "$(find stage -type f ! -perm -444)"

# Installed under another prefix than the one configured (and moved there
# as a whole), the program speaks Japanese from the catalogue beside it.
"$cmake" --install "$build" --prefix "$work/moved" >install.txt 2>&1
status=$?
check "cmake --install --prefix succeeds: $(tail -3 install.txt)" test "$status" -eq 0
moved=$work/moved/bin/plotmere-cli
locales=$work/locales
mkdir -p "$locales"
if localedef -i ja_JP -f UTF-8 "$locales/ja_JP.UTF-8" >/dev/null 2>&1; then
  japanese() { LOCPATH=$locales LC_ALL=ja_JP.UTF-8 LANG=ja_JP.UTF-8 "$@"; }
  japanese "$moved" missing.csv </dev/null 2>err.txt
  check "the moved program speaks Japanese: $(cat err.txt)" \
    grep -q 'ファイルが開けません' err.txt
  # Without the catalogue beside it, English: the Japanese came from there
  # (unless the configured folder holds one, as after an installation).
  if [ ! -e "$configured_localedir/ja/LC_MESSAGES/plotmere-cli.mo" ]; then
    mv "$work/moved/share/locale" "$work/moved/share/locale.away"
    japanese "$moved" missing.csv </dev/null 2>err.txt
    check "without its catalogue, English: $(cat err.txt)" \
      grep -q 'cannot open the file' err.txt
    mv "$work/moved/share/locale.away" "$work/moved/share/locale"
  fi
else
  echo "note: no Japanese locale could be made (localedef); its checks skipped"
fi

# bash-completion, where it is installed, loads the completion from the
# share folder of the prefix: XDG_DATA_DIRS names those it looks in
# (/usr/local/share and /usr/share unless set).
loader=/usr/share/bash-completion/bash_completion
if [ -r "$loader" ]; then
  registered=$(XDG_DATA_DIRS="$work/moved/share" bash -c '
    . "$1" 2>/dev/null
    __load_completion plotmere-cli 2>/dev/null || _completion_loader plotmere-cli
    complete -p plotmere-cli' bash "$loader" 2>&1)
  check "bash-completion loads the installed completion: $registered" \
    grep -q -- '-F _plotmere_cli plotmere-cli$' <<<"$registered"
else
  echo "note: no bash-completion ($loader); its loading is not tried"
fi
finish
