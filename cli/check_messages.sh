#!/usr/bin/env bash
# Fails when a message of plotmere-cli has no translation in a catalogue of
# cli/po, or a translation has lost its message: the messages are gathered
# from the sources as gettext's tools see them and compared with each .po.
# Usage: check_messages.sh
set -euo pipefail
cli=$(cd "$(dirname "$0")" && pwd)
pot=$(mktemp)
trap 'rm -f "$pot"' EXIT
xgettext --language=C++ --keyword=_ --keyword=Tr --keyword=TrPlural:1,2 \
  --from-code=UTF-8 --no-location --package-name=plotmere-cli -o "$pot" \
  "$cli"/*.cc
sed -i 's/charset=CHARSET/charset=UTF-8/' "$pot"
status=0
for po in "$cli"/po/*.po; do
  # Every message in the sources must have its translation...
  msgcmp "$po" "$pot" || status=1
  # ...and no translation may stand for a message the sources lost.
  if msgattrib --only-obsolete "$po" | grep -q '^#~'; then status=1; fi
  stale=$(msgcomm --less-than=2 --unique "$po" "$pot" 2>/dev/null |
          msgattrib --no-obsolete 2>/dev/null | grep -c '^msgid "[^"]' || true)
  if [ "$stale" != 0 ]; then
    echo "$po: messages the sources no longer have:" >&2
    msgcomm --less-than=2 --unique "$po" "$pot" | grep '^msgid' >&2 || true
    status=1
  fi
done
exit $status
