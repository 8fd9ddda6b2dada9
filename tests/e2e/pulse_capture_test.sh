#!/usr/bin/env bash
# Plays a short tape with `zarvel play` through a throwaway PulseAudio server whose only
# sink is a null sink, records that sink's monitor, and checks that the recorded pulse
# train (the run lengths of high, low and silent samples) is exactly the one that
# `zarvel convert` writes for the same tape at the same rate.
# Usage: pulse_capture_test.sh PATH_TO_ZARVEL
set -euo pipefail

zarvel=${1:?usage: $0 PATH_TO_ZARVEL}
rate=44100

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

[ -x "$zarvel" ] || fail "$zarvel is not an executable"
. "$(dirname "$0")/pulse_server.sh"
parec_pid=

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

parec -d "$sink.monitor" --format=float32le --channels=1 --rate=$rate >"$work/heard.raw" &
parec_pid=$!
cleanup_pids+=("$parec_pid")
sleep 0.3

# play needs a terminal; it ends by itself once the tape has been heard.
tmux -L "$tmux_socket" new-session -d -x 132 -y 40 \
  "SDL_AUDIODRIVER=pulseaudio '$zarvel' play '$tape'; echo \$? >'$work/status'"
for _ in $(seq 300); do
  [ -f "$work/status" ] && break
  sleep 0.1
done
if [ ! -f "$work/status" ]; then
  tmux -L "$tmux_socket" capture-pane -p 2>/dev/null || true
  fail "play did not finish within 30 s"
fi
[ "$(cat "$work/status")" = 0 ] || fail "play exited with status $(cat "$work/status")"
sleep 0.5
kill "$parec_pid"
wait "$parec_pid" 2>/dev/null || true
parec_pid=

python3 - "$work/expected.wav" "$work/heard.raw" <<'PY'
import array, sys, wave

def runs(levels):
    out = []
    for level in levels:
        if out and out[-1][0] == level:
            out[-1][1] += 1
        else:
            out.append([level, 1])
    # Silence around the tape is the server's, not the tape's.
    while out and out[0][0] == 0:
        out.pop(0)
    while out and out[-1][0] == 0:
        out.pop()
    return out

def level(x, high):
    return 1 if x > high / 2 else -1 if x < -high / 2 else 0

with wave.open(sys.argv[1]) as w:
    assert w.getnchannels() == 1 and w.getsampwidth() == 2, "convert wrote an unexpected WAV"
    pcm = array.array("h", w.readframes(w.getnframes()))
expected = runs(level(x, 32767) for x in pcm)
heard_samples = array.array("f")
with open(sys.argv[2], "rb") as f:
    heard_samples.frombytes(f.read())
heard = runs(level(x, 1.0) for x in heard_samples)

print(f"expected {len(expected)} runs ({len(pcm)} samples), heard {len(heard)} runs "
      f"({len(heard_samples)} samples)")
if not expected:
    sys.exit("FAIL: convert wrote no sound")
if heard != expected:
    for i, (e, h) in enumerate(zip(expected, heard)):
        if e != h:
            print(f"FAIL: run {i} differs: expected {e}, heard {h}", file=sys.stderr)
            break
    else:
        print(f"FAIL: {len(expected)} runs expected, {len(heard)} heard", file=sys.stderr)
    sys.exit(1)
print("the recorded pulse train matches convert's")
PY
