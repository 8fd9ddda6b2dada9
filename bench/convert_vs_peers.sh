#!/usr/bin/env bash
# Times `zarvel convert` against other tape-to-WAV converters on the same tapes at the same
# rate, in one run so that a busy machine weighs on all of them alike:
#   - tape2wav (Debian's fuse-emulator-utils), the reference of every ratio;
#   - castool (Debian's mame-tools), when installed; it writes 44100 Hz only.
# Tapes: 40 KiB and 400 KiB of standard blocks made by zarvel_make_bench_tape, and the largest
# tape of the shared test folder. For each converter and tape it reports the mean time
# (hyperfine), the samples written per second of that time and per second of processor time
# (user + system: what a busy machine distorts least), counted in the converter's own WAV, and
# the peak resident memory (/usr/bin/time), with their ratios to tape2wav's.
#
#   bench/convert_vs_peers.sh [BUILD_DIR]
#
# Environment: RATE (44100), RUNS (5 timed runs after one warm-up), OUT_DIR (/dev/shm, so the
# WAV files stay in the page cache and the disk is not what is measured), TAPES_DIR (the
# build's ZARVEL_SHARED_TAPES).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
rate=${RATE:-44100}
runs=${RUNS:-5}
out_dir=${OUT_DIR:-/dev/shm}
[ -d "$out_dir" ] || out_dir=${TMPDIR:-/tmp}

for tool in hyperfine tape2wav soxi /usr/bin/time; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing; install it with: bash scripts/setup.sh" >&2
    exit 1
  fi
done
have_castool=false
if command -v castool >/dev/null && [ "$rate" -eq 44100 ]; then have_castool=true; fi

cmake --build "$build" --target zarvel zarvel_make_bench_tape >/dev/null
zarvel=$build/zarvel
tapes_dir=${TAPES_DIR:-$(sed -n 's/^ZARVEL_SHARED_TAPES:PATH=//p' "$build/CMakeCache.txt")}

work=$(mktemp -d "$out_dir/zarvel-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
tapes=()
for kib in 40 400; do
  "$build/bench/zarvel_make_bench_tape" "$kib" "$work/bench-${kib}KiB.tzx"
  tapes+=("$work/bench-${kib}KiB.tzx")
done
if [ -d "$tapes_dir" ]; then
  largest=$(find "$tapes_dir" -maxdepth 1 -name '*.tzx' -printf '%s %p\n' | sort -n | tail -1 |
    cut -d' ' -f2-)
  [ -n "$largest" ] && tapes+=("$largest")
fi

echo "$("$zarvel" --version | head -1), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "rate $rate Hz, $runs runs per command, output in $out_dir"
for tape in "${tapes[@]}"; do
  name=$(basename "$tape")
  names=(zarvel tape2wav)
  commands=("$zarvel convert -s $rate $tape -o $work/zarvel.wav"
    "tape2wav -r $rate $tape $work/tape2wav.wav")
  if $have_castool; then
    names+=(castool)
    commands+=("castool convert tzx $tape $work/castool.wav")
  fi
  hyperfine_args=(-N --style none --warmup 1 --runs "$runs" --export-csv "$work/times.csv")
  for i in "${!names[@]}"; do hyperfine_args+=(-n "${names[$i]}" "${commands[$i]}"); done
  hyperfine "${hyperfine_args[@]}" >/dev/null 2>"$work/hyperfine.log"

  declare -A mean=() stddev=() cpu=() samples=() rss=()
  while IFS=, read -r command m s _median user system _; do
    mean[$command]=$m
    stddev[$command]=$s
    cpu[$command]=$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')
  done < <(tail -n +2 "$work/times.csv")
  for i in "${!names[@]}"; do
    tool=${names[$i]}
    samples[$tool]=$(soxi -s "$work/$tool.wav")
    # shellcheck disable=SC2086  # the command line is split into its words on purpose
    rss[$tool]=$(/usr/bin/time -f %M ${commands[$i]} 2>&1 >/dev/null | tail -1)
  done

  echo
  echo "$name ($(stat -c %s "$tape") bytes, $(soxi -d "$work/zarvel.wav") of signal)"
  printf '  %-9s %9s %7s %11s %10s %7s %10s %7s %9s %7s\n' converter "time (s)" "±" samples \
    "Msample/s" ratio "Ms/cpu-s" ratio "peak RSS" ratio
  for tool in "${names[@]}"; do
    awk -v tool="$tool" -v m="${mean[$tool]}" -v s="${stddev[$tool]}" -v c="${cpu[$tool]}" \
      -v n="${samples[$tool]}" -v r="${rss[$tool]}" -v rm="${mean[tape2wav]}" \
      -v rc="${cpu[tape2wav]}" -v rn="${samples[tape2wav]}" -v rr="${rss[tape2wav]}" 'BEGIN {
        wall = n / m; cpu = n / c
        printf "  %-9s %9.3f %7.3f %11d %10.1f %6.2fx %10.1f %6.2fx %6.1f MB %6.2fx\n",
               tool, m, s, n, wall / 1e6, wall / (rn / rm), cpu / 1e6, cpu / (rn / rc),
               r / 1024, r / rr
      }'
  done
  if grep -q outliers "$work/hyperfine.log"; then
    echo "  (hyperfine saw statistical outliers: the machine was busy)"
  fi
  rm -f "$work"/*.wav
done
