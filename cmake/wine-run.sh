#!/usr/bin/env bash
# Runs a Windows program under Wine the way the tests need it:
#  - with the Wine loader that fits the program, chosen by the machine field
#    of its PE header: 32-bit x86 programs in a 32-bit prefix by the 32-bit
#    loader, x86-64 programs in a 64-bit prefix by the 64-bit loader. Both
#    loaders are called by name, never through Debian's `wine` wrapper,
#    which always starts the 32-bit one: on a machine that runs no 32-bit
#    Linux programs, 64-bit Windows programs still run.
#  - in a Wine prefix of its own (WINEPREFIX, default: "wineprefix-win32" or
#    "wineprefix-win64" in the build folder that holds the program), created
#    on first use with Wine's crash dialog turned off, so that a crash ends
#    the program instead of leaving it hanging behind a dialog;
#  - in a Wine session that holds none of the caller's files (see below);
#  - in the Japanese locale, so that the ANSI code page is 932. Wine takes it
#    from the Unix locale, and glibc has ja_JP only when it was generated; if
#    the system lacks it, it is generated once into the build folder.
#  - with Wine's own diagnostics off (WINEDEBUG=-all unless set).
#
# Usage: wine-run.sh PROGRAM.exe [ARGUMENTS...]
#   The exit status is the program's, or 125 when Wine cannot be made ready.
# wine-run.sh --for PROGRAM.exe COMMAND [ARGUMENTS...]
#   Runs a command of Wine's own (reg, wineboot ...) in the prefix and with
#   the loader that PROGRAM.exe gets; COMMAND "wineserver" is that prefix's
#   server (-k ends the session, -w waits for its end).
# wine-run.sh --can-run PROGRAM.exe
#   Tries the loader that PROGRAM.exe needs and tells what it answered:
#   exits 0 when it starts on this machine, 1 when it does not (say, the
#   32-bit loader on a kernel that runs no 32-bit programs).
set -euo pipefail

usage() {
  echo "usage: $0 PROGRAM.exe [ARGUMENTS...]" >&2
  echo "       $0 --for PROGRAM.exe COMMAND [ARGUMENTS...]" >&2
  echo "       $0 --can-run PROGRAM.exe" >&2
  exit 2
}
mode=run
case "${1:-}" in
  --for)
    [ $# -ge 3 ] || usage
    mode=command program=$2
    shift 2 ;;
  --can-run)
    [ $# -eq 2 ] || usage
    mode=probe program=$2 ;;
  '' | -*) usage ;;
  *) program=$1 ;;
esac

# The machine field of the PE header: the header starts at the offset held
# at 0x3C, with "PE\0\0" and then the machine as a little-endian 16-bit
# number.
pe_machine() {
  local header signature bytes
  header=$(od -An --endian=little -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ')
  [ -n "$header" ] || return 1
  signature=$(od -An -tx1 -j"$header" -N4 "$1" 2>/dev/null | tr -d ' \n')
  [ "$signature" = "50450000" ] || return 1
  bytes=$(od -An -tx1 -j$((header + 4)) -N2 "$1" 2>/dev/null | tr -d ' \n')
  echo "${bytes:2:2}${bytes:0:2}"
}

# The first of the given programs that exists and can be run.
first_program() {
  local candidate
  for candidate in "$@"; do
    if [ -x "$candidate" ]; then echo "$candidate"; return 0; fi
    if [[ "$candidate" != */* ]] && command -v "$candidate" >/dev/null; then
      command -v "$candidate"; return 0
    fi
  done
  return 1
}

if [ ! -f "$program" ]; then
  echo "$0: no such program: $program" >&2
  exit 125
fi
machine=$(pe_machine "$program") || {
  echo "$0: $program is no Windows program" >&2
  exit 125
}
# Debian keeps both loaders in Wine's library folder; elsewhere "wine64" is
# the 64-bit loader and "wine" the 32-bit one.
case "$machine" in
  014c)
    arch=win32
    loader=$(first_program /usr/lib/wine/wine wine) || true ;;
  8664)
    arch=win64
    loader=$(first_program /usr/lib/wine/wine64 wine64) || true ;;
  *)
    echo "$0: $program is for machine 0x$machine, which Wine cannot run here" >&2
    exit 125 ;;
esac
if [ -z "$loader" ]; then
  echo "$0: no Wine loader for $arch programs (is Wine installed?)" >&2
  exit 125
fi
server=$(first_program /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver32 \
                       wineserver) || {
  echo "$0: no wineserver (is Wine installed?)" >&2
  exit 125
}

# The build folder: the nearest folder above the program with a CMakeCache.
state_dir=""
dir=$(cd "$(dirname "$program")" && pwd)
while [ "$dir" != "/" ]; do
  if [ -f "$dir/CMakeCache.txt" ]; then state_dir="$dir"; break; fi
  dir=$(dirname "$dir")
done
if [ -z "$state_dir" ]; then
  state_dir="${TMPDIR:-/tmp}/plotmere-wine-$(id -u)"
fi
mkdir -p "$state_dir"

export WINEPREFIX="${WINEPREFIX:-$state_dir/wineprefix-$arch}"
export WINEARCH=$arch
# The loader that Wine starts further programs with, and the server.
export WINELOADER=$loader
export WINESERVER=$server
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installer dialogs while the prefix is created.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

if [ "$mode" = probe ]; then
  answer=$("$loader" --version 2>&1) && status=0 || status=$?
  # Without the script's name and line that bash puts before its complaint.
  answer=$(printf '%s' "$answer" | sed 's/^.*: line [0-9]*: //')
  echo "$loader --version: exit status $status: ${answer:-(nothing)}"
  [ "$status" -eq 0 ] && exit 0 || exit 1
fi
if [ "$mode" = command ] && [ "$1" = "wineserver" ]; then
  shift
  exec "$server" "$@"
fi

# Tests may start several programs at once: one of them prepares, the others
# wait for it.
mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"
flock 9

if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf-\?8'; then
  export LOCPATH="$state_dir/locale"
  if [ ! -d "$LOCPATH/ja_JP.UTF-8" ]; then
    mkdir -p "$LOCPATH"
    # localedef warns about details of the definition and still writes it.
    localedef -i ja_JP -f UTF-8 "$LOCPATH/ja_JP.UTF-8" >/dev/null 2>&1 || true
    if [ ! -d "$LOCPATH/ja_JP.UTF-8" ]; then
      echo "$0: cannot generate the ja_JP.UTF-8 locale (is 'locales' installed?)" >&2
      exit 125
    fi
  fi
fi
# Set for Wine only: this shell need not switch its own locale.
japanese=(env LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8)

# A prefix is made for one architecture; Wine would refuse the other one
# with a less helpful message.
ready="$WINEPREFIX/.plotmere-ready-$arch"
for other in win32 win64; do
  if [ "$other" != "$arch" ] && [ -f "$WINEPREFIX/.plotmere-ready-$other" ]; then
    echo "$0: $WINEPREFIX is a $other prefix; $program needs $arch" >&2
    exit 125
  fi
done
if [ ! -f "$ready" ]; then
  # A 64-bit prefix also holds the 32-bit half of Windows; where 32-bit
  # programs cannot start, Wine says so while it sets that half up, and the
  # 64-bit half is complete all the same.
  if ! "${japanese[@]}" "$loader" wineboot --init >/dev/null 2>&1; then
    echo "$0: cannot create the Wine prefix $WINEPREFIX" >&2
    exit 125
  fi
  if ! "${japanese[@]}" "$loader" reg add 'HKCU\Software\Wine\WineDbg' \
      /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1; then
    echo "$0: cannot turn off the crash dialog in $WINEPREFIX" >&2
    exit 125
  fi
  "$server" -w
  touch "$ready"
fi

# The first program of a Wine session starts the session's own processes
# (services.exe, explorer.exe ...), which inherit its standard output and
# keep it open until the session ends. Under a test runner that waits for
# the end of each test's output, a short test that began a session then
# lasts as long as every test that joined it. So when no session runs, one
# is begun here with standard input and output on /dev/null, and it lingers
# for half a minute after its last program, long enough for the next test
# to join it. (A program that starts just as a lingering session ends may
# still begin the next one itself; it is then only slow to report.)
if "$server" -p30 </dev/null >/dev/null 2>&1; then
  "${japanese[@]}" "$loader" wineboot </dev/null >/dev/null 2>&1 || true
fi
flock -u 9
exec 9>&-

# The program, or Wine's own command.
exec "${japanese[@]}" "$loader" "$@"
