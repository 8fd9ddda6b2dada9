#!/usr/bin/env bash
# A tape's menu answered, through a throwaway PulseAudio server: the tape opens with a select
# block of two entries ("one": the next block, "two": the block after it). Followed, the tape
# stops there and the view lists the entries; the key 2 plays from the block entry 2 names.
# What was heard must be exactly what `zarvel convert` writes for the blocks from there on.
# Usage: pulse_select_test.sh PATH_TO_ZARVEL
set -euo pipefail

zarvel=${1:?usage: $0 PATH_TO_ZARVEL}

. "$(dirname "$0")/pulse_server.sh"

header() { printf 'ZXTape!\x1a\x01\x14'; }
# Entry 2's blocks: a tone of 400 pulses of 667 T-states, two sync-like pulses, four data bytes
# and a 100 ms pause.
chosen() {
  printf '\x12\x9b\x02\x90\x01'
  printf '\x13\x02\x9b\x02\xdf\x02'
  printf '\x14\x57\x03\xae\x06\x08\x64\x00\x04\x00\x00\xa5\x0f\xf0\x3c'
}
tape=$work/menu.tzx
{
  header
  printf '\x28\x0d\x00\x02'
  printf '\x01\x00\x03one'
  printf '\x02\x00\x03two'
  printf '\x12\x78\x08\x2c\x01'  # entry 1's block: 300 pulses of 2168 T-states
  chosen
} >"$tape"
{
  header
  chosen
} >"$work/chosen.tzx"
"$zarvel" convert -s "$rate" -o "$work/expected.wav" "$work/chosen.tzx" || fail "convert failed"

start_pulse_server "$rate"
start_recording "$rate" "$work/heard.raw"
play_in_tmux "$work/status" "$zarvel" play --follow-flow "$tape"
shown=
for _ in $(seq 300); do
  screen=$(tmux -L "$tmux_socket" capture-pane -p 2>/dev/null || true)
  if grep -Fq 'Choose: <1> one <2> two' <<<"$screen" && grep -Fq '** STOP BLOCK 001 **' <<<"$screen"
  then
    shown=yes
    break
  fi
  sleep 0.1
done
[ -n "$shown" ] || fail "the menu was not shown: $screen"
sleep 0.5
[ ! -f "$work/status" ] || fail "play ended at the menu"
tmux -L "$tmux_socket" send-keys 2
wait_for_file "$work/status" "play did not finish within 30 s of the choice"
[ "$(cat "$work/status")" = 0 ] || fail "play exited with status $(cat "$work/status")"
stop_recording

python3 - "$(dirname "$0")" "$work/expected.wav" "$work/heard.raw" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from pulse_trains import difference, recorded_runs, wav_runs

expected, _ = wav_runs(sys.argv[2])
heard, _ = recorded_runs(sys.argv[3])
if not expected:
    sys.exit("FAIL: convert wrote no sound")
if (differs := difference(expected, heard)):
    sys.exit(f"FAIL: {differs}")
print(f"after choosing entry 2, the recorded pulse train is convert's ({len(expected)} runs)")
PY
