#!/usr/bin/env bash
# Lists every tape with Debian's tzxlist (fuse-emulator-utils) and with `zarvel inspect --json`,
# and checks that both read the same ZX Spectrum headers out of the standard speed blocks (and
# the blocks of TAP files): the type, the name, the line or the start and length, and the same
# checksum verdict for every block.
#
#   header_crosscheck.sh ZARVEL TAPE...
#
# A tape tzxlist cannot list (a block type it does not know, a damaged file) is skipped with
# its complaint. A block whose bytes hold an Amstrad CPC record has CRCs instead of a ROM
# checksum: zarvel gives no verdict for it, and only its header (none) is compared.
set -uo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 ZARVEL TAPE..." >&2
  exit 2
fi
zarvel=$1
shift
for tool in tzxlist jq; do
  if ! command -v $tool >/dev/null; then
    echo "FAIL: $tool is missing; bash scripts/setup.sh installs it" >&2
    exit 1
  fi
done

# tzxlist shows each byte of a name outside printable ASCII as "?"; zarvel's safe tape text
# shows a control byte as its control picture and a byte that is not UTF-8 as U+FFFD, one
# character either way, which is compared as "?" too.
#
# One line per standard speed block: "TYPE|NAME|NUMBERS|VERDICT", NUMBERS the line, or the
# start and length, or the array's letter; empty fields for a block without a header.
tzxlist_headers() {
  tzxlist "$1" | awk '
    function flush() {
      if (in_block) print type "|" name "|" numbers "|" verdict
      in_block = 0; type = ""; name = ""; numbers = ""; verdict = ""
    }
    /^  Block type 0x/ { flush(); in_block = ($3 == "0x10"); next }
    in_block && /^  (Program|Bytes|Number array|Character array): "/ {
      type = $0; sub(/^  /, "", type); sub(/: ".*/, "", type)
      rest = $0; sub(/^[^"]*"/, "", rest)
      name = substr(rest, 1, index(rest, "\"") - 1)
      rest = substr(rest, index(rest, "\"") + 1)
      gsub(/(LINE|CODE|DATA)/, "", rest); gsub(/[^0-9a-z]+/, " ", rest)
      gsub(/^ +| +$/, "", rest); numbers = rest
    }
    in_block && /^  Checksum: / { verdict = ($0 ~ /PASS/) ? "ok" : "bad" }
    END { flush() }'
}

zarvel_headers() {
  "$zarvel" inspect --json "$1" 2>/dev/null | jq -r '
    .blocks[] | select(.name == "StandardSpeedDataBlock") |
    (.spectrum_header // {}) as $h |
    ($h.text // "" | sub("^[^\"]*\"[^\"]*\""; "") | gsub("(LINE|CODE|DATA)"; "") |
      gsub("[^0-9a-z]+"; " ") | gsub("^ +| +$"; "")) as $numbers |
    "\($h.type // "")|\($h.name // "" | gsub("[^ -~]"; "?"))|\($numbers)|\(.checksum // "-")"'
}

failures=0
checked=0
headers=0
for tape in "$@"; do
  name=$(basename "$tape")
  if ! theirs=$(tzxlist_headers "$tape" 2>&1) || ! tzxlist "$tape" >/dev/null 2>&1; then
    echo "skipped $name: tzxlist cannot list it: $(tzxlist "$tape" 2>&1 >/dev/null | head -1)"
    continue
  fi
  if ! ours=$(zarvel_headers "$tape"); then
    echo "FAIL $name: zarvel inspect --json failed"
    failures=$((failures + 1))
    continue
  fi
  # A block zarvel gives no verdict (a CPC record) takes tzxlist's, so only its header counts.
  if [ -n "$ours" ]; then
    ours=$(awk -F'|' 'NR == FNR { verdict[FNR] = $4; next }
                      $4 == "-" { $4 = verdict[FNR] } { print }' OFS='|' \
             <(echo "$theirs") <(echo "$ours"))
  fi
  checked=$((checked + 1))
  if [ "$theirs" != "$ours" ]; then
    echo "FAIL $name: the headers or checksums differ (< tzxlist, > zarvel; TYPE|NAME|NUMBERS|VERDICT)"
    diff <(echo "$theirs") <(echo "$ours") | head -20
    failures=$((failures + 1))
  else
    count=$(grep -c '^[A-Z]' <<<"$theirs")
    bad=$(grep -c '|bad$' <<<"$theirs")
    headers=$((headers + count))
    echo "ok $name: $(grep -c . <<<"$theirs") standard blocks, $count headers, $bad bad checksums"
  fi
done

echo "$checked tapes compared ($headers headers), $failures failures"
[ $failures -eq 0 ] && [ $checked -gt 0 ]
