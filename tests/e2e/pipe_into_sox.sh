#!/usr/bin/env bash
# `zarvel convert -o -` piped into sox: sox reads from the pipe, without a warning, the same
# rate and the same samples as from the file that `convert -o FILE` writes, with the default
# signal and with the signal options.
# Usage: pipe_into_sox.sh PATH_TO_ZARVEL TAPE...
set -euo pipefail

zarvel=${1:?usage: $0 PATH_TO_ZARVEL TAPE...}
shift

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for tool in sox soxi; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tape in "$@"; do
  for options in "" "--invert --volume 35 -s 22050"; do
    what="$(basename "$tape") ${options:-(defaults)}"
    # shellcheck disable=SC2086  # the options are split into their words on purpose
    "$zarvel" convert $options -o "$work/file.wav" "$tape"
    # shellcheck disable=SC2086
    "$zarvel" convert $options -o - "$tape" |
      sox -t wav - "$work/piped.wav" 2>"$work/sox.err"
    [ -s "$work/sox.err" ] && fail "$what: sox warned: $(cat "$work/sox.err")"
    for field in -r -c -b -s; do
      file=$(soxi "$field" "$work/file.wav")
      piped=$(soxi "$field" "$work/piped.wav")
      [ "$file" = "$piped" ] || fail "$what: soxi $field says $piped for the pipe, $file for the file"
    done
    sox "$work/file.wav" -t raw "$work/file.raw"
    sox "$work/piped.wav" -t raw "$work/piped.raw"
    cmp -s "$work/file.raw" "$work/piped.raw" || fail "$what: the samples differ"
    echo "$what: $(soxi -s "$work/file.wav") samples alike"
  done
done
