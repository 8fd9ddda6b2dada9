#!/usr/bin/env bash
# Set-up, build, then the main job on the bundled example tapes.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
build/zarvel inspect examples/hello.tzx
build/zarvel inspect examples/hello.cdt
