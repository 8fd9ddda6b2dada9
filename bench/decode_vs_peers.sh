#!/usr/bin/env bash
# decode against audio2tape (Debian's fuse-emulator-utils) on the same damaged recordings:
# zarvel's own WAVs of real tapes, put through a tape-like chain (bench/degrade_main.cc,
# seeded, so runs repeat; sox and lame for the 8-bit and MP3 rows). Each cell is the data blocks
# that came back byte for byte, of all the tape has, then in brackets how many blocks decode
# reported "checksum ok" whose bytes are no block of the tape's (a verdict that misleads), and
# after a slash how many it reported "likely" that are wrong (how far that verdict holds).
# Rows with noise are run with each seed of SEEDS (default 1 2 3 4) and their cells summed over
# them, as one seed's noise can be kind or unkind to a block. audio2tape gets 0.5 s of silence before
# and a closing edge after each recording, which it needs (zarvel gets the recording as it is),
# except in the "cut at both ends" row, where neither gets any.
# Then the time and peak memory of decode on recordings of 1, 5, 15 and 30 minutes (the three
# tapes last 7, so the 5-minute one ends inside rana_rama's long block and the others hold it
# whole: memory follows the longest block, not the recording's length).
#   [SEEDS="1 2"] bash bench/decode_vs_peers.sh [BUILD_DIR]   (default build/; zarvel,
#                          zarvel_degrade and zarvel_decode_compare must be built there)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
zarvel="$build/zarvel"
degrade="$build/bench/zarvel_degrade"
compare="$build/bench/zarvel_decode_compare"
tapes_dir="${ZARVEL_SHARED_TAPES:-../shared/tapes}"
[ -d "$tapes_dir" ] || tapes_dir=/work/shared/tapes
tapes=(rotatrix.tzx lifeguard.tzx rana_rama.tzx cpcrogue.cdt)
read -r -a seeds <<<"${SEEDS:-1 2 3 4}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

have_audio2tape=0
command -v audio2tape >/dev/null && have_audio2tape=1
have_lame=0
command -v lame >/dev/null && have_lame=1

rows=(
  "clean|"
  "cut at both ends|--cut"
  "band limit 150 Hz-3 kHz|--band"
  "band limit, 20 dB SNR|--band --snr 20"
  "band limit, 15 dB SNR|--band --snr 15"
  "band limit, 10 dB SNR|--band --snr 10"
  "band limit, 6 dB SNR|--band --snr 6"
  "band limit, 4 dB SNR|--band --snr 4"
  "peak -40 dBFS|--peak -40"
  "DC offset 1/4 FS|--offset 0.25 --peak -3"
  "inverted|--invert"
  "10 % slow|--speed 0.9"
  "10 % fast|--speed 1.1"
  "0.5 % wow|--wow 0.005"
  "8-bit 22050 Hz|SOX8"
  "MP3 48 kbps|MP3"
)

for tape in "${tapes[@]}"; do
  "$zarvel" convert "$tapes_dir/$tape" -o "$work/${tape%.*}.wav" 2>/dev/null
done

# Silence before, a closing edge and silence after: what audio2tape needs to see every block.
pad_for_audio2tape() {
  sox -q "$1" -b 16 "$work/pad.wav" pad 0.5 0
  sox -q -n -r "$(soxi -r "$1")" -c 1 -b 16 "$work/edge.wav" synth 0.002 square 250 vol 0.5 \
    pad 0 0.5
  sox -q "$work/pad.wav" "$work/edge.wav" "$2"
}

printf '| damage | %s |\n' "$(printf '%s | ' "${tapes[@]}" | sed 's/ | $//')"
printf '|---|%s\n' "$(printf -- '---|%.0s' "${tapes[@]}")"
# Adds "a/b" to "c/d" as "a+c/b+d".
add_counts() {
  local x="${1:-0/0}" y="$2"
  echo "$((${x%/*} + ${y%/*}))/$((${x#*/} + ${y#*/}))"
}

for row in "${rows[@]}"; do
  name="${row%%|*}"
  opts="${row#*|}"
  row_seeds=(1)
  case "$opts" in *--snr*) row_seeds=("${seeds[@]}") ;; esac
  ((${#row_seeds[@]} > 1)) && name="$name, seeds ${row_seeds[*]}"
  cells=()
  for tape in "${tapes[@]}"; do
    base="${tape%.*}"
    ext="${tape##*.}"
    in="$work/$base.wav"
    damaged="$work/damaged.wav"
    if [ "$opts" = MP3 ] && ((!have_lame)); then
      cells+=("no lame")
      continue
    fi
    ours="" wrong=0 wrong_likely=0 theirs=""
    for seed in "${row_seeds[@]}"; do
      case "$opts" in
        SOX8) sox -q "$in" -r 22050 -b 8 "$damaged" ;;
        MP3)
          lame --quiet -b 48 "$in" "$work/damaged.mp3"
          lame --quiet --decode "$work/damaged.mp3" "$damaged"
          ;;
        *) "$degrade" "$in" "$damaged" $opts --seed "$seed" ;;
      esac
      "$zarvel" decode "$damaged" -o "$work/decoded.$ext" --json >"$work/report.json" 2>/dev/null ||
        true
      read -r counts false_ok false_likely < <("$compare" "$tapes_dir/$tape" \
        "$work/decoded.$ext" "$work/report.json" || true)
      ours="$(add_counts "$ours" "$counts")"
      wrong=$((wrong + false_ok))
      wrong_likely=$((wrong_likely + false_likely))
      if ((have_audio2tape)) && [ "$ext" = tzx ]; then
        if [ "$opts" != "--cut" ]; then
          pad_for_audio2tape "$damaged" "$work/padded.wav"
        else
          sox -q "$damaged" -b 16 "$work/padded.wav"
        fi
        rm -f "$work/theirs.tzx"
        audio2tape "$work/padded.wav" "$work/theirs.tzx" >/dev/null 2>&1 || true
        counted="$("$compare" "$tapes_dir/$tape" "$work/theirs.tzx" 2>/dev/null || true)"
        [ -n "$counted" ] || counted="0/${counts#*/}"
        theirs="$(add_counts "$theirs" "$counted")"
      fi
    done
    cells+=("$ours [$wrong/$wrong_likely] (${theirs:--})")
  done
  printf '| %s | %s |\n' "$name" "$(printf '%s | ' "${cells[@]}" | sed 's/ | $//')"
done
echo
echo "Cells: zarvel's data blocks back byte for byte / the tape's, summed over the row's seeds;"
echo "[blocks zarvel reported checksum ok whose bytes are no block of the tape's / those it"
echo "reported likely that are wrong]; (audio2tape's count; - where it cannot take part: CPC tapes)."
echo

# Speed and memory: the recording of the three Spectrum tapes, repeated to 1, 5, 15 and 30 minutes.
sox -q "$work"/rotatrix.wav "$work"/lifeguard.wav "$work"/rana_rama.wav "$work/all.wav"
for minutes in 1 5 15 30; do
  sox -q "$work/all.wav" "$work/long.wav" repeat 4 trim 0 "$((minutes * 60))"
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$zarvel" decode "$work/long.wav" \
    -o "$work/long.tzx" >/dev/null 2>&1 || true
  # time puts a line of its own first when the status is not 0.
  read -r wall user sys rss < <(tail -n 1 "$work/time")
  echo "decode of $minutes min at 44100 Hz: ${wall} s wall, ${user} s user + ${sys} s system, peak ${rss} KB"
  if ((have_audio2tape)); then
    /usr/bin/time -f "%e %M" -o "$work/time" audio2tape "$work/long.wav" "$work/theirs.tzx" \
      >/dev/null 2>&1 || true
    read -r wall rss < <(tail -n 1 "$work/time")
    echo "  audio2tape on the same: ${wall} s wall, peak ${rss} KB"
  fi
done
