#!/usr/bin/env bash
# Builds the Windows programs with MinGW-w64, warnings as errors, and their
# .zip packages (checked to hold both programs and the texts), and runs
# every Windows-side test under Wine: the engine's unit tests, the shell's
# unit tests and the main window's end-to-end test (in its own Xvfb
# display). Exits non-zero on any failure. Assumes scripts/install-deps.sh
# has run.
#
# Both builds are made on every machine: the 32-bit one (build/mingw32),
# what the window ships as, and the 64-bit one (build/mingw64) for users of
# 64-bit Windows. Their programs are checked to be of their machine and to
# load no DLL beyond the system's own. The tests run on the build that this
# machine can run, found by trying the 32-bit Wine loader: where 32-bit
# programs start, on the 32-bit build under 32-bit Wine; where they do not
# (a kernel without IA-32 emulation), on the 64-bit build under 64-bit
# Wine. PLOTMERE_WINDOWS_TESTS=32, 64 or both chooses instead of auto. The
# closing lines name what ran on which build, and why a build ran no tests.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
wine_run="$root/cmake/wine-run.sh"

choice=${PLOTMERE_WINDOWS_TESTS:-auto}
case "$choice" in
  auto | 32 | 64 | both) ;;
  *)
    echo "$0: PLOTMERE_WINDOWS_TESTS is '$choice'; use auto, 32, 64 or both" >&2
    exit 2 ;;
esac

status=0
summary=()

# Configures and builds a preset, warnings as errors, and its .zip.
build() {
  cmake --preset "$1" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
  cmake --build --preset "$1"
  cmake --build --preset "$1" --target package
}

# The project's version, as plotmere-cli --version tells it.
version=$(sed -n 's/^project(Plotmere VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

# Checks a build's .zip (plotmere-VERSION-win32.zip or -win64.zip): in its
# one folder both programs, the README, the licence and the notices, the
# texts with CR LF line ends for Notepad.
check_zip() {
  local preset=$1 bits=$2
  local zip="build/$preset/plotmere-$version-win$bits.zip"
  local folder="plotmere-$version-win$bits"
  if [ ! -f "$zip" ]; then
    echo "$zip: not made; the folder holds: $(ls "build/$preset")" >&2
    return 1
  fi
  python3 - "$zip" "$folder" <<'PY'
import sys, zipfile
path, folder = sys.argv[1], sys.argv[2]
expected = {"plotmere.exe", "plotmere-cli.exe", "README.txt", "LICENSE.txt",
            "THIRD_PARTY_NOTICES.txt"}
with zipfile.ZipFile(path) as z:
    names = {n for n in z.namelist() if not n.endswith("/")}
    want = {folder + "/" + n for n in expected}
    if names != want:
        sys.exit(f"{path}: holds {sorted(names)}, not {sorted(want)}")
    for n in want:
        data = z.read(n)
        if not data:
            sys.exit(f"{path}: {n} is empty")
        if n.endswith(".exe") and data[:2] != b"MZ":
            sys.exit(f"{path}: {n} is no Windows program")
        if n.endswith(".txt") and data.count(b"\n") != data.count(b"\r\n"):
            sys.exit(f"{path}: {n} has line ends without CR")
PY
}

# The plotmere-cli.exe of a build folder.
cli_exe() { echo "$1/cli/plotmere-cli.exe"; }

# Checks the programs that users get from a build: of the expected machine
# (objdump's name for the format), and importing only DLLs that come with
# Windows, the C and C++ runtimes being linked in.
check_programs() {
  local preset=$1 objdump=$2 format=$3 program dll found
  for program in "build/$preset/shell/plotmere.exe" "$(cli_exe "build/$preset")"; do
    found=0
    if ! "$objdump" -f "$program" | grep -q "file format $format\$"; then
      echo "$program: not in the format $format:" >&2
      "$objdump" -f "$program" | grep 'file format' >&2
      return 1
    fi
    while read -r dll; do
      found=1
      case "${dll,,}" in
        kernel32.dll | user32.dll | gdi32.dll | shell32.dll | msvcrt.dll) ;;
        *)
          echo "$program imports $dll, which does not come with Windows" >&2
          return 1 ;;
      esac
    done < <("$objdump" -p "$program" | awk '/DLL Name:/ { print $3 }')
    if [ "$found" -eq 0 ]; then
      echo "$program: objdump lists no imports at all" >&2
      return 1
    fi
  done
}

# From ctest's JUnit report: an attribute of its test suite (tests,
# failures), and whether the window's end-to-end test ran (and so passed,
# when ctest's exit status says that every test did).
junit_suite() {
  tr '\n\t' '  ' <"$2" |
    sed -n "s/.*<testsuite [^>]* $1=\"\([0-9]*\)\".*/\1/p"
}
junit_window_test_ran() {
  grep -q '<testcase name="main_window_end_to_end"[^>]* status="run"' "$1"
}

# Runs a build's tests under Wine and adds a line to the summary. ctest's
# exit status says whether they passed; its JUnit report gives the figures.
run_tests() {
  local preset=$1 what=$2 report total failed
  local build="$root/build/$preset"
  local cli
  cli=$(cli_exe "$build")
  echo "== windows: the tests on the $what build ($preset)"
  # Creates the tests' Wine prefix before CTest lists the tests of each
  # program: listing runs each program under Wine with a short timeout, and
  # the first start of a fresh prefix takes longer than that.
  if ! "$wine_run" "$cli" --version >/dev/null; then
    summary+=("$what build ($preset): NO TESTS RAN: Wine could not start plotmere-cli.exe")
    status=1
    return
  fi
  report="$build/windows-tests.xml"
  rm -f "$report"
  local ctest_status=0
  ctest --preset "$preset" --no-tests=error --output-junit "$report" ||
    ctest_status=$?
  # Ends the tests' Wine session rather than leave it to linger.
  "$wine_run" --for "$cli" wineserver -k 2>/dev/null || true

  total=$(junit_suite tests "$report" 2>/dev/null || true)
  failed=$(junit_suite failures "$report" 2>/dev/null || true)
  if [ "${total:-0}" -eq 0 ]; then
    summary+=("$what build ($preset): NO TESTS RAN (ctest's exit status $ctest_status)")
    status=1
    return
  fi
  if [ "$ctest_status" -ne 0 ]; then
    summary+=("$what build ($preset): $total tests under $what Wine, ${failed:-?} FAILED (see $report)")
    status=1
  elif ! junit_window_test_ran "$report"; then
    summary+=("$what build ($preset): $total tests passed, but not the window's end-to-end test")
    status=1
  else
    summary+=("$what build ($preset): $total tests under $what Wine passed, the window's end-to-end test among them")
  fi
}

echo "== windows: the 32-bit build (build/mingw32)"
build mingw32
if check_programs mingw32 i686-w64-mingw32-objdump pei-i386; then
  summary+=("32-bit build (mingw32): plotmere.exe and plotmere-cli.exe built, 32-bit x86, system DLLs only")
else
  summary+=("32-bit build (mingw32): its programs FAILED the check of format and imports")
  status=1
fi
if check_zip mingw32 32; then
  summary+=("32-bit build (mingw32): plotmere-$version-win32.zip holds both programs and the texts")
else
  summary+=("32-bit build (mingw32): its .zip FAILED the check of its contents")
  status=1
fi
echo "== windows: the 64-bit build (build/mingw64)"
build mingw64
if check_programs mingw64 x86_64-w64-mingw32-objdump pei-x86-64; then
  summary+=("64-bit build (mingw64): plotmere.exe and plotmere-cli.exe built, x86-64, system DLLs only")
else
  summary+=("64-bit build (mingw64): its programs FAILED the check of format and imports")
  status=1
fi
if check_zip mingw64 64; then
  summary+=("64-bit build (mingw64): plotmere-$version-win64.zip holds both programs and the texts")
else
  summary+=("64-bit build (mingw64): its .zip FAILED the check of its contents")
  status=1
fi

# Can this machine start 32-bit programs? The 32-bit Wine loader tells.
if probe=$("$wine_run" --can-run build/mingw32/shell/plotmere.exe); then
  can32=1
  echo "== windows: 32-bit programs start here ($probe)"
else
  can32=""
  echo "== windows: 32-bit programs cannot start here ($probe)"
fi

# The builds whose tests run, by PLOTMERE_WINDOWS_TESTS and by whether
# 32-bit programs start here. Where the 32-bit tests are asked for and
# cannot start, they count as failed (below).
readonly test_plan='
  PLOTMERE_WINDOWS_TESTS   32-bit programs start   builds tested
  auto                     yes                     32
  auto                     no                      64
  32                       yes                     32
  32                       no                      32
  64                       yes                     64
  64                       no                      64
  both                     yes                     32,64
  both                     no                      32,64
'
starts=no
if [ -n "$can32" ]; then starts=yes; fi
tested=$(awk -v choice="$choice" -v starts="$starts" \
  '$1 == choice && $2 == starts { print $3 }' <<<"$test_plan")
tests32="" tests64=""
case ",$tested," in *,32,*) tests32=1 ;; esac
case ",$tested," in *,64,*) tests64=1 ;; esac
echo "== windows: PLOTMERE_WINDOWS_TESTS=$choice: tests on the" \
     "${tests32:+32-bit build}${tests32:+${tests64:+ and the }}${tests64:+64-bit build}"

if [ -n "$tests32" ]; then
  if [ -n "$can32" ]; then
    run_tests mingw32 32-bit
  else
    summary+=("32-bit build (mingw32): tests asked for, but 32-bit programs cannot start here: FAILED")
    status=1
  fi
elif [ -n "$can32" ]; then
  summary+=("32-bit build (mingw32): no tests run here, as PLOTMERE_WINDOWS_TESTS=$choice asked")
else
  summary+=("32-bit build (mingw32): no tests run here: 32-bit programs cannot start on this machine")
fi

if [ -n "$tests64" ]; then
  run_tests mingw64 64-bit
elif [ "$choice" = auto ]; then
  summary+=("64-bit build (mingw64): no tests run here: they ran on the 32-bit build (PLOTMERE_WINDOWS_TESTS=64 or both runs them here)")
else
  summary+=("64-bit build (mingw64): no tests run here, as PLOTMERE_WINDOWS_TESTS=$choice asked")
fi

echo "== windows: what ran"
printf '  %s\n' "${summary[@]}"
exit "$status"
