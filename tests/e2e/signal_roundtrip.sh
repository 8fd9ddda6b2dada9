#!/usr/bin/env bash
# Proves the converted signal with an independent decoder: `zarvel convert` renders the tape,
# audio2tape (Debian's fuse-emulator-utils) reads the WAV back into a tape, and the data bytes
# of every block must come back unchanged, compared as TAP files written by tapeconv.
#
#   signal_roundtrip.sh ZARVEL TAPE [--follow-flow] [REFERENCE]
#
# REFERENCE, when given, is the same program in plain standard blocks: the plan and the
# original bytes come from it, for a TAPE the fuse tools cannot plan from (generalized data,
# CSW recordings, a flow: tapeconv skips pilot pieces and loops, and the reader refuses
# return blocks). With --follow-flow, TAPE is converted following its flow (its pilots built
# by loops and calls, say).
#
# Exit status: 0 passed, 1 failed, 77 skipped (the tape is not a fair case, see `plan`).
# ZARVEL_ROUNDTRIP_MAX_SECONDS (default 300; 0 for no limit) skips tapes whose signal is
# longer, since audio2tape decodes at only about 20 to 30 times real time.
#
# What the decoder needs, measured with audio2tape 1.4.3:
# - silence before the first pilot (0.5 s here);
# - an edge after the last data bit: without one the last block is lost. So a burst of pulses
#   follows the signal after a little silence, starting at the level opposite to the last
#   level the signal held;
#   it is too short to make a byte, so it adds nothing to the tape;
# - an edge that ends the last pulse of every data block. A data block's own pause gives one
#   (the silent pause of a turbo block opens with a millisecond at the opposite level for
#   this: before it did, a turbo block with ROM timings, 5 bytes and a 1000 ms pause came back
#   as 4 bytes and 7 bits), and so does a pause block after a block with pause 0 (before it
#   did, the 1-byte block of lsp_trailing_pause.tzx came back as 7 bits);
# - a gap between data blocks: it reads the pilot of a block that follows another without a
#   pause as more data bits, whatever edge stands between them, so such tapes are skipped with
#   the reason. Measured on explodingplanets.tzx: its 6914-byte block with pause 0 came back as
#   7437 bytes, the 504 bytes of the next header's 8063 pilot pulses and that 19-byte header
#   run on to it;
# - timings near the ROM loader's: it tells pilot, sync and bits apart by pulse length;
# - whole bytes: it drops the bits of a last byte that a block plays only in part (it prints
#   "Error have incomplete byte"), so of such a byte only the bits that do come back are
#   compared.
set -uo pipefail

if [ $# -lt 2 ] || [ $# -gt 4 ] || { [ $# -eq 4 ] && [ "$3" != --follow-flow ]; }; then
  echo "usage: $0 ZARVEL TAPE [--follow-flow] [REFERENCE]" >&2
  exit 2
fi
zarvel=$1
converted=$2
convert_options=()
tape=$2
if [ "${3:-}" = --follow-flow ]; then
  convert_options=(--follow-flow)
  shift
fi
[ $# -eq 3 ] && tape=$3
max_seconds=${ZARVEL_ROUNDTRIP_MAX_SECONDS:-300}
readonly skip=77

# The built tapes come from the build: a test run on an unfinished build would otherwise read
# as a failed conversion.
for file in "$zarvel" "$converted" "$tape"; do
  if [ ! -e "$file" ]; then
    echo "FAIL: $file is missing; finish the build (cmake --build) before running the tests" >&2
    exit 1
  fi
done

for tool in audio2tape tapeconv tzxlist sox od cmp; do
  if ! command -v "$tool" >/dev/null; then
    echo "FAIL: $tool is missing; install it with: bash scripts/setup.sh" >&2
    exit 1
  fi
done

# Reads tzxlist's listing of the tape (file $1). First line: "run" or "skip REASON"; second
# line: the used bits of the last byte of each data block, in order.
plan() {
  awk -v max_seconds="$max_seconds" '
    function near(value, rom) { return value >= rom * 0.9 && value <= rom * 1.1 }
    function finish() {
      if (id == "") return
      n++; ids[n] = id; pauses[n] = pause; bytes[n] = length_bytes; used[n] = used_bits
      romlike[n] = id != "11" || (pilot_count >= 1000 && near(pilot, 2168) && near(zero, 855) &&
                                  near(one, 1710) && sync1 >= 667 * 0.65 && sync1 <= 667 * 1.35 &&
                                  sync2 >= 735 * 0.65 && sync2 <= 735 * 1.35)
      id = ""
    }
    /^  Block type 0x/ {
      finish()
      id = tolower(substr($3, 3)); pause = 0; length_bytes = 0; used_bits = 8
      pilot = pilot_count = sync1 = sync2 = zero = one = 0
      next
    }
    /^  Block length: [0-9]+ bytes/ { length_bytes = $3 }
    /^  Data length: [0-9]+ bytes/ { length_bytes = $3; used_bits = substr($5, 2) }
    /^  Pause length: [0-9]+ ms/ { pause = $3 }
    id == "20" && /^  Length: [0-9]+ ms/ { pause = $2 }
    /pilot pulses of/ { pilot_count = $1; pilot = $5 }
    /^  Sync pulses of/ { sync1 = $4; sync2 = $6 }
    /^  Data bits are/ { zero = $4; one = $7 }
    /^Total tape duration:/ { seconds = $4 * 60 + $6 }
    END {
      finish()
      reason = ""
      open = 0  # a data block with pause 0 that no pause block has followed yet
      for (i = 1; i <= n && reason == ""; i++) {
        if (ids[i] ~ /^1[2-9]$/) {
          reason = sprintf("block %d is a 0x%s block, not a standard or turbo data block", i, ids[i])
        } else if (ids[i] ~ /^1[01]$/) {
          if (!romlike[i]) {
            reason = sprintf("block %d has turbo timings far from the ROM loader\x27s", i)
          } else if (bytes[i] == 0) {
            reason = sprintf("block %d has no data bytes", i)
          } else if (open) {
            reason = sprintf("blocks %d and %d are joined by a 0 ms pause, and the decoder " \
                             "reads the pilot of the second as data bits of the first", open, i)
          }
          open = pauses[i] == 0 ? i : 0
          list = list " " used[i]
        } else if (ids[i] == "20" && pauses[i] > 0) {
          open = 0  # the pause gives the gap
        }
      }
      if (reason == "" && list == "") reason = "the tape has no data block"
      if (reason == "" && max_seconds > 0 && seconds > max_seconds) {
        reason = sprintf("its signal lasts %d s, over ZARVEL_ROUNDTRIP_MAX_SECONDS=%d", seconds,
                         max_seconds)
      }
      print reason == "" ? "run" : "skip " reason
      print substr(list, 2)
    }' "$1"
}

# "OFFSET LENGTH" of each record of a TAP file (two length bytes, then the bytes).
tap_records() {
  local file=$1 size offset length
  size=$(stat -c %s "$file")
  offset=0
  while [ "$offset" -lt "$size" ]; do
    length=$(od -An -j "$offset" -N 2 -tu2 --endian=little "$file" | tr -d ' ')
    echo "$((offset + 2)) $length"
    offset=$((offset + 2 + length))
  done
}

byte_at() { od -An -j "$2" -N 1 -tu1 "$1" | tr -d ' '; }

name=$(basename "$converted")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! tzxlist "$tape" >"$work/listing.txt" 2>"$work/tzxlist.log"; then
  echo "SKIP $name: tzxlist rejects the tape: $(cat "$work/tzxlist.log")"
  exit $skip
fi
planned=$(plan "$work/listing.txt")
verdict=$(sed -n 1p <<<"$planned")
read -r -a used_bits <<<"$(sed -n 2p <<<"$planned")"
if [ "$verdict" != "run" ]; then
  echo "SKIP $name: ${verdict#skip }"
  exit $skip
fi

if ! "$zarvel" convert "${convert_options[@]}" "$converted" -o "$work/signal.wav"; then
  echo "FAIL $name: zarvel convert failed"
  exit 1
fi

# The last level the signal held (pauses may end it in silence).
last=$(sox "$work/signal.wav" -t s16 - | tail -c 16000000 | od -An -v -td2 -w2 |
  awk '$1 != 0 { last = $1 } END { print last + 0 }')
if [ "$last" -eq 0 ]; then
  echo "FAIL $name: the signal holds no sample but silence"
  exit 1
fi
# A tenth of a second of silence, then four pulses about as long as a ROM 0 bit's, starting
# opposite to that level, then half a second of silence. The silence comes first because a tape
# that ends on a pulse ends with a millisecond at the opposite level, the edge that closes that
# pulse: a burst straight after it makes that millisecond a pulse the decoder reads as a broken
# bit, and the block is lost; after a pause, that millisecond runs into silence as here.
rate=$(soxi -r "$work/signal.wav")
samples=$(((rate + 2000) / 4000))
high='\xff\x7f' low='\x01\x80'
if [ "$last" -gt 0 ]; then first=$low second=$high; else first=$high second=$low; fi
pulse() { for ((s = 0; s < samples; s++)); do printf '%b' "$1"; done; }
{
  head -c $((rate / 10 * 2)) /dev/zero
  for _ in 1 2; do pulse "$first"; pulse "$second"; done
  head -c "$rate" /dev/zero
} >"$work/burst.raw"
if ! { sox -t s16 -r "$rate" -c 1 "$work/burst.raw" "$work/burst.wav" &&
  sox "$work/signal.wav" "$work/burst.wav" "$work/padded.wav" pad 0.5 0; }; then
  echo "FAIL $name: sox could not pad the signal"
  exit 1
fi

if ! audio2tape -r "$work/padded.wav" "$work/decoded.tzx" >"$work/audio2tape.log" 2>&1; then
  echo "FAIL $name: audio2tape failed:"
  cat "$work/audio2tape.log"
  exit 1
fi
if ! { tapeconv "$tape" "$work/original.tap" 2>/dev/null &&
  tapeconv "$work/decoded.tzx" "$work/decoded.tap" 2>/dev/null; }; then
  echo "FAIL $name: tapeconv could not write the TAP files"
  exit 1
fi

mapfile -t original < <(tap_records "$work/original.tap")
mapfile -t decoded < <(tap_records "$work/decoded.tap")
lengths() { local r out=""; for r in "$@"; do out+=" ${r#* }"; done; echo "${out# }"; }
fail() {
  echo "FAIL $name: $1"
  echo "  bytes per block, original: $(lengths "${original[@]}")"
  echo "  bytes per block, decoded:  $(lengths "${decoded[@]}")"
  echo "  audio2tape said:"
  sed 's/^/    /' "$work/audio2tape.log"
  exit 1
}

if [ ${#original[@]} -ne ${#used_bits[@]} ]; then
  fail "tapeconv wrote ${#original[@]} records for ${#used_bits[@]} data blocks"
fi
if [ ${#decoded[@]} -ne ${#original[@]} ]; then
  fail "${#original[@]} data blocks went in, ${#decoded[@]} came back"
fi
for i in "${!original[@]}"; do
  read -r at length <<<"${original[$i]}"
  read -r back_at back_length <<<"${decoded[$i]}"
  used=${used_bits[$i]}
  block=$((i + 1))
  whole=$length
  [ "$used" -lt 8 ] && whole=$((length - 1))
  if [ "$back_length" -ne "$length" ] && [ "$back_length" -ne "$whole" ]; then
    fail "data block $block: $length bytes went in, $back_length came back"
  fi
  if ! difference=$(cmp -i "$at:$back_at" -n "$whole" "$work/original.tap" "$work/decoded.tap"); then
    difference=${difference#*: }
    fail "data block $block differs from its ${difference%%,*}"
  fi
  if [ "$whole" -lt "$length" ] && [ "$back_length" -eq "$length" ]; then
    # The decoder completed the partial byte with the burst's bits: compare the played ones.
    mask=$(((0xff << (8 - used)) & 0xff))
    sent=$(byte_at "$work/original.tap" $((at + whole)))
    got=$(byte_at "$work/decoded.tap" $((back_at + whole)))
    if [ $((sent & mask)) -ne $((got & mask)) ]; then
      fail "data block $block: the $used played bits of its last byte differ ($sent, $got)"
    fi
  fi
done
echo "ok $name: ${#original[@]} data blocks came back with the same bytes ($(lengths "${original[@]}"))"
