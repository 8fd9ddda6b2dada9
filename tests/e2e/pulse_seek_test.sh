#!/usr/bin/env bash
# Seeking inside one long block, through a throwaway PulseAudio server: an 8-minute CSW
# recording (one block) starts playing; space pauses it, b goes back to its start and f eight
# times 10 s forward (past the held levels its first minute is mostly made of), which the view
# must show as 80.000 s; space plays on. What was heard after the pause must be exactly the
# pulse train that `zarvel convert` writes from sample 80 × 44100 on.
# Usage: pulse_seek_test.sh PATH_TO_ZARVEL TAPE   (TAPE: ultima_ratio.csw)
set -euo pipefail

zarvel=${1:?usage: $0 PATH_TO_ZARVEL TAPE}
tape=${2:?usage: $0 PATH_TO_ZARVEL TAPE}

[ -f "$tape" ] || { echo "no tape $tape: skipped"; exit 77; }
. "$(dirname "$0")/pulse_server.sh"

"$zarvel" convert -s "$rate" -o "$work/expected.wav" "$tape" || fail "convert failed"

# FILE WHAT: waits up to 30 s for the screen to show FILE's text.
wait_for_screen() {
  for _ in $(seq 300); do
    tmux -L "$tmux_socket" capture-pane -p 2>/dev/null | grep -Fq -- "$1" && return 0
    sleep 0.1
  done
  tmux -L "$tmux_socket" capture-pane -p 2>/dev/null || true
  fail "$2"
}

start_pulse_server "$rate"
start_recording "$rate" "$work/heard.raw"
play_in_tmux "$work/status" "$zarvel" play "$tape"
wait_for_screen 'Playing block 001/001' "play did not start"
sleep 0.5
tmux -L "$tmux_socket" send-keys ' '
wait_for_screen '** PAUSED **' "space did not pause"
tmux -L "$tmux_socket" send-keys b
wait_for_screen 'T:  0m 00s 000ms' "b did not go back to the start"
tmux -L "$tmux_socket" send-keys f
wait_for_screen 'T:  0m 10s 000ms' "f did not go 10 s forward"
for _ in $(seq 7); do
  tmux -L "$tmux_socket" send-keys f
  sleep 0.1
done
wait_for_screen 'T:  1m 20s 000ms' "f did not go on to 80 s"
tmux -L "$tmux_socket" capture-pane -p | grep -F 'B:  1m 20s 000ms' >/dev/null ||
  fail "the block's clock is not at 80 s"
sleep 1.5
tmux -L "$tmux_socket" send-keys ' '
sleep 4
tmux -L "$tmux_socket" send-keys q
wait_for_file "$work/status" "play did not quit"
[ "$(cat "$work/status")" = 0 ] || fail "play exited with status $(cat "$work/status")"
stop_recording

python3 - "$(dirname "$0")" "$work/expected.wav" "$work/heard.raw" "$rate" <<'PY'
import array, sys, wave
sys.path.insert(0, sys.argv[1])
from pulse_trains import level, recorded_runs, runs

rate = int(sys.argv[4])
with wave.open(sys.argv[2]) as w:
    pcm = array.array("h", w.readframes(w.getnframes()))
expected = runs(level(x, 32767) for x in pcm[80 * rate:])
heard, _ = recorded_runs(sys.argv[3])

# The pause is the longest silence heard; what follows it is the sound from the seek on.
silences = [(n, i) for i, (lvl, n) in enumerate(heard) if lvl == 0]
if not silences:
    sys.exit("FAIL: no pause heard")
gap, at = max(silences)
print(f"paused for {gap / rate:.2f} s")
if gap < rate:
    sys.exit(f"FAIL: the longest silence, {gap / rate:.2f} s, is not the pause")
after = heard[at + 1:]
if len(after) < 100:
    sys.exit(f"FAIL: only {len(after)} runs heard after the seek")
# q cut the last run short.
whole, last = after[:-1], after[-1]
if whole != expected[:len(whole)]:
    for i, (e, h) in enumerate(zip(expected, whole)):
        if e != h:
            sys.exit(f"FAIL: run {i} after the seek differs: expected {e}, heard {h}")
if last[0] != expected[len(whole)][0] or last[1] > expected[len(whole)][1]:
    sys.exit(f"FAIL: the last run heard, {last}, is not the start of {expected[len(whole)]}")
print(f"after the seek, {len(whole)} runs match convert's from sample {80 * rate}")
PY
