#!/usr/bin/env bash
# CPU time of `zarvel play` over a fixed span while its view updates in a tmux window,
# with SDL's dummy audio driver at 44100 samples per second. Prints the share of one core.
# Usage: bench/play_cpu.sh [zarvel binary] [tape] [seconds measured]
set -euo pipefail
binary=$(realpath "${1:-build/zarvel}")
tape=$(realpath "${2:-$(dirname "$0")/../../shared/tapes/action_pack_a.tzx}")
span=${3:-20}
warm_up=3  # start-up (banner, waveforms) is not what is measured
session="zarvel-cpu-$$"

tmux new-session -d -s "$session" -x 132 -y 40 \
  "exec env SDL_AUDIODRIVER=dummy '$binary' play --sample-rate 44100 '$tape'"
trap 'tmux kill-session -t "$session" 2>/dev/null || true' EXIT
pid=$(tmux display -p -t "$session" '#{pane_pid}')
sleep "$warm_up"

ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }  # user + system, all threads
hz=$(getconf CLK_TCK)
start_ticks=$(ticks)
start_ns=$(date +%s%N)
sleep "$span"
end_ticks=$(ticks)
end_ns=$(date +%s%N)
if ! tmux capture-pane -p -t "$session" | grep -q "Playing block"; then
  echo "the view was not showing a playing block" >&2
  exit 1
fi
tmux send-keys -t "$session" q

awk -v t=$((end_ticks - start_ticks)) -v hz="$hz" -v ns=$((end_ns - start_ns)) 'BEGIN {
  cpu = t / hz; wall = ns / 1e9
  printf "play: %.2f s of CPU in %.2f s: %.2f%% of one core\n", cpu, wall, 100 * cpu / wall
}'
