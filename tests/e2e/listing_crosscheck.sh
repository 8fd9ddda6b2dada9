#!/usr/bin/env bash
# Lists every tape with Debian's tzxlist (fuse-emulator-utils) and with `zarvel inspect`, and
# checks that both see the same blocks: their number, their ids in order and the byte count of
# each data block (0x10, 0x11, 0x14, 0x15).
#
#   listing_crosscheck.sh ZARVEL TAPE...
#
# Damaged tapes may be listed differently: tzxlist gives up on the whole file at the first bad
# block, while zarvel reports the block, leaves it out and lists the blocks it can read, or
# refuses the tape ("No block of ... could be read") when there are none. Such tapes are named
# in `damaged` below with tzxlist's own complaint; for them the test checks that tzxlist still
# rejects the file with that complaint and that zarvel lists it or refuses it so, so an entry
# that no longer holds shows up.
set -uo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 ZARVEL TAPE..." >&2
  exit 2
fi
zarvel=$1
shift
if ! command -v tzxlist >/dev/null; then
  echo "FAIL: tzxlist is missing; install fuse-emulator-utils (bash scripts/setup.sh)" >&2
  exit 1
fi

# Measured with tzxlist 1.4.3 on the shared test tapes.
declare -A damaged=(
  [lsp_invalid.tzx]="unknown block type 0xff"
  [lsp_invalid_archiveinfo.tzx]="tzx_read_archive_info: not enough data in buffer"
  [lsp_invalid_custominfo.tzx]="tzx_read_data: not enough data in buffer"
  [lsp_invalid_gdb.tzx]="tzx_read_generalised_data: data extends beyond end of block"
  [lsp_invalid_hwinfo.tzx]="tzx_read_hardware: not enough data in buffer"
)

# "ID [BYTES]" per block from tzxlist; data blocks name their byte count in the line after the
# type: "Block length" (0x10), "Data length" (0x11, 0x14), "Length: N bytes" (0x15).
tzxlist_blocks() {
  tzxlist "$1" | awk '
    function flush() { if (id != "") print id (bytes != "" ? " " bytes : ""); id = ""; bytes = "" }
    /^  Block type 0x/ { flush(); id = tolower(substr($3, 3)); next }
    id ~ /^1[0145]$/ && bytes == "" &&
      /^  (Block length|Data length|Length): [0-9]+ bytes/ { line = $0; sub(/^[^:]*: /, "", line); split(line, w, " "); bytes = w[1] }
    END { flush() }'
}

# The same from `zarvel inspect`: the block line's name gives the id, data blocks lead with
# their byte count.
zarvel_blocks() {
  "$zarvel" inspect "$1" 2>/dev/null | awk '
    BEGIN {
      split("StandardSpeedDataBlock 10 TurboSpeedDataBlock 11 PureTone 12 PulseSequence 13 " \
            "PureDataBlock 14 DirectRecording 15 CSWRecording 18 GeneralizedDataBlock 19 " \
            "PauseOrStopTapeCommand 20 GroupStart 21 " \
            "GroupEnd 22 JumpToBlock 23 LoopStart 24 LoopEnd 25 CallSequence 26 " \
            "ReturnFromSequence 27 SelectBlock 28 StopTapeIf48K 2a SetSignalLevel 2b " \
            "TextDescription 30 MessageBlock 31 ArchiveInfo 32 HardwareTypeBlock 33 " \
            "EmulationInfo 34 CustomInfoBlock 35 SnapshotBlock 40 InstructionsBlock 49 " \
            "GlueBlock 5a", pairs, " ")
      for (i = 1; i < length(pairs); i += 2) ids[pairs[i]] = pairs[i + 1]
    }
    /^Block +[0-9]+\/ *[0-9]+: / {
      sub(/^Block +[0-9]+\/ *[0-9]+: /, "")
      name = $0; sub(/:.*/, "", name)
      if (name == "UnsupportedBlockTypeBlock" || name == "UndefinedBlockTypeBlock") {
        match($0, /\(0x[0-9a-f]+\)$/)
        id = substr($0, RSTART + 3, RLENGTH - 4)
        if (length(id) == 1) id = "0" id
      } else if (name in ids) {
        id = ids[name]
      } else {
        id = "?" name
      }
      bytes = ""
      if (id ~ /^1[0145]$/) { rest = $0; sub(/^[^:]*: +/, "", rest); split(rest, w, " "); bytes = w[1] }
      print id (bytes != "" ? " " bytes : "")
    }'
}

failures=0
checked=0
for tape in "$@"; do
  name=$(basename "$tape")
  if [ -n "${damaged[$name]+x}" ]; then
    complaint=$(tzxlist "$tape" 2>&1 >/dev/null)
    status=$?
    if [ $status -eq 0 ] || ! grep -qF "${damaged[$name]}" <<<"$complaint"; then
      echo "FAIL $name: listed as damaged, but tzxlist now says (status $status): $complaint"
      failures=$((failures + 1))
    elif ! ours_err=$("$zarvel" inspect "$tape" 2>&1 >/dev/null) &&
      ! grep -qF "No block of $tape could be read" <<<"$ours_err"; then
      echo "FAIL $name: zarvel inspect failed on the damaged tape: $ours_err"
      failures=$((failures + 1))
    else
      echo "damaged $name: tzxlist rejects it (${damaged[$name]}); zarvel lists what it can read"
    fi
    continue
  fi
  if ! theirs=$(tzxlist_blocks "$tape" 2>&1); then
    echo "FAIL $name: tzxlist failed: $theirs"
    failures=$((failures + 1))
    continue
  fi
  if ! ours=$(zarvel_blocks "$tape"); then
    echo "FAIL $name: zarvel inspect failed"
    failures=$((failures + 1))
    continue
  fi
  checked=$((checked + 1))
  if [ "$theirs" != "$ours" ]; then
    echo "FAIL $name: the listings differ (< tzxlist, > zarvel; one line per block: id [bytes])"
    diff <(echo "$theirs") <(echo "$ours") | head -20
    failures=$((failures + 1))
  else
    echo "ok $name: $(wc -l <<<"$ours") blocks"
  fi
done

echo "$checked tapes compared, $failures failures"
[ $failures -eq 0 ] && [ $checked -gt 0 ]
