#!/bin/bash
# The layer check on small source trees: each case is one include that breaks the layers (or
# none), and the check must fail exactly on the broken ones, naming the offending file.
#   usage: tests/scripts/check_layers_test.sh CHECK_LAYERS_SCRIPT
set -uo pipefail

check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# case name | file to add | its include | expected: "ok" or a text the report must hold
cases=(
  "clean|tape/tzx_data.cc|tape/blocks/block.h|ok"
  "block includes a reader|tape/blocks/glue_block.cc|tape/tzx_data.h|a layer above 'tape/blocks'"
  "subfolder in no layer|tape/extra/x.cc|tape/blocks/block.h|folder 'tape/extra' is in no layer"
  "include of a subfolder in no layer|tape/y.cc|tape/extra/x.h|from folder 'tape/extra'"
  "ring inside one layer|terminal/buffer.cc|play/player.h|include each other in a ring"
)

for entry in "${cases[@]}"; do
  IFS='|' read -r name file include expected <<<"$entry"
  root="$work/src"
  rm -rf "$root"
  # The base tree: a reader on the blocks, and play on terminal (one way inside one layer).
  mkdir -p "$root/tape/blocks" "$root/play" "$root/terminal" "$root/text"
  echo '#include "text/utf8.h"' >"$root/tape/blocks/block.h"
  echo '#include "tape/blocks/block.h"' >"$root/tape/tzx_data.h"
  echo '#include "terminal/buffer.h"' >"$root/play/player.h"
  : >"$root/terminal/buffer.h"
  : >"$root/text/utf8.h"
  mkdir -p "$(dirname "$root/$file")"
  echo "#include \"$include\"" >>"$root/$file"

  output=$(bash "$check" "$root" 2>&1)
  status=$?
  if [[ $expected == ok ]]; then
    if ((status != 0)); then
      echo "FAIL $name: the check refused a layered tree:"
      echo "$output"
      failures=1
    fi
  elif ((status == 0)) || [[ $output != *"$expected"* ]]; then
    echo "FAIL $name: status $status, wanted a report holding \"$expected\":"
    echo "$output"
    failures=1
  fi
done

if ((failures)); then exit 1; fi
echo "the layer check holds every case"
