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

# Wine cannot be made ready: says why, exits 125.
give_up() {
  echo "$0: $*" >&2
  exit 125
}

# Sets mode (run, command or probe), program and args, what the loader is
# to start: the program and its arguments, or Wine's own command.
parse_arguments() {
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
  args=("$@")
}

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

# Sets arch, loader and server for the program's machine. Debian keeps both
# loaders in Wine's library folder; elsewhere "wine64" is the 64-bit loader
# and "wine" the 32-bit one.
choose_wine() {
  local machine
  [ -f "$program" ] || give_up "no such program: $program"
  machine=$(pe_machine "$program") || give_up "$program is no Windows program"
  case "$machine" in
    014c)
      arch=win32
      loader=$(first_program /usr/lib/wine/wine wine) || true ;;
    8664)
      arch=win64
      loader=$(first_program /usr/lib/wine/wine64 wine64) || true ;;
    *) give_up "$program is for machine 0x$machine, which Wine cannot run here" ;;
  esac
  [ -n "$loader" ] || give_up "no Wine loader for $arch programs (is Wine installed?)"
  server=$(first_program /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver32 \
                         wineserver) || give_up "no wineserver (is Wine installed?)"
}

# Sets state_dir, the build folder: the nearest folder above the program
# with a CMakeCache, else a folder of this user's under the temporary one.
find_state_dir() {
  local dir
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
}

# The prefix, the loader that Wine starts further programs with, the
# server, quiet diagnostics, and no Mono or Gecko installer dialogs while
# the prefix is created.
export_wine_settings() {
  export WINEPREFIX="${WINEPREFIX:-$state_dir/wineprefix-$arch}"
  export WINEARCH=$arch
  export WINELOADER=$loader
  export WINESERVER=$server
  export WINEDEBUG="${WINEDEBUG:--all}"
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
}

# --can-run: tries the loader, tells what it answered, exits 0 when it
# started.
probe_loader() {
  local answer status
  answer=$("$loader" --version 2>&1) && status=0 || status=$?
  # Without the script's name and line that bash puts before its complaint.
  answer=$(printf '%s' "$answer" | sed 's/^.*: line [0-9]*: //')
  echo "$loader --version: exit status $status: ${answer:-(nothing)}"
  [ "$status" -eq 0 ] && exit 0 || exit 1
}

# Wine takes the code page from the Unix locale, and glibc has ja_JP only
# when it was generated: if the system lacks it, it is generated once into
# the build folder. Sets japanese, the command prefix that runs Wine in it
# (this shell need not switch its own locale).
ensure_japanese_locale() {
  if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf-\?8'; then
    export LOCPATH="$state_dir/locale"
    if [ ! -d "$LOCPATH/ja_JP.UTF-8" ]; then
      mkdir -p "$LOCPATH"
      # localedef warns about details of the definition and still writes it.
      localedef -i ja_JP -f UTF-8 "$LOCPATH/ja_JP.UTF-8" >/dev/null 2>&1 || true
      [ -d "$LOCPATH/ja_JP.UTF-8" ] ||
        give_up "cannot generate the ja_JP.UTF-8 locale (is 'locales' installed?)"
    fi
  fi
  japanese=(env LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8)
}

# Creates the prefix on first use, with the crash dialog off. A prefix is
# made for one architecture; Wine would refuse the other one with a less
# helpful message.
ensure_prefix() {
  local ready="$WINEPREFIX/.plotmere-ready-$arch" other
  for other in win32 win64; do
    if [ "$other" != "$arch" ] && [ -f "$WINEPREFIX/.plotmere-ready-$other" ]; then
      give_up "$WINEPREFIX is a $other prefix; $program needs $arch"
    fi
  done
  [ -f "$ready" ] && return 0
  # A 64-bit prefix also holds the 32-bit half of Windows; where 32-bit
  # programs cannot start, Wine says so while it sets that half up, and the
  # 64-bit half is complete all the same.
  "${japanese[@]}" "$loader" wineboot --init >/dev/null 2>&1 ||
    give_up "cannot create the Wine prefix $WINEPREFIX"
  "${japanese[@]}" "$loader" reg add 'HKCU\Software\Wine\WineDbg' \
      /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 ||
    give_up "cannot turn off the crash dialog in $WINEPREFIX"
  "$server" -w
  touch "$ready"
}

# The first program of a Wine session starts the session's own processes
# (services.exe, explorer.exe ...), which inherit its standard output and
# keep it open until the session ends. Under a test runner that waits for
# the end of each test's output, a short test that began a session then
# lasts as long as every test that joined it. So when no session runs, one
# is begun here with standard input and output on /dev/null, and it lingers
# for half a minute after its last program, long enough for the next test
# to join it. (A program that starts just as a lingering session ends may
# still begin the next one itself; it is then only slow to report.)
begin_session() {
  if "$server" -p30 </dev/null >/dev/null 2>&1; then
    "${japanese[@]}" "$loader" wineboot </dev/null >/dev/null 2>&1 || true
  fi
}

# Tests may start several programs at once: one of them prepares the
# locale, the prefix and the session, the others wait for it.
prepare_under_lock() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  ensure_japanese_locale
  ensure_prefix
  begin_session
  flock -u 9
  exec 9>&-
}

main() {
  parse_arguments "$@"
  choose_wine
  find_state_dir
  export_wine_settings
  if [ "$mode" = probe ]; then probe_loader; fi
  # COMMAND "wineserver" is the prefix's server itself.
  if [ "$mode" = command ] && [ "${args[0]}" = wineserver ]; then
    exec "$server" "${args[@]:1}"
  fi
  prepare_under_lock
  # The program, or Wine's own command.
  exec "${japanese[@]}" "$loader" "${args[@]}"
}

main "$@"
