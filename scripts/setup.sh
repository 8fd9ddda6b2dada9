#!/usr/bin/env bash
# Installs the Debian packages zarvel needs. Idempotent: runs apt-get only for packages that
# are missing.
#   scripts/setup.sh [program|all]   program: building and running zarvel alone;
#                                    all (the default): also testing, fuzzing and benchmarking
set -euo pipefail
profile="${1:-all}"

program=(
  build-essential cmake ninja-build pkg-config
  libcli11-dev libfmt-dev libexpected-dev libsndfile1-dev libsdl2-dev figlet zlib1g-dev
  nlohmann-json3-dev
)
rest=(
  clang-14 libgtest-dev libbenchmark-dev
  # Fuzzing and the sanitizer builds: libFuzzer and the sanitizers' runtimes for clang.
  libclang-rt-14-dev
  # End-to-end tests: a terminal to drive, a throwaway sound server to record.
  tmux pulseaudio pulseaudio-utils python3
  # Independent tools the cross-checks and benchmarks compare against.
  fuse-emulator-utils sox lame hyperfine time
  # The loading test: an emulated 48K Spectrum, run headless, and a free ROM for it.
  fuse-emulator-sdl opense-basic
  # The loading test on an emulated Amstrad CPC 464 (its ROM comes from the shared folder).
  mame
)

case "$profile" in
  program) packages=("${program[@]}") ;;
  all) packages=("${program[@]}" "${rest[@]}") ;;
  *) echo "usage: scripts/setup.sh [program|all]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
