#!/usr/bin/env bash
# Set-up, build, then the whole test suite; ctest prints its summary line last.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j2
