#!/usr/bin/env bash
# How plotmere-cli writes its pictures when the world does not hold still:
# a file that comes under a picture's name while the picture is written is
# replaced only when replacing was decided (-y, a yes), and a signal that
# ends the program, or the file size limit, leaves no half-written file
# and the old picture as it was.
#
# The moment "while the picture is written" is made exact with strace: it
# holds the program or sends it a signal as it enters fsync, when
# the picture's temporary file is complete and not yet moved. Without
# strace, or where it may not trace, the test is skipped (exit 77).
#
# Usage: cli_files_test.sh PLOTMERE-CLI
# shellcheck source=tests/cli_test_helpers.sh
. "$(dirname "$(realpath "$0")")/cli_test_helpers.sh"
ulimit -c 0  # SIGQUIT and SIGXCPU dump no core here
# LeakSanitizer cannot work under a tracer and fails the program at its
# exit; the sanitizer build's leaks are checked by every other test.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

contains() { grep -qF -- "$2" "$1"; }
holds() { cmp -s "$1" <(printf '%s' "$2"); }  # holds FILE TEXT
temporary() { compgen -G '~pm*' >/dev/null; }
no_temporary() { ! temporary; }

if ! command -v strace >/dev/null; then
  echo "SKIP: no strace to stop the program while it writes"
  exit 77
fi
if ! strace -qq -o /dev/null -e trace=none true 2>/dev/null; then
  echo "SKIP: strace may not trace here (ptrace is not allowed)"
  exit 77
fi

# A 600 x 400 picture: 720 KB of BMP.
printf '0,0,5\n599,399,250\n' >data.csv
picture=data.csv.bmp

# run_stopped OPTIONS...: runs the program on data.csv without a terminal,
# holds it for two seconds as it enters fsync, puts a file of its own
# under the picture's name meanwhile, and waits for its end. Sets $status;
# its standard error is in err.txt.
# strace stops the program only at fsync (--seccomp-bpf), so a tracing stop
# of one of its threads (the sync may run on a thread of its own) seen with
# its temporary file there is that moment; the program goes on by itself
# after the delay, whatever the test saw.
run_stopped() {
  rm -f pid "$picture" ~pm*
  timeout 120 strace -f -qq --seccomp-bpf -o /dev/null -e trace=fsync \
    -e inject=fsync:delay_enter=2000000 \
    sh -c 'echo $$ >pid; exec "$@"' sh "$cli" "$@" data.csv </dev/null 2>err.txt &
  local tracer=$! state="" i
  for i in $(seq 400); do
    if [ -s pid ] && temporary; then
      # The stat of each thread: "pid (name) state ...".
      state=$(cat "/proc/$(cat pid)"/task/*/stat 2>/dev/null |
                awk '{ print $3 }' | sort | uniq | tr -d '\n')
      case $state in *t*) state=t; break ;; esac
    fi
    sleep 0.02
  done
  check "$*: held while writing (state '$state')" test "$state" = t
  check "$*: its temporary file is there" temporary
  printf 'arrived meanwhile' >"$picture"
  wait "$tracer"
  status=$?
}

# A file that arrives while the picture is written, by what was decided.
run_stopped --no-clobber
check "--no-clobber: exits 0" test "$status" -eq 0
check "--no-clobber: the arrived file stays" holds "$picture" "arrived meanwhile"
check "--no-clobber: told as a kept picture" contains err.txt "$picture exists; kept (--no-clobber)"
check "--no-clobber: no temporary file left" no_temporary

run_stopped
check "no terminal: exits 0" test "$status" -eq 0
check "no terminal: the arrived file stays" holds "$picture" "arrived meanwhile"
check "no terminal: told as a kept picture" contains err.txt \
  "$picture exists; kept: standard input is no terminal"
check "no terminal: no temporary file left" no_temporary

run_stopped -y
check "-y: exits 0" test "$status" -eq 0
check "-y: the picture replaces the arrived file" test "$(head -c 2 "$picture")" = BM
check "-y: nothing said" test ! -s err.txt
check "-y: no temporary file left" no_temporary

# Every signal that ends a program, arriving while a picture is written
# over an old one: the program ends by that signal (128 + its number), the
# half-written file is gone, the old picture stays.
# (In a subshell: the shell's own "Quit" lines go nowhere.)
for signal in HUP INT QUIT TERM USR1 USR2 ALRM VTALRM PROF XCPU PIPE IO; do
  rm -f ~pm*
  printf 'old picture' >"$picture"
  status=$( (strace -f -qq -o /dev/null -e trace=fsync \
               -e "inject=fsync:signal=SIG$signal" "$cli" -y data.csv \
               </dev/null 2>err.txt
             echo $?) 2>/dev/null)
  check "SIG$signal: ends the program ($status)" test "$status" -eq $((128 + $(kill -l "$signal")))
  check "SIG$signal: no temporary file left" no_temporary
  check "SIG$signal: the old picture stays" holds "$picture" "old picture"
done

# Beyond the file size limit the write fails like any other, with the
# system's words, instead of SIGXFSZ ending the program.
rm -f ~pm*
printf 'old picture' >"$picture"
status=$( (ulimit -f 100; "$cli" -y data.csv </dev/null 2>err.txt; echo $?) 2>/dev/null)
check "ulimit -f: exits 1 ($status)" test "$status" -eq 1
check "ulimit -f: says why" contains err.txt "File too large"
check "ulimit -f: no temporary file left" no_temporary
check "ulimit -f: the old picture stays" holds "$picture" "old picture"

finish
