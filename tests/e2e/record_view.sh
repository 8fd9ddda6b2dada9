#!/usr/bin/env bash
# The record view in tmux at 40x12, 80x24 and 160x40, from SDL's dummy capture (silence): the
# level, the time recorded, the decoder's state and the counts on screen, no row wrapped, the
# time running; a resize draws it again at the new width; q (and, in a second run, Ctrl+C)
# stops it, writes the tape, says nothing was found (status 1) and leaves the terminal as it
# was: the last view whole on the screen, the cursor shown.
# Usage: record_view.sh PATH_TO_ZARVEL
set -euo pipefail

zarvel=${1:?usage: $0 PATH_TO_ZARVEL}

# shellcheck source=tmux_view.sh
. "$(dirname "$0")/tmux_view.sh"

[ -x "$zarvel" ] || fail "$zarvel is not an executable"
start_work

# WHAT COLUMNS: the view's rows all there and whole at COLUMNS.
check_view() {
  local rows
  rows=$(view)
  [ -n "$rows" ] || fail "$1: no view"
  for what in 'Recording' 'silent' 'searching' '0 ok, 0 failed' '<Q>'; do
    grep -Fq -- "$what" <<<"$rows" || fail "$1: no \"$what\" in the view"
  done
  grep -Eq '[0-9]+:[0-9]{2}\.[0-9]' <<<"$rows" || fail "$1: no time recorded"
  check_box "$1" 6 "$2"
  echo "ok: $1"
}

# The time recorded, as the view shows it.
recorded() { view | grep -Eo '[0-9]+:[0-9]{2}\.[0-9]' | head -n 1; }

run=0
for case in 40x12:q 80x24:q 160x40:q 80x24:C-c; do
  size=${case%:*} key=${case#*:}
  columns=${size%x*} rows=${size#*x}
  run=$((run + 1))
  socket=zarvel-record-$$-$run
  rm -f "$work/status"
  tape="$work/take$run.tzx"
  printf -v command '%q ' "$zarvel" record -o "$tape"
  tmux -L "$socket" new-session -d -x "$columns" -y "$rows" \
    "stty -g >'$work/before'; SDL_AUDIODRIVER=dummy LC_ALL=C.UTF-8 $command 2>'$work/report';
     echo \$? >'$work/code'; stty -g >'$work/after'; mv '$work/code' '$work/status'; sleep 600"
  tmux -L "$socket" set-option -g window-size manual

  wait_for_view "$size start" 'searching'
  check_view "$size recording" "$columns"
  first=$(recorded)
  sleep 1.5
  [ "$(recorded)" != "$first" ] || fail "$size: the time recorded stands at $first"

  wider=$((columns + 23))
  tmux -L "$socket" resize-window -x "$wider" -y "$rows"
  sleep 1
  check_view "$size resized to $wider columns" "$wider"
  tmux -L "$socket" resize-window -x "$columns" -y "$rows"
  sleep 1

  tmux -L "$socket" send-keys "$key"
  status=$(wait_for_status 10 "$size: record did not stop within 10 s of $key")
  [ "$status" = 1 ] || fail "$size: record exited with status $status"
  grep -Fq 'No blocks found' "$work/report" || fail "$size: the report is $(cat "$work/report")"
  [ -f "$tape" ] || fail "$size: no tape written"
  # The last view stays on the screen, whole, as play's does: what was found at the end.
  check_box "$size after $key" 6 "$columns"
  [ "$(tmux -L "$socket" display -p '#{cursor_flag}')" = 1 ] || fail "$size: the cursor is hidden"
  cmp -s "$work/before" "$work/after" ||
    fail "$size: the terminal's settings changed: $(cat "$work/before") -> $(cat "$work/after")"
  echo "ok: $size stopped by $key"
  tmux -L "$socket" kill-server
  socket=
done
echo "the record view keeps its rows at every width and leaves the terminal as it was"
