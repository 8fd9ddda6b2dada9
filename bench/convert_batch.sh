#!/usr/bin/env bash
# Times one `zarvel convert` of a whole folder of tapes with -j 1 and with -j 2 (and -j N for
# every N given), in one run so that a busy machine weighs on all of them alike, and reports
# each mean time (hyperfine) with its ratio to -j 1's. The goal on a 2-core machine: -j 2 at
# most 0.6 of -j 1.
#
#   bench/convert_batch.sh [BUILD_DIR] [N...]
#
# Environment: RUNS (10 timed runs after one warm-up), OUT_DIR (/dev/shm, so the WAV files
# stay in the page cache and the disk is not what is measured), TAPES_DIR (the build's
# ZARVEL_SHARED_TAPES; every .tzx and .cdt file in it).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
shift || true
jobs=(1 2 "$@")
runs=${RUNS:-10}
out_dir=${OUT_DIR:-/dev/shm}
[ -d "$out_dir" ] || out_dir=${TMPDIR:-/tmp}

if ! command -v hyperfine >/dev/null; then
  echo "hyperfine is missing; install it with: bash scripts/setup.sh" >&2
  exit 1
fi
cmake --build "$build" --target zarvel >/dev/null
zarvel=$build/zarvel
tapes_dir=${TAPES_DIR:-$(sed -n 's/^ZARVEL_SHARED_TAPES:PATH=//p' "$build/CMakeCache.txt")}
if [ ! -d "$tapes_dir" ]; then
  echo "no tapes folder ($tapes_dir); set TAPES_DIR" >&2
  exit 1
fi

work=$(mktemp -d "$out_dir/zarvel-batch-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/tapes" "$work/out"
cp "$tapes_dir"/*.tzx "$tapes_dir"/*.cdt "$work/tapes/" 2>/dev/null || true
tapes=("$work"/tapes/*)
count=${#tapes[@]}
bytes=$(cat "${tapes[@]}" | wc -c)

echo "$("$zarvel" --version | head -1), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "$count tapes ($bytes bytes) from $tapes_dir, $runs runs per command, output in $out_dir"
hyperfine_args=(-N --style none --warmup 1 --runs "$runs" --export-csv "$work/times.csv")
for n in "${jobs[@]}"; do
  hyperfine_args+=(-n "j$n" "$zarvel convert -j $n -o $work/out/ ${tapes[*]}")
done
hyperfine "${hyperfine_args[@]}" >/dev/null 2>"$work/hyperfine.log"
wavs=$(cat "$work"/out/*.wav | wc -c)

echo "$(ls "$work/out" | wc -l) WAV files, $wavs bytes, each run"
printf '  %-6s %9s %7s %9s %7s\n' jobs "time (s)" "±" "cpu (s)" ratio
first=
while IFS=, read -r command mean stddev _median user system _; do
  [ -n "$first" ] || first=$mean
  awk -v c="$command" -v m="$mean" -v s="$stddev" -v u="$user" -v y="$system" -v f="$first" \
    'BEGIN { printf "  %-6s %9.3f %7.3f %9.3f %6.2fx\n", c, m, s, u + y, m / f }'
done < <(tail -n +2 "$work/times.csv")
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
if grep -q outliers "$work/hyperfine.log"; then
  echo "(hyperfine saw statistical outliers: the machine was busy)"
fi
