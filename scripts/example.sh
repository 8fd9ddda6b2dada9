#!/usr/bin/env bash
# Set-up, build, then the main job on the bundled example tapes: list them, and convert the
# Spectrum tape to examples/hello.wav.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
build/zarvel inspect examples/hello.tzx
build/zarvel inspect examples/hello.cdt
build/zarvel convert examples/hello.tzx
echo "Wrote examples/hello.wav"
