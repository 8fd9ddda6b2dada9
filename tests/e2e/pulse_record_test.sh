#!/usr/bin/env bash
# `zarvel record` through a throwaway PulseAudio server: a tape converted to WAV is played
# into the null sink while record records its monitor, without a terminal. The data blocks
# of the tape written must be the original's byte for byte (both as TAP files by tapeconv),
# for a Spectrum tape stopped by SIGTERM and recorded from the device --device names, and a
# CPC tape stopped by --seconds and recorded from the default input; the audio kept must
# decode to the same tape again. SDL lists no monitor sources, so the one named is a source
# remapped from the monitor. Also: --list-devices names it, and a name that picks no capture
# device is a usage error that lists them.
# Usage: pulse_record_test.sh PATH_TO_ZARVEL EXAMPLES_FOLDER
set -euo pipefail

zarvel=${1:?usage: $0 PATH_TO_ZARVEL EXAMPLES_FOLDER}
examples=${2:?usage: $0 PATH_TO_ZARVEL EXAMPLES_FOLDER}
. "$(dirname "$0")/pulse_server.sh"
for tool in tapeconv cmp; do
  command -v "$tool" >/dev/null && continue
  [ -n "${CI:-}" ] && fail "$tool is missing (scripts/setup.sh installs it)"
  echo "$tool is missing: skipped"
  exit 77
done

start_pulse_server "$rate"
pactl load-module module-remap-source master="$sink.monitor" source_name=zarvel_input \
  source_properties=device.description=Zarvel-Input >/dev/null || fail "the source did not load"
pactl set-default-source "$sink.monitor" || fail "the default source was not set"
export SDL_AUDIODRIVER=pulseaudio

listed=$("$zarvel" record --list-devices) || fail "--list-devices failed"
echo "capture devices: $(tr '\n' ';' <<<"$listed")"
grep -Fxq 'Zarvel-Input' <<<"$listed" || fail "the remapped source is not listed"
set +e
"$zarvel" record --device 'no such device' -o "$work/none.tzx" </dev/null 2>"$work/unknown.err"
status=$?
set -e
[ "$status" = 2 ] || fail "an unknown device gave status $status, not 2"
grep -q 'No single audio capture device is named "no such device"' "$work/unknown.err" ||
  fail "an unknown device is told as: $(cat "$work/unknown.err")"
grep -Fxq '  Zarvel-Input' "$work/unknown.err" || fail "the usage error does not list the devices"
[ ! -e "$work/none.tzx" ] || fail "a usage error wrote the tape"

# NAME TAPE OUTPUT STOP [OPTION...]: records NAME's WAV played into the sink; STOP is
# "signal" (SIGTERM once the sound has been played) or a count of seconds for --seconds.
record_round_trip() {
  local name=$1 tape=$2 output=$3 stop=$4 pid status ext=${3##*.}
  shift 4
  "$zarvel" convert -s "$rate" -o "$work/$name.wav" "$tape" >/dev/null || fail "convert failed"
  local limit=()
  [ "$stop" = signal ] || limit=(--seconds "$stop")
  "$zarvel" record "$@" -o "$output" --keep-audio "$work/$name.flac" "${limit[@]}" \
    </dev/null >"$work/$name.out" 2>"$work/$name.err" &
  pid=$!
  cleanup_pids+=("$pid")
  sleep 0.5
  paplay -d "$sink" "$work/$name.wav" || fail "paplay failed"
  if [ "$stop" = signal ]; then
    sleep 0.5
    kill -TERM "$pid"
  fi
  set +e
  wait "$pid"
  status=$?
  set -e
  echo "--- record's report for $name (status $status):"
  cat "$work/$name.err"
  [ "$status" = 0 ] || fail "record of $name exited with status $status"
  tapeconv "$tape" "$work/$name.original.tap" 2>/dev/null || fail "tapeconv could not read $tape"
  tapeconv "$output" "$work/$name.recorded.tap" 2>/dev/null || fail "tapeconv could not read $output"
  cmp "$work/$name.original.tap" "$work/$name.recorded.tap" ||
    fail "the data blocks of $name did not come back byte for byte"
  [ -s "$work/$name.flac" ] || fail "no audio was kept for $name"
  "$zarvel" decode -o "$work/$name.again.$ext" "$work/$name.flac" 2>/dev/null ||
    fail "the kept audio of $name does not decode"
  tapeconv "$work/$name.again.$ext" "$work/$name.again.tap" 2>/dev/null
  cmp "$work/$name.original.tap" "$work/$name.again.tap" ||
    fail "the kept audio of $name does not decode to the same blocks"
  if [ "${json:-}" = 1 ]; then
    python3 -c 'import json, sys; r = json.load(open(sys.argv[1])); sys.exit(r.get("kept_audio") != sys.argv[2])' \
      "$work/$name.out" "$work/$name.flac" || fail "the JSON report does not name the kept audio"
  fi
  echo "$name: the data blocks came back byte for byte, live and from the kept audio"
}

record_round_trip hello "$examples/hello.tzx" "$work/hello.recorded.tzx" signal --device input
# The WAV is under 9 s of sound; the limit lets it end with its pause. With --json, whose
# report must name the kept audio.
json=1 record_round_trip hello_cpc "$examples/hello.cdt" "$work/hello_cpc.recorded.cdt" 12 --json
