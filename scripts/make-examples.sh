#!/usr/bin/env bash
# Rebuilds the example tapes in examples/ with the project's own tape builder.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target zarvel_make_examples
build/tests/zarvel_make_examples examples
