#!/usr/bin/env bash
# Sets up the machine (Debian packages) and builds build/zarvel, the tests and benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh "$@"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZARVEL_BUILD_TESTS=ON -DZARVEL_BUILD_BENCH=ON >/dev/null
cmake --build build
