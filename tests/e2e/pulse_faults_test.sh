#!/usr/bin/env bash
# `zarvel play` in a shell in tmux, through a throwaway PulseAudio server and through SDL's
# dummy driver:
# - the server is stopped mid-play, the tape playing or paused: play ends within a second
#   with status 1 and "Error: audio output lost: ..." under the last frame, the terminal
#   restored;
# - q and Ctrl+C end it within the buffer time (200 ms) plus 100 ms, measured from the key to
#   the shell taking over again; the bound checked is a little looser, and the best of three
#   tries counts (a busy machine);
# - the screen after quitting: the last frame, two empty lines, then the prompt.
# Usage: pulse_faults_test.sh PATH_TO_ZARVEL
set -euo pipefail

zarvel=${1:?usage: $0 PATH_TO_ZARVEL}
quit_bound_ms=450  # the goal is 300; before the fix it took about 700 (pulse) and 1250 (dummy)
# A sanitized binary starts and exits slower (shadow memory, the leak scan at exit): still
# under the old times, so a return of the slow close fails here too.
if [ -n "${ASAN_OPTIONS:-}${TSAN_OPTIONS:-}" ]; then quit_bound_ms=650; fi

. "$(dirname "$0")/pulse_server.sh"

# Three pure tones of about 10 s each: long enough for any of the cases.
tape=$work/long.tzx
{
  printf 'ZXTape!\x1a\x01\x14'
  for _ in 1 2 3; do printf '\x12\x78\x08\x00\x40'; done
} >"$tape"

now_ms() { date +%s%3N; }

# Each run has a session of its own on one tmux server: a server killed and started again
# at once may refuse the new session while it is still going.
session=
runs=0
tmux_run() { tmux -L "$tmux_socket" "$@"; }
pane() { tmux_run capture-pane -p -t "$session"; }

# Polls the pane for a line matching REGEX, up to SECONDS.
wait_for_pane() {
  local regex=$1 seconds=$2 i
  for i in $(seq $((seconds * 50))); do
    pane | grep -qE "$regex" && return 0
    sleep 0.02
  done
  pane >&2
  return 1
}

# Starts a shell in a fresh tmux session and runs `play` in it with DRIVER; the shell records
# the terminal settings before and after, the exit status, and the time it took over again.
start_play() {
  local driver=$1
  local previous=$session
  runs=$((runs + 1))
  session=run$runs
  rm -f "$work"/{before,after,status,end}
  tmux_run new-session -d -s "$session" -x 132 -y 40 "env PS1='$ ' bash --norc --noprofile"
  if [ -n "$previous" ]; then tmux_run kill-session -t "$previous"; fi
  tmux_run send-keys -t "$session" "stty -g >$work/before; SDL_AUDIODRIVER=$driver $zarvel play $tape; echo \$? >$work/status; date +%s%3N >$work/end; stty -g >$work/after" Enter
  wait_for_pane 'Playing block 001/003' 20 || fail "$driver: play did not start"
  sleep 0.5
}

wait_for_shell() {
  for _ in $(seq 250); do
    [ -f "$work/after" ] && return 0
    sleep 0.02
  done
  pane >&2
  fail "$1: play did not end"
}

check_terminal_restored() {
  [ "$(tmux_run display -p -t "$session" '#{cursor_flag}')" = 1 ] || fail "$1: cursor hidden"
  cmp -s "$work/before" "$work/after" || fail "$1: terminal settings not restored"
}

# Under the frame's bottom border (the row with the key help) come two empty lines, then
# LINE (a regex, matched at the start of the row).
check_under_frame() {
  local what=$1 line=$2
  pane | python3 -c '
import re, sys
rows = sys.stdin.read().split("\n")
bottom = max(i for i, r in enumerate(rows) if " Quit <Q> " in r)
under = rows[bottom + 1:bottom + 4] + ["", "", ""]
if under[0].strip() or under[1].strip() or not re.match(sys.argv[1], under[2]):
    sys.exit("under the frame: %r" % under[:3])
' "$line" || fail "$what: the screen after finishing"
}

start_pulse_server "$rate"

# Quitting: key to shell. The machine may be busy, so each case has up to three tries and
# the fastest counts; the slowness that this guards against is there in every try.
results=()
for driver in pulseaudio dummy; do
  for key in q C-c; do
    tries=()
    for _ in 1 2 3; do
      start_play "$driver"
      sent=$(now_ms)
      tmux_run send-keys -t "$session" "$key"
      wait_for_shell "$driver $key"
      took=$(($(cat "$work/end") - sent))
      [ "$(cat "$work/status")" = 0 ] || fail "$driver $key: status $(cat "$work/status")"
      check_terminal_restored "$driver $key"
      check_under_frame "$driver $key" '\$( |$)'
      tries+=("$took")
      [ "$took" -le "$quit_bound_ms" ] && break
    done
    results+=("$driver $key: ${tries[*]} ms")
    [ "$took" -le "$quit_bound_ms" ] || fail "$driver $key: quitting took ${tries[*]} ms"
  done
done
printf 'quit, key to shell: %s\n' "${results[@]}"

# The server goes away mid-play, while the tape plays and while it is paused.
stop_pulse_server
for state in playing paused; do
  start_pulse_server "$rate"
  start_play pulseaudio
  if [ "$state" = paused ]; then
    tmux_run send-keys -t "$session" Space
    wait_for_pane '\*\* PAUSED \*\*' 10 || fail "$state: no pause"
  fi
  stopped=$(now_ms)
  stop_pulse_server
  wait_for_shell "server stopped, $state"
  took=$(($(cat "$work/end") - stopped))
  [ "$(cat "$work/status")" = 1 ] || fail "server stopped, $state: status $(cat "$work/status")"
  check_terminal_restored "server stopped, $state"
  check_under_frame "server stopped, $state" 'Error: audio output lost: the device was disconnected$'
  echo "server stopped, $state: play ended $took ms after the server was stopped"
  [ "$took" -le 1000 ] || fail "server stopped, $state: play ended only after $took ms"
done
