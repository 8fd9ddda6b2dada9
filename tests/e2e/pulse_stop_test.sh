#!/usr/bin/env bash
# `zarvel play --follow-flow` through a throwaway PulseAudio server, recorded from its null
# sink's monitor: a tape whose pilot is a loop and which stops after it. The tape must fall
# silent at the stop block, the view naming the block, for as long as nobody presses a key;
# after space the rest plays. With the one long silence taken out, what was heard must be
# exactly the pulse train that `zarvel convert --follow-flow` writes for the tape.
# Usage: pulse_stop_test.sh PATH_TO_ZARVEL
set -euo pipefail

zarvel=${1:?usage: $0 PATH_TO_ZARVEL}
wait_at_stop=1.5  # seconds between the stop showing and space

. "$(dirname "$0")/pulse_server.sh"

# Block 1 loop start (3 times), 2 a tone of 100 pulses, 3 loop end, 4 stop the tape,
# 5 two sync-like pulses, 6 four data bytes and a 100 ms pause.
tape=$work/stop.tzx
{
  printf 'ZXTape!\x1a\x01\x14'
  printf '\x24\x03\x00'
  printf '\x12\x78\x08\x64\x00'
  printf '\x25'
  printf '\x20\x00\x00'
  printf '\x13\x02\x9b\x02\xdf\x02'
  printf '\x14\x57\x03\xae\x06\x08\x64\x00\x04\x00\x00\xa5\x0f\xf0\x3c'
} >"$tape"

"$zarvel" convert --follow-flow -s "$rate" -o "$work/expected.wav" "$tape" ||
  fail "convert failed"

start_pulse_server "$rate"

start_recording "$rate" "$work/heard.raw"
play_in_tmux "$work/status" "$zarvel" play --follow-flow "$tape"
stopped=
for _ in $(seq 300); do
  if tmux -L "$tmux_socket" capture-pane -p 2>/dev/null | grep -q 'STOP BLOCK 004'; then
    stopped=yes
    break
  fi
  [ -f "$work/status" ] && break
  sleep 0.1
done
if [ -z "$stopped" ]; then
  tmux -L "$tmux_socket" capture-pane -p 2>/dev/null || true
  fail "the tape did not stop at block 4"
fi
sleep "$wait_at_stop"
[ ! -f "$work/status" ] || fail "play ended while the tape was stopped"
tmux -L "$tmux_socket" send-keys ' '
wait_for_file "$work/status" "play did not finish within 30 s of space"
[ "$(cat "$work/status")" = 0 ] || fail "play exited with status $(cat "$work/status")"
stop_recording

python3 - "$(dirname "$0")" "$work/expected.wav" "$work/heard.raw" "$rate" "$wait_at_stop" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from pulse_trains import difference, merged, recorded_runs, wav_runs

rate, waited = int(sys.argv[4]), float(sys.argv[5])
expected, _ = wav_runs(sys.argv[2])
heard, _ = recorded_runs(sys.argv[3])

# The tape's own silences are short; the stop is the only one of half a second or more.
long_silences = [i for i, (lvl, n) in enumerate(heard) if lvl == 0 and n >= rate // 2]
if len(long_silences) != 1:
    sys.exit(f"FAIL: {len(long_silences)} silences of half a second or more heard, not one")
stop = long_silences[0]
gap = heard[stop][1] / rate
print(f"silent at the stop for {gap:.2f} s (space after {waited} s)")
if gap < waited - 0.3:
    sys.exit(f"FAIL: the stop lasted {gap:.2f} s, less than the {waited} s before space")
if not expected or stop == 0:
    sys.exit("FAIL: nothing was heard before the stop")
if (differs := difference(expected, merged(heard[:stop] + heard[stop + 1:]))):
    sys.exit(f"FAIL: {differs}")
print(f"around the stop, the recorded pulse train matches convert's ({len(expected)} runs)")
PY
