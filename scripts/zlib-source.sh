#!/usr/bin/env bash
# Puts the sources of Debian's zlib, the same release the Linux build links,
# into the folder DEST (DEST/zlib.h, DEST/deflate.c ...), for builds that
# find no zlib to link: the WebAssembly page. They come from Debian's source
# archive (apt-get source, Debian's patches applied), for which
# scripts/install-deps.sh test adds a deb-src entry. Nothing of them is kept
# in the repository.
#
# Usage: scripts/zlib-source.sh DEST     (does nothing when DEST has them)
set -euo pipefail

dest=${1:?usage: $0 DEST}
[ -f "$dest/zlib.h" ] && [ -f "$dest/deflate.c" ] && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The version of the installed zlib1g, so that the page deflates as the
# Linux build does.
version=$(dpkg-query -W -f='${source:Version}\n' zlib1g 2>/dev/null | head -1 || true)
wanted=zlib${version:+=$version}
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
# Not every mirror keeps the source of each security update: then the
# release's own, whose deflate is the same (the updates so far were to
# minizip and the build).
if ! (cd "$work" && { apt-get source -q "$wanted" >apt.log 2>&1 ||
                      apt-get source -q "zlib/$codename" >>apt.log 2>&1; }); then
  cat "$work/apt.log" >&2
  echo "$0: cannot get $wanted's sources: run scripts/install-deps.sh test" \
       "(it adds Debian's source archive to apt's sources)" >&2
  exit 1
fi
src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'zlib-*' | head -1)
[ -f "$src/deflate.c" ] || { echo "$0: no deflate.c in $src" >&2; exit 1; }
mkdir -p "$(dirname "$dest")"
rm -rf "$dest"
mv "$src" "$dest"
