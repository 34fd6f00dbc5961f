#!/usr/bin/env bash
# Runs the Windows platform test's Ctrl+C case on a console that stands for
# a terminal (a pseudo-terminal from script(1)): Wine delivers Ctrl+C only
# there. Passes only when the case ran and passed, not when it was skipped.
#
# Usage: run_console_test.sh PLOTMERE_PLATFORM_TEST.exe EMULATOR
set -u
test_exe=$1
emulator=$2
log=$(mktemp)
trap 'rm -f "$log"' EXIT
command=$(printf '%q ' "$emulator" "$test_exe" \
  --gtest_filter=ConsoleInterrupt.* --gtest_color=no)
# Now and then under Wine the run ends early, without a word from the test
# (the console's Ctrl+C reaching the test program too): such a run, that
# reports neither a pass nor a failure, is tried again, five times at most
# (three ended early in a row once while other Wine tests ran beside it).
# A run that reports a failure fails at once.
for attempt in 1 2 3 4 5; do
  timeout 300 script -qec "$command" "$log" </dev/null >/dev/null
  status=$?
  # The console's output comes with cursor movements: without them and
  # blanks.
  text=$(sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' "$log" | tr -d ' \r\n')
  echo "$text" | sed 's/\[/\n[/g'
  [[ "$text" == *"[PASSED]"* || "$text" == *"[FAILED]"* ]] && break
  echo "(run $attempt ended before the test reported)"
done
if [ "$status" -ne 0 ] || [[ "$text" != *"[PASSED]1test."* ]] ||
   [[ "$text" == *SKIPPED* ]]; then
  echo "FAIL: the Ctrl+C case did not run and pass (exit status $status)"
  exit 1
fi
