#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-14 in build-fuzz/, replays the findings kept in
# tests/regressions/, then runs each target for SECONDS (default 60) from a seed corpus made
# in a temporary folder: tapes from the test tape builder, the real tapes, and the data
# block payloads of both. A finding stops the script with its input in build-fuzz/artifacts/.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
bash scripts/setup.sh
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="$(command -v clang++-14)" \
  -DZARVEL_FUZZ=ON -DZARVEL_BUILD_TESTS=OFF -DZARVEL_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j2

tapes="${ZARVEL_SHARED_TAPES:-}"
for candidate in ../shared/tapes /work/shared/tapes; do
  [ -z "$tapes" ] && [ -d "$candidate" ] && tapes="$candidate"
done
real=()
[ -n "$tapes" ] && real=("$tapes"/*.tzx "$tapes"/*.cdt)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
build-fuzz/fuzz/zarvel_fuzz_corpus "$work/seeds-tape" "$work/seeds-cpc" "${real[@]}"
# The decoder's seed: the start of the example tape's sound at 8000 Hz, after the two bytes
# that pick the rate (8000 Hz, the Spectrum) and the size of the pieces. The file is cut by
# head first: a tail cut short by head dies of SIGPIPE, which pipefail makes the script's end.
mkdir -p "$work/seeds-decode"
build-fuzz/zarvel convert -s 8000 -o "$work/hello.wav" examples/hello.tzx
{ printf '\x00\x10'; head -c 16044 "$work/hello.wav" | tail -c +45; } >"$work/seeds-decode/hello"
mkdir -p build-fuzz/artifacts

for target in read_tape render cpc_record decode; do
  fuzzer="build-fuzz/fuzz/zarvel_fuzz_$target"
  seeds="$work/seeds-tape"
  max_len=1024
  [ "$target" = cpc_record ] && seeds="$work/seeds-cpc"
  # A pilot tone alone takes thousands of samples.
  [ "$target" = decode ] && seeds="$work/seeds-decode" && max_len=16384
  kept=(tests/regressions/"$target"/*)
  if [ -e "${kept[0]}" ]; then
    echo "== $target: replaying ${#kept[@]} kept findings"
    "$fuzzer" -timeout=10 "${kept[@]}" >"$work/$target-replay.log" 2>&1 || {
      cat "$work/$target-replay.log"
      exit 1
    }
  fi
  echo "== $target: fuzzing for ${seconds}s"
  mkdir -p "$work/corpus-$target"
  status=0
  "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 \
    -max_len="$max_len" -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$target-" \
    "$work/corpus-$target" "$seeds" >"$work/$target.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 80 "$work/$target.log"
    echo "$target: finding kept in build-fuzz/artifacts/" >&2
    exit 1
  fi
  grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)' "$work/$target.log" || true
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$work/$target.log" || true
done
echo "fuzz: all targets ran clean"
