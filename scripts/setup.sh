#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking zarvel need.
# Idempotent: runs apt-get only for packages that are missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-14
  libcli11-dev libfmt-dev libexpected-dev libsndfile1-dev libsdl2-dev figlet
  libgtest-dev libbenchmark-dev
  tmux pulseaudio pulseaudio-utils
)
if [ "${1:-}" = "--extras" ]; then
  # Independent tools used by the cross-checks and benchmarks.
  packages+=(fuse-emulator-utils sox hyperfine time)
fi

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
