#!/usr/bin/env bash
# Rejects trailing blanks, CR LF line ends and a missing final newline in the
# project's own text files: every file git knows, but the data files, whose
# bytes are what they are on purpose (examples, test fixtures and reference
# pictures, fuzz corpora, the documentation's pictures).
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
while IFS= read -r -d '' f; do
  case "$f" in
    examples/*.csv | tests/testdata/* | fuzz/corpus/* | fuzz/grid_text_corpus/* | docs/*.png)
      continue ;;
  esac
  if grep -nE '[[:blank:]]+$' "$f" >/dev/null; then echo "$f: trailing blanks"; status=1; fi
  if grep -q $'\r' "$f"; then echo "$f: CR bytes"; status=1; fi
  if [ -s "$f" ] && [ -n "$(tail -c1 "$f")" ]; then echo "$f: no final newline"; status=1; fi
done < <(git ls-files -z)
exit $status
