#!/usr/bin/env bash
# Installs what Plotmere needs on a fresh Debian 12 machine, in two groups:
#
#   build  building plotmere-cli and converting files: a C++ compiler,
#          CMake, Ninja, gettext (msgfmt builds the message catalogues)
#          and zlib (deflate for PNG pictures). scripts/demo.sh installs
#          this group only.
#   test   the build group and all that the full test run needs besides
#          (scripts/test.sh): clang and clang-tidy, GoogleTest, Google
#          Benchmark, Pillow and pngcheck (the tests' independent PNG
#          readers), locales, and for the Windows side MinGW-w64 (32-bit
#          and 64-bit) with its zlib, Wine (32-bit and 64-bit) with its own
#          fonts, Xvfb, ImageMagick and a Japanese font with Latin letters
#          too (the window's prompt mixes both); for the tests of the
#          installation man-db and groff (the manual page), dpkg-dev
#          (dpkg-shlibdeps computes the .deb's dependencies) and
#          bash-completion; for the WebAssembly page Emscripten, Debian's
#          source archive for zlib's sources (scripts/zlib-source.sh),
#          Chromium, Node and npm (web/ installs playwright-core through npm
#          to drive Chromium).
#
# Usage: scripts/install-deps.sh [build|test]   (default: test)
# Safe to run again: it installs only what is missing.
set -euo pipefail

group=${1:-test}
build_packages=(g++ cmake ninja-build gettext zlib1g-dev)
test_packages=(
  build-essential clang clang-tidy lld libclang-rt-14-dev
  googletest libgtest-dev libbenchmark-dev time python3 pngcheck
  g++-mingw-w64-i686-posix mingw-w64-i686-dev
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev
  wine wine32:i386 wine64 xvfb xdotool imagemagick python3-pil locales
  x11-utils fonts-ipafont-gothic fonts-wine strace
  man-db groff-base dpkg-dev bash-completion emscripten chromium
)
# The build group comes without Debian's recommended extras (make, manual
# pages ...): a sixth less to fetch, and none of it is used.
case "$group" in
  build) packages=("${build_packages[@]}") options=(--no-install-recommends) ;;
  test) packages=("${build_packages[@]}" "${test_packages[@]}") options=() ;;
  *)
    echo "usage: $0 [build|test]" >&2
    exit 2 ;;
esac

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

need_update=""
# The WebAssembly page builds zlib from Debian's own sources
# (scripts/zlib-source.sh): apt needs the source archive beside the
# binary one, the same mirrors and suites.
if [ "$group" = test ] && ! grep -rqsE '^(deb-src |Types:.*deb-src)' \
    /etc/apt/sources.list /etc/apt/sources.list.d/; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      $sudo tee /etc/apt/sources.list.d/plotmere-deb-src.sources >/dev/null
  else
    grep -hE '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
      $sudo tee /etc/apt/sources.list.d/plotmere-deb-src.list >/dev/null
  fi
  need_update=1
fi
# 32-bit Wine comes from the i386 architecture; the build group needs none
# of it, and its package lists would only lengthen the update.
if [ "$group" = test ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
  need_update=1
fi

# Node and npm from Debian, unless a Node with its npm is there already.
if [ "$group" = test ] && ! command -v npm >/dev/null; then
  packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ "${#missing[@]}" -gt 0 ] || [ -n "$need_update" ] || exit 0

if ! ls /var/lib/apt/lists/*_Packages* >/dev/null 2>&1; then
  need_update=1
fi
if [ "$group" = test ] && ! ls /var/lib/apt/lists/*i386_Packages* >/dev/null 2>&1; then
  need_update=1
fi
if [ -n "$need_update" ]; then
  $sudo apt-get update -q
fi
# Lists that are there but old may name packages the mirror no longer has:
# then once more after an update.
install() {
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${options[@]}" \
    "${missing[@]}"
}
[ "${#missing[@]}" -gt 0 ] || exit 0
install || { $sudo apt-get update -q && install; }
