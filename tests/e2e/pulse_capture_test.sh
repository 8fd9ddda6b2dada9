#!/usr/bin/env bash
# Plays a short tape with `zarvel play` through a throwaway PulseAudio server whose only
# sink is a null sink, records that sink's monitor, and checks that the recorded pulse
# train (the run lengths of high, low and silent samples) is exactly the one that
# `zarvel convert` writes for the same tape at the same rate.
# Usage: pulse_capture_test.sh PATH_TO_ZARVEL
set -euo pipefail

zarvel=${1:?usage: $0 PATH_TO_ZARVEL}

. "$(dirname "$0")/pulse_server.sh"

# A text description (no sound), a pure tone, two sync-like pulses and four data bytes
# followed by a 100 ms pause: about a third of a second of sound.
tape=$work/capture.tzx
{
  printf 'ZXTape!\x1a\x01\x14'
  printf '\x30\x05e2e t'
  printf '\x12\x78\x08\x2c\x01'
  printf '\x13\x02\x9b\x02\xdf\x02'
  printf '\x14\x57\x03\xae\x06\x08\x64\x00\x04\x00\x00\xa5\x0f\xf0\x3c'
} >"$tape"

"$zarvel" convert -s "$rate" -o "$work/expected.wav" "$tape" || fail "convert failed"
[ -s "$work/expected.wav" ] || fail "convert wrote no WAV file"

start_pulse_server "$rate"

start_recording "$rate" "$work/heard.raw"
# play needs a terminal; it ends by itself once the tape has been heard.
play_in_tmux "$work/status" "$zarvel" play "$tape"
wait_for_file "$work/status" "play did not finish within 30 s"
[ "$(cat "$work/status")" = 0 ] || fail "play exited with status $(cat "$work/status")"
stop_recording

python3 - "$(dirname "$0")" "$work/expected.wav" "$work/heard.raw" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from pulse_trains import difference, recorded_runs, wav_runs

expected, expected_samples = wav_runs(sys.argv[2])
heard, heard_samples = recorded_runs(sys.argv[3])
print(f"expected {len(expected)} runs ({expected_samples} samples), heard {len(heard)} runs "
      f"({heard_samples} samples)")
if not expected:
    sys.exit("FAIL: convert wrote no sound")
if (differs := difference(expected, heard)):
    sys.exit(f"FAIL: {differs}")
print("the recorded pulse train matches convert's")
PY
