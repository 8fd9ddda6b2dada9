#!/bin/bash
# Checks that #include lines under src/ only run downward through the layers below, that no
# folders include each other in a ring, and that nothing below the entry ends the process. A
# folder is a file's whole directory (tape/blocks apart from tape), so a subfolder is ranked
# and checked as a folder of its own.
# Run by the test suite; exits 1 on a fault.
#   usage: scripts/check-layers.sh [SOURCE_ROOT]   (default: the src/ beside this script)
set -euo pipefail

root=${1:-"$(dirname "$0")/../src"}

# Top to bottom; folders on one line are side by side and may include each other one way.
layers=(
  "app"                   # the entry: command line, the one error printer, the exit status
  "commands"              # convert, inspect, play
  "play terminal wav"     # playback and audio output, the terminal layer, the WAV output
  "signal decode"         # the tape as one signal; a recording decoded back into blocks
  "tape"                  # the file-format readers: TZX/CDT, TAP, CSW, PZX into blocks; writers
  "tape/blocks"           # the Block interface, the block table, one unit per block type
  "cpc waveform"          # CPC records; waveforms, timing, Config
  "record"                # the byte reader, read errors, data payloads
  "text"                  # UTF-8, the safe tape text, the failure type
)

declare -A rank
for i in "${!layers[@]}"; do
  for folder in ${layers[$i]}; do rank[$folder]=$i; done
done

faults=0
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT

while IFS= read -r -d '' file; do
  relative=${file#"$root"/}
  from=${relative%/*}
  if [[ -z ${rank[$from]+x} ]]; then
    echo "$relative: folder '$from' is in no layer (add it to scripts/check-layers.sh)"
    faults=1
    continue
  fi
  while IFS= read -r included; do
    to=${included%/*}
    [[ $to == "$included" || $to == "$from" ]] && continue
    if [[ -z ${rank[$to]+x} ]]; then
      echo "$relative: includes \"$included\" from folder '$to', which is in no layer"
      faults=1
    elif ((rank[$to] < rank[$from])); then
      echo "$relative: includes \"$included\", a layer above '$from'"
      faults=1
    else
      echo "$from $to" >>"$edges"
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find "$root" -type f \( -name '*.h' -o -name '*.cc' \) -print0 | sort -z)

# Only the entry ends the process; every layer below returns its failure.
if grep -rnE '\b(std::)?(exit|_exit|_Exit|quick_exit|abort)[[:space:]]*\(' "$root" \
    --include='*.h' --include='*.cc' --exclude-dir=app; then
  echo "the process is ended below the entry (above)"
  faults=1
fi

# Folders in one layer may depend on each other only one way.
if ! sort -u "$edges" | tsort >/dev/null 2>"$edges.loop"; then
  echo "folders include each other in a ring:"
  grep -v '^tsort: -: input contains a loop:' "$edges.loop" | sed 's/^tsort: /  /'
  faults=1
fi
rm -f "$edges.loop"

if ((faults)); then exit 1; fi
echo "layers hold: includes under $root run one way"
