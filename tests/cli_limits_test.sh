#!/usr/bin/env bash
# plotmere-cli under the limits a user may set: too little address space
# (ulimit -v) and a small stack (ulimit -s). No run may end in an abort or
# a signal, nor leave a temporary picture behind: one without the memory
# it needs ends with the no-memory message and exit 1, the pictures written
# before it intact; one that completes writes the right bytes, with or
# without the helper thread.
# Usage: cli_limits_test.sh PATH/TO/plotmere-cli
# shellcheck source=tests/cli_test_helpers.sh
. "$(dirname "$(realpath "$0")")/cli_test_helpers.sh"


# A sanitizer reserves terabytes of shadow address space and makes frames
# larger: neither limit can be tried on such a build.
if ldd "$cli" 2>/dev/null | grep -q -E 'libasan|libtsan' ||
   ! (ulimit -v 1048576; "$cli" --version) >/dev/null 2>&1; then
  echo "SKIP: this plotmere-cli cannot run under ulimit -v (a sanitizer build?)"
  exit 77
fi

# Two grid text files (the grid reader's buffers, a PNG through zlib) and a
# strict data file (a BMP), and their pictures without any limit.
python3 - <<'PY'
with open("first.xyz", "w") as f:
    for y in range(64):
        for x in range(64):
            f.write(f"{x * 60.0} {y * 60.0} {(x * y) % 97}\n")
with open("grid.xyz", "w") as f:
    for y in range(48):
        for x in range(40):
            f.write(f"{500000 + x * 30.0} {4100000 + y * 30.0} {x + y}\n")
with open("strict.csv", "w") as f:
    for y in range(40):
        for x in range(300):
            f.write(f"{x},{y},{(x ^ y) % 256}\n")
PY
mkdir ref out
"$cli" -y -o ref -f png --xyz first.xyz grid.xyz </dev/null || exit 1
"$cli" -y -o ref strict.csv </dev/null || exit 1

no_memory='^plotmere-cli: (first.xyz: |grid.xyz: |strict.csv: )?not enough memory( for the (picture|sample arrays))?$'
bad_runs=0

# limited LIMIT_KIB: both batches under an address space of LIMIT_KIB, each
# checked; sets $completed when both exited 0. The stack stays 8 MiB, which
# is also the helper thread's.
shopt -s nullglob
limited() {
  local limit=$1 status why pictures temporaries
  completed=1
  for batch in xyz strict; do
    rm -f out/*
    if [ "$batch" = xyz ]; then
      (ulimit -s 8192 && ulimit -v "$limit" &&
       exec "$cli" -y -o out -f png --xyz first.xyz grid.xyz) </dev/null >/dev/null 2>err.txt
    else
      (ulimit -s 8192 && ulimit -v "$limit" &&
       exec "$cli" -y -o out strict.csv) </dev/null >/dev/null 2>err.txt
    fi
    status=$?
    why=""
    pictures=(out/*)
    temporaries=(out/~pm*)
    if [ "$status" -ne 0 ] && [ "$status" -ne 1 ]; then
      why="exit $status"
    elif [ "${#temporaries[@]}" -ne 0 ]; then
      why="a temporary picture left behind"
    elif [ "$status" -eq 0 ]; then
      for picture in "${pictures[@]}"; do
        cmp -s "$picture" "ref/${picture#out/}" || why="$picture differs"
      done
      [ "${#pictures[@]}" -eq "$([ "$batch" = xyz ] && echo 2 || echo 1)" ] || why="pictures missing"
    else
      completed=""
      mapfile -t lines <err.txt
      if [ "${#lines[@]}" -ne 1 ] || ! [[ ${lines[0]} =~ $no_memory ]]; then
        why="exit 1 without the no-memory message"
      elif [[ ${lines[0]} == "plotmere-cli: grid.xyz:"* ]] &&
           ! cmp -s out/first.xyz.png ref/first.xyz.png; then
        why="the picture written before is gone"
      fi
    fi
    if [ -n "$why" ]; then
      bad_runs=$((bad_runs + 1))
      if [ "$bad_runs" -le 5 ]; then
        echo "FAIL: ulimit -v $limit, $batch: $why: $(head -c 300 err.txt)"
      fi
    fi
  done
}

# From too little for the sample arrays (304 MiB) upwards in steps of 8 MiB
# to the first limit at which both batches complete, perhaps without the
# helper thread; then from 8 MiB below it to 16 MiB above in steps of 128
# KiB, where the sample arrays, the helper thread's stack (8 MiB), the
# readers' buffers and the writers' come and go.
first=""
for ((limit = 256 * 1024; limit <= 1024 * 1024; limit += 8 * 1024)); do
  limited "$limit"
  if [ -n "$completed" ]; then first=$limit; break; fi
done
check "some limit below 1 GiB lets both batches complete" test -n "$first"
if [ -n "$first" ]; then
  for ((limit = first - 8 * 1024; limit < first + 16 * 1024; limit += 128)); do
    limited "$limit"
  done
fi
check "under ulimit -v: only exit 0 or the no-memory failure, nothing left ($bad_runs bad runs)" \
  test "$bad_runs" -eq 0

# A small stack: no function keeps more than a few KiB on it, so 64 KiB
# are plenty for the program and its helper thread (whose stack ulimit -s
# sets too).
for format in bmp png; do
  rm -f out/*
  (ulimit -s 64 && exec "$cli" -y -o out -f "$format" strict.csv) </dev/null >/dev/null 2>err.txt
  status=$?
  check "ulimit -s 64, $format: exit 0 (got $status)" test "$status" -eq 0
  check "ulimit -s 64, $format: nothing left behind" test -z "$(find out -name '~pm*')"
  if [ "$format" = bmp ]; then
    check "ulimit -s 64: the right BMP" cmp -s out/strict.csv.bmp ref/strict.csv.bmp
  else
    check "ulimit -s 64: a PNG" test -s out/strict.csv.png
  fi
done
rm -f out/*
(ulimit -s 64 && exec "$cli" -y -o out -f png --xyz first.xyz grid.xyz) </dev/null >/dev/null 2>err.txt
check "ulimit -s 64, grid text: exit 0" test $? -eq 0
check "ulimit -s 64, grid text: the right PNGs" \
  eval 'cmp -s out/first.xyz.png ref/first.xyz.png && cmp -s out/grid.xyz.png ref/grid.xyz.png'

finish
