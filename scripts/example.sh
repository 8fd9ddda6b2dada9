#!/usr/bin/env bash
# Installs what building and running zarvel needs, builds build/zarvel alone, then the main
# job on the bundled example tapes: list them, and convert the Spectrum tape to
# examples/hello.wav. The tests, fuzzing and benchmarks come with scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh program
# The test and benchmark options are left as a configured build has them, so this does not
# undo scripts/build.sh; a fresh build folder starts without them.
if [ -f build/CMakeCache.txt ]; then
  cmake -S . -B build >/dev/null
else
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZARVEL_BUILD_TESTS=OFF -DZARVEL_BUILD_BENCH=OFF >/dev/null
fi
cmake --build build --target zarvel
build/zarvel inspect examples/hello.tzx
build/zarvel inspect examples/hello.cdt
build/zarvel convert examples/hello.tzx
echo "Wrote examples/hello.wav"
