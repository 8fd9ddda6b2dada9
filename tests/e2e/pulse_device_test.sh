#!/usr/bin/env bash
# Choosing the output device, through a throwaway PulseAudio server with two null sinks: the
# default one and one described as "Zarvel-Second-Output". `play --list-devices` lists both;
# `play --device Second` plays the tape on the second sink only (its recording is convert's
# pulse train, the default sink's is silence) and the settings name it; a name that picks no
# single device is a usage error that lists the devices.
# Usage: pulse_device_test.sh PATH_TO_ZARVEL
set -euo pipefail

zarvel=${1:?usage: $0 PATH_TO_ZARVEL}

. "$(dirname "$0")/pulse_server.sh"

# A pure tone of 1.8 s, two sync-like pulses and four data bytes followed by a 100 ms pause.
tape=$work/device.tzx
{
  printf 'ZXTape!\x1a\x01\x14'
  printf '\x12\x78\x08\xb8\x0b'
  printf '\x13\x02\x9b\x02\xdf\x02'
  printf '\x14\x57\x03\xae\x06\x08\x64\x00\x04\x00\x00\xa5\x0f\xf0\x3c'
} >"$tape"
"$zarvel" convert -s "$rate" -o "$work/expected.wav" "$tape" || fail "convert failed"

start_pulse_server "$rate"
second=zarvel_second
pactl load-module module-null-sink sink_name=$second rate=$rate format=float32le norewinds=1 \
  sink_properties=device.description=Zarvel-Second-Output >/dev/null ||
  fail "the second sink did not load"

export SDL_AUDIODRIVER=pulseaudio
listed=$("$zarvel" play --list-devices) || fail "--list-devices failed"
echo "devices: $(tr '\n' ';' <<<"$listed")"
grep -Fxq 'Zarvel-Second-Output' <<<"$listed" || fail "the second sink is not listed"
[ "$(wc -l <<<"$listed")" -ge 2 ] || fail "fewer than two devices listed"

status=0
"$zarvel" play --device 'No Such Output' "$tape" >"$work/out" 2>"$work/err" || status=$?
[ "$status" = 2 ] || fail "an unknown device gave status $status, not 2"
grep -Fq 'No single audio output device is named "No Such Output"; the devices are:' \
  "$work/err" || fail "no message for an unknown device: $(cat "$work/err")"
grep -Fxq '  Zarvel-Second-Output' "$work/err" || fail "the message does not list the devices"

# start_recording records the default sink; the second one is recorded here.
parec -d "$second.monitor" --format=float32le --channels=1 --rate="$rate" >"$work/second.raw" &
cleanup_pids+=("$!")
second_recording=$!
start_recording "$rate" "$work/default.raw"
play_in_tmux "$work/status" "$zarvel" play --device Second "$tape"
named=
for _ in $(seq 300); do
  if tmux -L "$tmux_socket" capture-pane -p 2>/dev/null | grep -Fq 'Device:      Zarvel-Second-Output'; then
    named=yes
    break
  fi
  [ -f "$work/status" ] && break
  sleep 0.05
done
[ -n "$named" ] || fail "the settings do not name the device"
wait_for_file "$work/status" "play did not finish within 30 s"
[ "$(cat "$work/status")" = 0 ] || fail "play exited with status $(cat "$work/status")"
stop_recording
kill "$second_recording"
wait "$second_recording" 2>/dev/null || true

python3 - "$(dirname "$0")" "$work/expected.wav" "$work/second.raw" "$work/default.raw" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from pulse_trains import difference, recorded_runs, wav_runs

expected, _ = wav_runs(sys.argv[2])
heard, _ = recorded_runs(sys.argv[3])
elsewhere, samples = recorded_runs(sys.argv[4])
if (differs := difference(expected, heard)):
    sys.exit(f"FAIL: on the chosen sink: {differs}")
if elsewhere:
    sys.exit(f"FAIL: the default sink heard {len(elsewhere)} runs of sound")
if samples == 0:
    sys.exit("FAIL: nothing was recorded from the default sink")
print(f"the chosen sink heard convert's {len(expected)} runs; the default one, "
      f"{samples} samples of silence")
PY
