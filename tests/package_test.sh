#!/usr/bin/env bash
# The packages CPack makes of the build: the .deb's control fields (name,
# the program's version, a maintainer, Depends on the C and C++ runtimes and
# zlib as dpkg-shlibdeps computed them) and its files, the .tar.gz's files,
# and the .deb's program converting the examples as the build's does.
# Skipped (77) where the .deb cannot be made: without dpkg-deb or
# dpkg-shlibdeps (dpkg-dev).
# Usage: package_test.sh PATH/TO/plotmere-cli BUILD_DIR CPACK SOURCE_DIR
build=$(realpath "$2")
cpack=$3
source_dir=$(realpath "$4")
# shellcheck source=tests/cli_test_helpers.sh
. "$(dirname "$(realpath "$0")")/cli_test_helpers.sh"

for tool in dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: no $tool to make and read the .deb (apt-get install dpkg-dev)"
    exit 77
  fi
done

"$cpack" --config "$build/CPackConfig.cmake" -B "$work/packages" >cpack.txt 2>&1
status=$?
check "cpack succeeds: $(tail -3 cpack.txt)" test "$status" -eq 0
version=$("$cli" --version | sed -n 's/^plotmere-cli //p')
arch=$(dpkg --print-architecture)
deb=packages/plotmere_${version}_$arch.deb
tgz=packages/plotmere-$version-Linux.tar.gz
check "the .deb is named by the program's version: $(ls packages)" test -f "$deb"
check "the .tar.gz is named by the program's version" test -f "$tgz"

field() { dpkg-deb -f "$deb" "$1" 2>/dev/null; }
check "Package: plotmere" test "$(field Package)" = plotmere
check "Version: the program's ($version)" test "$(field Version)" = "$version"
check "Architecture: $arch" test "$(field Architecture)" = "$arch"
check "a Maintainer with an address: $(field Maintainer)" \
  grep -qE '^[^<]+ <[^@ ]+@[^> ]+>$' <<<"$(field Maintainer)"
check "a Description" test -n "$(field Description)"
depends=$(field Depends)
for library in libc6 libstdc++6 zlib1g; do
  check "Depends names $library with a version: $depends" \
    grep -qE "(^|, )${library//+/\\+} \(>= [^)]+\)(,|$)" <<<"$depends"
done

sed 's/^ *//' >expected.txt <<'EOF'
  bin/plotmere-cli
  share/bash-completion/completions/plotmere-cli
  share/doc/plotmere/LICENSE
  share/doc/plotmere/README.md
  share/doc/plotmere/THIRD_PARTY_NOTICES.txt
  share/locale/ja/LC_MESSAGES/plotmere-cli.mo
  share/man/man1/plotmere-cli.1
EOF
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./usr/||' |
  sort >deb.txt
check "the .deb's files, under /usr: $(diff expected.txt deb.txt | tr '\n' ' ')" \
  cmp -s expected.txt deb.txt
listing=$(dpkg-deb -c "$deb")
check "the .deb's program is executable by all" \
  grep -q '^-rwxr-xr-x .*\./usr/bin/plotmere-cli$' <<<"$listing"
tar tzf "$tgz" | grep -v '/$' | sed "s|^plotmere-$version-Linux/||" | sort >tgz.txt
check "the .tar.gz's files: $(diff expected.txt tgz.txt | tr '\n' ' ')" \
  cmp -s expected.txt tgz.txt

# The .deb's program converts the examples to the build's pictures.
dpkg-deb -x "$deb" root
mkdir ours theirs
for example in "$source_dir"/examples/*.csv; do
  name=$(basename "$example")
  root/usr/bin/plotmere-cli -n -f png -c viridis -o theirs "$example" </dev/null 2>/dev/null
  "$cli" -n -f png -c viridis -o ours "$example" </dev/null 2>/dev/null
  check "the .deb's program converts $name" cmp -s "theirs/$name.png" "ours/$name.png"
done
check "the .deb's notices are the project's" \
  cmp -s root/usr/share/doc/plotmere/THIRD_PARTY_NOTICES.txt "$source_dir/THIRD_PARTY_NOTICES.txt"
finish
